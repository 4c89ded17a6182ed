#include "image/tape.h"

#include <cstring>

#include "host/bytes.h"

namespace {

const char kT88Magic[] = "PC-8801 Tape Image(T88)";
const char kT88Magic8001[] = "PC-8001 Tape Image(T88)";

void note(Tape& t, uint16_t id, std::initializer_list<uint64_t> args) {
  TapeFinding f;
  f.id = id;
  for (uint64_t a : args)
    if (f.argc < 4) f.arg[f.argc++] = a;
  t.findings.push_back(f);
}

bool is_marker(uint8_t b) { return b == TAPE_MARK_BASIC || b == TAPE_MARK_ASCII || b == TAPE_MARK_MACHINE; }

// The run of equal bytes at p.
size_t run_at(const uint8_t* s, size_t n, size_t p) {
  size_t k = p;
  while (k < n && s[k] == s[p]) ++k;
  return k - p;
}

// True when a file starts at p: a marker run of kTapeMarkMin or more, or an address record
// whose sum holds and is followed by another record.
bool file_starts(const uint8_t* s, size_t n, size_t p) {
  if (is_marker(s[p])) return run_at(s, n, p) >= kTapeMarkMin;
  if (s[p] != TAPE_RECORD || p + 4 >= n) return false;
  return static_cast<uint8_t>(s[p + 1] + s[p + 2] + s[p + 3]) == 0 && s[p + 4] == TAPE_RECORD;
}

// Machine-language records from p: the address record (unless `have_address`), data records,
// the terminator. Returns where reading stopped.
size_t read_records(Tape& t, TapeFile& f, unsigned row, size_t p) {
  const uint8_t* s = t.stream.data();
  const size_t n = t.stream.size();
  // A fault of this file: told, and the file marked damaged.
  auto bad = [&](uint16_t id, std::initializer_list<uint64_t> args) {
    note(t, id, args);
    f.damaged = true;
  };
  // Whether a record of at least `need` bytes begins at p; if not, the fault is told and
  // *stop is where reading ends.
  auto record_at = [&](size_t need, size_t* stop) {
    if (p + need > n) {
      bad(MSG_TAPE_CUT, {row, f.position, n});
      *stop = n;
      return false;
    }
    if (s[p] != TAPE_RECORD) {
      bad(MSG_TAPE_NO_TERMINATOR, {row, f.position, p});
      *stop = p;
      return false;
    }
    return true;
  };
  size_t stop = 0;
  if (!record_at(4, &stop)) return stop;
  f.load = static_cast<uint16_t>(s[p + 1] << 8 | s[p + 2]);
  const auto sum = static_cast<uint8_t>(s[p + 1] + s[p + 2] + s[p + 3]);
  if (sum != 0) bad(MSG_TAPE_CHECKSUM, {row, p, sum});
  p += 4;
  for (;;) {
    if (!record_at(2, &stop)) return stop;
    const unsigned len = s[p + 1];
    if (len == 0) {
      if (p + 3 > n) {
        bad(MSG_TAPE_CUT, {row, f.position, n});
        return n;
      }
      if (s[p + 2] != 0) bad(MSG_TAPE_CHECKSUM, {row, p, s[p + 2]});
      return p + 3;
    }
    if (p + 2 + len + 1 > n) {
      bad(MSG_TAPE_RECORD_PAST_END, {row, p, len, n});
      return n;
    }
    uint8_t total = static_cast<uint8_t>(len);
    for (unsigned i = 0; i < len; ++i) total = static_cast<uint8_t>(total + s[p + 2 + i]);
    total = static_cast<uint8_t>(total + s[p + 2 + len]);
    if (total != 0) bad(MSG_TAPE_CHECKSUM, {row, p, total});
    if (f.data.size() + len > 0x10000u - f.load) {
      // More than the address space from the load address: the rest cannot be loaded.
      bad(MSG_TAPE_NO_TERMINATOR, {row, f.position, p});
      return p;
    }
    f.data.insert(f.data.end(), s + p + 2, s + p + 2 + len);
    p += 2 + len + 1;
  }
}

// The end of a program whose first line starts at `start`, its links counted from `base`:
// the offset just past its end link, or 0 when the chain breaks (*broke: where), or when it
// runs past the stream (*cut).
size_t chain_end(const uint8_t* s, size_t n, size_t start, uint16_t base, size_t* broke, bool* cut) {
  size_t p = start;
  for (;;) {
    if (p + 2 > n) {
      *cut = true;
      return 0;
    }
    const uint16_t link = u16le(s + p);
    if (link == 0) return p + 2;
    // A line holds its link, its number and at least its 00.
    if (link < base + (p - start) + 5) {
      *broke = p;
      return 0;
    }
    const size_t next = start + (link - base);
    if (next < p + 5) {
      *broke = p;
      return 0;
    }
    if (next > n) {
      *cut = true;
      return 0;
    }
    if (s[next - 1] != 0) {
      *broke = p;
      return 0;
    }
    p = next;
  }
}

// A BASIC program from p (just past the name). Its links count from 0x8021 as the machine
// writes them, or from 0x0001 (N88-BASIC).
size_t read_program(Tape& t, TapeFile& f, unsigned row, size_t p) {
  const uint8_t* s = t.stream.data();
  const size_t n = t.stream.size();
  size_t broke = p;
  bool cut = false;
  size_t end = chain_end(s, n, p, kTapeBasicBase, &broke, &cut);
  f.base = kTapeBasicBase;
  if (end == 0 && !cut) {
    // A program saved by a PC-8801 in N88-BASIC links from 0x0001.
    size_t b2 = 0;
    bool c2 = false;
    end = chain_end(s, n, p, kTapeN88Base, &b2, &c2);
    if (end) f.base = kTapeN88Base;
  }
  if (end == 0) {
    f.damaged = true;
    // What is there, up to the next file, stays readable.
    size_t stop = p;
    while (stop < n && !file_starts(s, n, stop)) ++stop;
    if (cut)
      note(t, MSG_TAPE_CUT, {row, f.position, n});
    else
      note(t, MSG_TAPE_NO_END_LINK, {row, f.position, broke});
    f.data.assign(s + p, s + stop);
    return stop;
  }
  f.data.assign(s + p, s + end);
  return end;
}

}  // namespace

