// Tapes built in code for the tests, and a small parser of their own that reads what the
// tool writes: the marker runs, names, bytes and checksums, and the T88 tags around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tapes {

using Bytes = std::vector<uint8_t>;

// 10 IF A THEN 20 ELSE 30 ' C / 20 CSAVE / 30 END: an N-BASIC program as the PC-8001 holds
// it, links from 0x8021, ending in its end link.
inline Bytes nbasic_program() {
  return {0x3C, 0x80, 0x0A, 0x00, 0x8B, ' ', 'A', ' ', 0xD8, ' ', 0x0E, 0x14, 0x00, ' ', 0x3A, 0xA1, ' ',
          0x0E, 0x1E, 0x00, ' ', 0x3A, 0x8F, 0xE4, ' ', 'C', 0x00,
          0x42, 0x80, 0x14, 0x00, 0x9A, 0x00,
          0x48, 0x80, 0x1E, 0x00, 0x81, 0x00,
          0x00, 0x00};
}
inline const char kNbasicListing[] = "10 IF A THEN 20 ELSE 30 ' C\r\n20 CSAVE\r\n30 END\r\n";

inline void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

inline Bytes name6(const std::string& n) {
  Bytes b(n.begin(), n.end());
  b.resize(6, ' ');
  return b;
}

// A CSAVE block: ten D3, the name, the program, nine 00.
inline Bytes csave(const std::string& name, const Bytes& program) {
  Bytes t(10, 0xD3);
  append(t, name6(name));
  append(t, program);
  t.insert(t.end(), 9, 0);
  return t;
}

// Machine-language records: an address record, data records of at most `chunk` bytes, the
// terminator; each with a right checksum.
inline Bytes records(uint16_t load, const Bytes& data, size_t chunk = 255) {
  const uint8_t hi = static_cast<uint8_t>(load >> 8), lo = static_cast<uint8_t>(load);
  Bytes t = {0x3A, hi, lo, static_cast<uint8_t>(0x100 - ((hi + lo) & 0xFF))};
  for (size_t at = 0; at < data.size(); at += chunk) {
    const size_t n = std::min(chunk, data.size() - at);
    unsigned sum = static_cast<unsigned>(n);
    t.push_back(0x3A);
    t.push_back(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
      t.push_back(data[at + i]);
      sum += data[at + i];
    }
    t.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
  }
  append(t, {0x3A, 0x00, 0x00});
  return t;
}

inline Bytes monitor_save(const std::string& name, uint16_t load, const Bytes& data) {
  Bytes t(10, 0x24);
  append(t, name6(name));
  append(t, records(load, data));
  return t;
}

inline Bytes ascii_save(const std::string& name, const std::string& text) {
  Bytes t(10, 0x9C);
  append(t, name6(name));
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0x1A);
  return t;
}

inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A T88 file of the CMT blocks given: header, a MARK and a DATA tag for each, END.
inline Bytes wrap_t88(const std::vector<Bytes>& blocks, const char* magic = "PC-8801 Tape Image(T88)") {
  Bytes t(magic, magic + 23);
  t.push_back(0);
  uint32_t tick = 0;
  for (const Bytes& b : blocks) {
    put16(t, 0x0103);
    put16(t, 8);
    put32(t, tick);
    put32(t, 9600);
    tick += 9600;
    put16(t, 0x0101);
    put16(t, static_cast<unsigned>(12 + b.size()));
    put32(t, tick);
    put32(t, static_cast<uint32_t>(b.size() * 44));
    put16(t, static_cast<unsigned>(b.size()));
    put16(t, 0x0100);
    append(t, b);
    tick += static_cast<uint32_t>(b.size() * 44);
  }
  put16(t, 0);
  put16(t, 0);
  return t;
}

// What the test's own parser reads of a file on a tape the tool wrote.
struct Seen {
  uint8_t marker = 0;
  std::string name;  // 6 bytes as written
  Bytes data;        // BASIC: the program through its end link; ASCII: through 1A; M: load image
  unsigned load = 0;
  int checksum_errors = 0;
};