int tape_kind_of(const uint8_t* bytes, size_t n) {
  if (n >= kT88HeaderSize && bytes[kT88HeaderSize - 1] == 0 &&
      (std::memcmp(bytes, kT88Magic, kT88HeaderSize - 1) == 0 ||
       std::memcmp(bytes, kT88Magic8001, kT88HeaderSize - 1) == 0))
    return TAPE_IS_T88;
  size_t p = 0;
  while (p < n && bytes[p] == 0) ++p;
  return p < n && file_starts(bytes, n, p) ? TAPE_IS_CMT : TAPE_IS_NONE;
}

void parse_cmt(Tape& t) {
  t.files.clear();
  const uint8_t* s = t.stream.data();
  const size_t n = t.stream.size();
  size_t p = 0;
  while (p < n) {
    if (s[p] == 0) {
      ++p;
      continue;
    }
    if (!file_starts(s, n, p)) {
      // Bytes that belong to no file, up to the next file or the end.
      const size_t from = p;
      while (p < n && !file_starts(s, n, p)) ++p;
      size_t last = p;
      while (last > from && s[last - 1] == 0) --last;
      note(t, MSG_TAPE_STRAY, {last - from, from});
      continue;
    }
    const auto row = static_cast<unsigned>(t.files.size());
    t.files.emplace_back();
    TapeFile& f = t.files.back();
    f.position = p;
    f.marker = s[p];
    if (s[p] == TAPE_RECORD) {
      f.kind = TAPE_MACHINE;
      p = read_records(t, f, row, p);
    } else {
      p += run_at(s, n, p);
      if (p + kTapeNameSize > n) {
        note(t, MSG_TAPE_CUT, {row, f.position, n});
        f.damaged = true;
        std::memcpy(f.name, s + p, n - p);
        p = n;
      } else {
        std::memcpy(f.name, s + p, kTapeNameSize);
        p += kTapeNameSize;
        if (f.marker == TAPE_MARK_BASIC) {
          f.kind = TAPE_BASIC;
          p = read_program(t, f, row, p);
        } else if (f.marker == TAPE_MARK_ASCII) {
          f.kind = TAPE_ASCII;
          const void* end = std::memchr(s + p, 0x1A, n - p);
          const size_t stop = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - s) + 1 : n;
          if (!end) {
            note(t, MSG_TAPE_CUT, {row, f.position, n});
            f.damaged = true;
          }
          f.data.assign(s + p, s + stop);
          p = stop;
        } else {
          f.kind = TAPE_MACHINE;
          // The records may follow a second marker run or carrier bytes; 00 bytes are skipped.
          while (p < n && s[p] == 0) ++p;
          p = read_records(t, f, row, p);
        }
      }
    }
    if (f.kind == TAPE_MACHINE)
      f.last = static_cast<uint16_t>(f.load + (f.data.empty() ? 0 : f.data.size() - 1));
    f.end = p;
  }
}

int read_tape(const uint8_t* bytes, size_t n, Tape& t) {
  t = Tape();
  const int kind = tape_kind_of(bytes, n);
  if (kind == TAPE_IS_NONE) return kind;
  if (kind == TAPE_IS_CMT) {
    t.stream.assign(bytes, bytes + n);
    parse_cmt(t);
    return kind;
  }
  t.t88 = true;
  size_t p = kT88HeaderSize;
  t.t88_keep = p;
  while (p < n) {
    if (n - p < 4) {
      note(t, MSG_T88_TAG_PAST_END, {0, p, 4, n});
      break;
    }
    const uint16_t tag = u16le(bytes + p), len = u16le(bytes + p + 2);
    if (len > n - p - 4) {
      note(t, MSG_T88_TAG_PAST_END, {tag, p, len, n});
      break;
    }
    if (tag == T88_END) break;
    const uint8_t* pay = bytes + p + 4;
    if (tag == T88_DATA || tag == T88_GAP || tag == T88_SPACE || tag == T88_MARK) {
      if (len >= 8) {
        const uint64_t stop = uint64_t(u32le(pay)) + u32le(pay + 4);
        if (stop > t.t88_tick) t.t88_tick = stop > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(stop);
      }
      if (tag == T88_DATA) {
        const unsigned count = len >= 12 ? u16le(pay + 8) : 0;
        if (len < 12 || count > len - 12u) {
          note(t, MSG_T88_BAD_DATA, {p, count, len});
          if (len >= 12) t.stream.insert(t.stream.end(), pay + 12, pay + len);
        } else {
          t.stream.insert(t.stream.end(), pay + 12, pay + 12 + count);
        }
      }
    }
    p += 4u + len;
    t.t88_keep = p;
  }
  parse_cmt(t);
  return kind;
}

int tape_finding_row(const TapeFinding& f) {
  switch (f.id) {
    case MSG_TAPE_CHECKSUM:
    case MSG_TAPE_CUT:
    case MSG_TAPE_NO_END_LINK:
    case MSG_TAPE_RECORD_PAST_END:
    case MSG_TAPE_NO_TERMINATOR: return static_cast<int>(f.arg[0]);
    default: return -1;
  }
}

void report_finding(const MessageSink& sink, const TapeFinding& f) {
  Message m;
  m.id = f.id;
  m.argc = f.argc;
  for (unsigned i = 0; i < f.argc; ++i) m.arg[i] = MsgArg(f.arg[i]);
  if (sink.report) sink.report(sink.ctx, m);
}

size_t tape_name_text(const TapeFile& f, char out[kTapeNameSize + 1]) { return tape_name_text(f.name, out); }