// Reads a CMT stream as written: ten markers, six name bytes, then by kind. Anything it
// does not expect fails the reading (false, with `why`).
inline bool parse_written(const Bytes& s, std::vector<Seen>& out, std::string& why) {
  size_t p = 0;
  while (p < s.size()) {
    if (s[p] == 0) {
      ++p;
      continue;
    }
    Seen f;
    f.marker = s[p];
    for (int k = 0; k < 10; ++k, ++p)
      if (p >= s.size() || s[p] != f.marker) return why = "marker run shorter than 10 at " + std::to_string(p), false;
    if (p + 6 > s.size()) return why = "name cut", false;
    f.name.assign(s.begin() + static_cast<long>(p), s.begin() + static_cast<long>(p + 6));
    p += 6;
    if (f.marker == 0xD3) {
      // Lines by their links from 0x8021, to the end link.
      const size_t start = p;
      for (;;) {
        if (p + 2 > s.size()) return why = "program cut", false;
        const unsigned link = s[p] | s[p + 1] << 8;
        if (link == 0) break;
        const size_t next = start + (link - 0x8021);
        if (link < 0x8021 || next <= p + 4 || next > s.size() || s[next - 1] != 0)
          return why = "a link that does not count from 0x8021 at " + std::to_string(p), false;
        p = next;
      }
      p += 2;
      f.data.assign(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(p));
    } else if (f.marker == 0x9C) {
      const size_t start = p;
      while (p < s.size() && s[p] != 0x1A) ++p;
      if (p == s.size()) return why = "text without 1A", false;
      ++p;
      f.data.assign(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(p));
    } else if (f.marker == 0x24) {
      if (p + 4 > s.size() || s[p] != 0x3A) return why = "no address record", false;
      f.load = s[p + 1] << 8 | s[p + 2];
      if (((s[p + 1] + s[p + 2] + s[p + 3]) & 0xFF) != 0) ++f.checksum_errors;
      p += 4;
      for (;;) {
        if (p + 3 > s.size() || s[p] != 0x3A) return why = "record expected at " + std::to_string(p), false;
        const unsigned len = s[p + 1];
        if (len == 0) {
          if (s[p + 2] != 0) ++f.checksum_errors;
          p += 3;
          break;
        }
        if (p + 3 + len > s.size()) return why = "record past the end", false;
        unsigned sum = len + s[p + 2 + len];
        for (unsigned i = 0; i < len; ++i) {
          f.data.push_back(s[p + 2 + i]);
          sum += s[p + 2 + i];
        }
        if ((sum & 0xFF) != 0) ++f.checksum_errors;
        p += 3 + len;
      }
    } else {
      return why = "unknown marker", false;
    }
    out.push_back(f);
  }
  return true;
}

// The tags of a T88 file in order, and the concatenation of its DATA bytes.
struct T88Seen {
  std::vector<unsigned> tags;
  std::string comment;
  Bytes stream;
  bool ticks_ordered = true;  // every block starts where the one before ended
};
inline bool parse_t88(const Bytes& t, T88Seen& out, std::string& why) {
  if (t.size() < 24 || std::string(t.begin(), t.begin() + 24) != std::string("PC-8801 Tape Image(T88)\0", 24))
    return why = "header", false;
  size_t p = 24;
  uint32_t tick = 0;
  bool first = true;
  for (;;) {
    if (p + 4 > t.size()) return why = "no END tag", false;
    const unsigned tag = t[p] | t[p + 1] << 8, len = t[p + 2] | t[p + 3] << 8;
    if (p + 4 + len > t.size()) return why = "tag past the end", false;
    out.tags.push_back(tag);
    const uint8_t* pay = t.data() + p + 4;
    auto u32 = [](const uint8_t* b) { return uint32_t(b[0] | b[1] << 8 | b[2] << 16) | uint32_t(b[3]) << 24; };
    if (tag == 0) return len == 0 && p + 4 == t.size() ? true : (why = "END", false);
    if (tag == 0x0010) out.comment.assign(pay, pay + len);
    if (tag >= 0x0100 && tag <= 0x0103) {
      if (!first && u32(pay) != tick) out.ticks_ordered = false;
      first = false;
      tick = u32(pay) + u32(pay + 4);
    }
    if (tag == 0x0101) {
      const unsigned n = pay[8] | pay[9] << 8;
      if (12 + n != len) return why = "DATA length", false;
      if (u32(pay + 4) != n * 44) return why = "DATA ticks", false;
      out.stream.insert(out.stream.end(), pay + 12, pay + 12 + n);
    }
    p += 4 + len;
  }
}

}  // namespace tapes