size_t tape_name_text(const uint8_t* name, char out[kTapeNameSize + 1]) {
  size_t k = 0;
  while (k < kTapeNameSize && name[k] != 0) {
    out[k] = static_cast<char>(name[k]);
    ++k;
  }
  while (k > 0 && out[k - 1] == ' ') --k;
  out[k] = '\0';
  return k;
}

void tape_file_bytes(const TapeOut& f, std::vector<uint8_t>& header, std::vector<uint8_t>& body) {
  header.clear();
  body.clear();
  const uint8_t marker = f.kind == TAPE_BASIC ? TAPE_MARK_BASIC : f.kind == TAPE_ASCII ? TAPE_MARK_ASCII
                                                                                     : TAPE_MARK_MACHINE;
  header.assign(kTapeMarkRun, marker);
  header.insert(header.end(), f.name, f.name + kTapeNameSize);
  if (f.kind == TAPE_BASIC) {
    body.assign(f.data, f.data + f.size);
    body.insert(body.end(), kTapeBasicTail, 0);
    return;
  }
  if (f.kind == TAPE_ASCII) {
    body.assign(f.data, f.data + f.size);
    if (body.empty() || body.back() != 0x1A) body.push_back(0x1A);
    return;
  }
  const uint8_t hi = static_cast<uint8_t>(f.load >> 8), lo = static_cast<uint8_t>(f.load);
  body = {TAPE_RECORD, hi, lo, static_cast<uint8_t>(0u - hi - lo)};
  for (size_t at = 0; at < f.size; at += kTapeRecordMax) {
    const size_t len = f.size - at < kTapeRecordMax ? f.size - at : kTapeRecordMax;
    uint8_t sum = static_cast<uint8_t>(len);
    body.push_back(TAPE_RECORD);
    body.push_back(static_cast<uint8_t>(len));
    for (size_t i = 0; i < len; ++i) {
      body.push_back(f.data[at + i]);
      sum = static_cast<uint8_t>(sum + f.data[at + i]);
    }
    body.push_back(static_cast<uint8_t>(0u - sum));
  }
  body.insert(body.end(), {TAPE_RECORD, 0, 0});
}

namespace {

void put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void tone(std::vector<uint8_t>& out, uint16_t tag, uint32_t* tick, uint32_t ticks) {
  put16(out, tag);
  put16(out, 8);
  put32(out, *tick);
  put32(out, ticks);
  *tick += ticks;
}

// DATA blocks of at most what a tag's 16-bit length holds.
void data(std::vector<uint8_t>& out, uint32_t* tick, const std::vector<uint8_t>& bytes) {
  constexpr size_t kMax = 0xFFFF - 12;
  for (size_t at = 0; at < bytes.size(); at += kMax) {
    const size_t n = bytes.size() - at < kMax ? bytes.size() - at : kMax;
    const auto ticks = static_cast<uint32_t>(n * kT88TicksPerByte);
    put16(out, T88_DATA);
    put16(out, static_cast<unsigned>(12 + n));
    put32(out, *tick);
    put32(out, ticks);
    put16(out, static_cast<unsigned>(n));
    put16(out, kT88Format1200);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    *tick += ticks;
  }
}

}  // namespace

void t88_begin(std::vector<uint8_t>& out, const char* comment) {
  out.assign(kT88Magic, kT88Magic + kT88HeaderSize);  // the text and its 00
  put16(out, T88_VERSION);
  put16(out, 2);
  put16(out, 0x0100);
  const size_t n = std::strlen(comment);
  put16(out, T88_COMMENT);
  put16(out, static_cast<unsigned>(n));
  out.insert(out.end(), comment, comment + n);
}

void t88_add_file(std::vector<uint8_t>& out, uint32_t* tick, const std::vector<uint8_t>& header,
                  const std::vector<uint8_t>& body) {
  tone(out, T88_MARK, tick, kT88LeadTicks);
  data(out, tick, header);
  tone(out, T88_MARK, tick, kT88GapTicks);
  data(out, tick, body);
}

void t88_end(std::vector<uint8_t>& out) {
  put16(out, T88_END);
  put16(out, 0);
}
