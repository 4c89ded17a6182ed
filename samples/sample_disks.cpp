// The bundled sample disks: readable sources in, D88 images out, through the project's
// own volume writer.
#include "samples/sample_disks.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/text.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "tests/builder/d88_builder.h"

namespace samples {

namespace fs = std::filesystem;

namespace {

// Attribute bytes handed to the volume writer with each file. The BASIC and machine values serve
// both dialects; the ASCII one is used on the N88 disk alone.
constexpr uint8_t kAttrAscii = 0x00;
constexpr uint8_t kAttrMachine = 0x01;
constexpr uint8_t kAttrBasic = 0x80;
constexpr uint16_t kMicroBasicLoad = 0xFFFF;  // marks a BASIC program in the directory
constexpr uint16_t kMicroNoExec = 0xFFFF;

// Binary mode hands over CR and LF as stored, so the callers deal with both line-end styles
// themselves. An empty file is no error here: text comes back empty and the parser decides.
int read_source(const fs::path& path, std::string& text, std::string& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = "cannot read " + path.string();
    return 1;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return 0;
}

// Takes either case; -1 doubles as the end-of-number test in parse_word.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A hexadecimal number of 1..4 digits at t[i..], up to the next space or ':'.
int parse_word(const std::string& t, size_t& i, uint16_t& v) {
  // Digits are counted apart from the value, so a longer run is refused by its length even if
  // value has wrapped. "1F40" goes 1, 31, 500, 8000. On success i rests on the first character
  // after the digits, which the caller has to check.
  unsigned value = 0;
  size_t n = 0;
  while (i < t.size() && hex_digit(t[i]) >= 0) {
    value = value * 16 + static_cast<unsigned>(hex_digit(t[i]));
    ++i;
    ++n;
  }
  if (n == 0 || n > 4) return 1;
  v = static_cast<uint16_t>(value);
  return 0;
}

void skip_spaces(const std::string& t, size_t& i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
}

// One line of a hex listing, without its line end. Appends to code.
int parse_hex_line(const std::string& t, MachineCode& code, bool& have_org, bool& have_start,
                   std::string& err) {
  size_t i = 0;
  skip_spaces(t, i);
  // Blank and comment lines leave before the address is parsed, so they can stand anywhere, even
  // ahead of the first address.
  if (i == t.size() || t[i] == ';') return 0;
  if (t.compare(i, 6, "START ") == 0) {
    i += 6;
    skip_spaces(t, i);
    if (have_start || parse_word(t, i, code.start) != 0) {
      err = "bad START line";
      return 1;
    }
    have_start = true;
    return 0;
  }
  uint16_t addr = 0;
  if (parse_word(t, i, addr) != 0 || i >= t.size() || t[i] != ':') {
    err = "a line starts with its address and a colon";
    return 1;
  }
  ++i;
  // The first address line fixes the load address; later ones are only checked against it.
  if (!have_org) {
    code.load = addr;
    have_org = true;
  }
  // With load 8000 and 16 bytes so far, the next line must say 8010. Gaps and overlaps are refused
  // because the bytes are stored as one run without addresses.
  if (addr != static_cast<uint16_t>(code.load + code.bytes.size())) {
    err = "the address does not follow the bytes before it";
    return 1;
  }
  for (;;) {
    skip_spaces(t, i);
    if (i == t.size() || t[i] == ';') return 0;
    // Quoted characters are taken as they are, with no escapes, so a ';' in the quotes is data and
    // not a comment. An empty pair of quotes adds nothing.
    if (t[i] == '"') {
      const size_t close = t.find('"', i + 1);
      if (close == std::string::npos) {
        err = "a quoted text is not closed";
        return 1;
      }
      code.bytes.insert(code.bytes.end(), t.begin() + static_cast<std::ptrdiff_t>(i + 1),
                        t.begin() + static_cast<std::ptrdiff_t>(close));
      i = close + 1;
      continue;
    }
    // A pair must be followed by a blank, a ';' or the end of the line, so "3E41" is refused
    // rather than read as two bytes. "3E" gives 3 * 16 + 14 = 62.
    if (i + 1 >= t.size() || hex_digit(t[i]) < 0 || hex_digit(t[i + 1]) < 0 ||
        (i + 2 < t.size() && t[i + 2] != ' ' && t[i + 2] != '\t' && t[i + 2] != ';')) {
      err = "bytes are written as pairs of hex digits";
      return 1;
    }
    code.bytes.push_back(static_cast<uint8_t>(hex_digit(t[i]) * 16 + hex_digit(t[i + 1])));
    i += 2;
  }
}

// Output callback for the tokenizer; ctx must point to a Bytes, as tokenized_source arranges.
bool append_bytes(void* ctx, const uint8_t* data, size_t n) {
  static_cast<Bytes*>(ctx)->insert(static_cast<Bytes*>(ctx)->end(), data, data + n);
  return true;
}

// A BASIC source (UTF-8) tokenized by the tool's own tokenizer for the dialect.
int tokenized_source(const fs::path& path, uint8_t os_type, Bytes& out, std::string& err) {
  std::string text, bytes;
  if (read_source(path, text, err) != 0) return 1;
  if (utf8_to_machine(text, bytes, err) != 0) {
    err = path.filename().string() + ": " + err;
    return 1;
  }
  // The callback only appends, so anything left in out would end up ahead of the program.
  out.clear();
  Output o{&append_bytes, &out, false};
  TokenizeError terr;
  if (tokenize_program(bytes.data(), bytes.size(), os_type, o, terr) != 0) {
    err = path.filename().string() + ": " + terr.message;
    return 1;
  }
  return 0;
}

int machine_source(const fs::path& path, MachineCode& code, std::string& err) {
  std::string text;
  if (read_source(path, text, err) != 0) return 1;
  if (parse_hex_listing(text, code, err) != 0) {
    err = path.filename().string() + ": " + err;
    return 1;
  }
  return 0;
}

}  // namespace

int utf8_to_machine(const std::string& utf8, std::string& bytes, std::string& err) {
  bytes.clear();
  TextFault fault;
  if (from_utf8(Charset::Pc88, utf8.data(), utf8.size(), bytes, fault) == 0) return 0;
  // A nonzero fault.code means a character was decoded but has no machine equivalent; zero means
  // the bytes themselves were malformed.
  err = "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) +
        (fault.code ? ": a character the machine does not have" : ": not UTF-8");
  return 1;
}

int parse_hex_listing(const std::string& text, MachineCode& code, std::string& err) {
  code = MachineCode{};
  // Both flags live across the whole listing, so START may come before or after the bytes, but
  // only once.
  bool have_org = false;
  bool have_start = false;
  unsigned line_no = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    // A last line without a newline still counts; pos then passes the end and stops the loop.
    if (eol == std::string::npos) eol = text.size();
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (parse_hex_line(line, code, have_org, have_start, err) != 0) {
      err = "line " + std::to_string(line_no) + ": " + err;
      return 1;
    }
  }
  if (code.bytes.empty()) {
    err = "no bytes";
    return 1;
  }
  // The sum may equal 0x10000: load FF00 with 256 bytes ends exactly at FFFF. It is computed wider
  // than 16 bits, so it cannot wrap to a small value.
  if (code.load + code.bytes.size() > 0x10000) {
    err = "the code runs past FFFF";
    return 1;
  }
  // Decided only after the last line, since START can come late.
  if (!have_start) code.start = code.load;
  return 0;
}

int ascii_file(const std::string& utf8_text, Bytes& out, std::string& err) {
  std::string bytes;
  if (utf8_to_machine(utf8_text, bytes, err) != 0) return 1;
  out.clear();
  // "A", newline, "B" becomes 41 0D 0A 42 1A. No line end is added after an unfinished last line,
  // and empty text gives the end mark alone.
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') continue;  // line ends are written as CRLF below, whatever the source has
    if (c == '\n') {
      out.push_back('\r');
      out.push_back('\n');
    } else {
      out.push_back(static_cast<uint8_t>(c));
    }
  }
  out.push_back(0x1A);
  return 0;
}

int build_n88_sample(const fs::path& src_dir, Bytes& image, std::string& err) {
  Bytes demo;
  if (tokenized_source(src_dir / "demo.bas", OS_N88, demo, err) != 0) return 1;

  std::string memo_text;
  Bytes memo;
  if (read_source(src_dir / "memo.txt", memo_text, err) != 0) return 1;
  if (ascii_file(memo_text, memo, err) != 0) {
    err = "memo.txt: " + err;
    return 1;
  }

  MachineCode hello;
  if (machine_source(src_dir / "hello88.hex", hello, err) != 0) return 1;

  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.disk_name = "TORUVO N88";
  disk.add_file("DEMO", kAttrBasic, demo);
  disk.add_file("MEMO", kAttrAscii, memo);
  // The load address travels inside the file data here, whereas the Micro disk gets it as a
  // separate argument.
  disk.add_file("HELLO", kAttrMachine, d88::n88_machine_file(hello.load, hello.bytes));
  // image is assigned only once every source has been read, so a failure leaves the caller's bytes
  // unchanged.
  image = disk.build();
  return 0;
}

int build_micro_sample(const fs::path& src_dir, Bytes& image, std::string& err) {
  Bytes guess;
  if (tokenized_source(src_dir / "guess.bas", OS_MICRO, guess, err) != 0) return 1;

  MachineCode hello;
  if (machine_source(src_dir / "hello80.hex", hello, err) != 0) return 1;

  d88::VolumeWriter disk(d88::Dialect::Micro);
  disk.disk_name = "TORUVO MICRO";
  // A BASIC program has no addresses of its own, so both address arguments carry FFFF.
  disk.add_micro_file("GUESS", kMicroBasicLoad, kMicroNoExec, guess, kAttrBasic);
  disk.add_micro_file("HELLO", hello.load, hello.start, hello.bytes, kAttrMachine);
  image = disk.build();
  return 0;
}

namespace {

// Writes the bytes under a temporary name in the same folder, then renames: a failure
// leaves no partial image behind.
int write_image(const fs::path& path, const Bytes& bytes, std::string& err) {
  // The suffix is appended, giving "n88.d88.tmp", and staying in the same folder keeps the rename
  // within one file system.
  fs::path tmp = path;
  tmp += ".tmp";
  if (!d88::write_file(tmp, bytes)) {
    std::error_code ec;
    // The removal's own error is ignored so that err reports the failed write.
    fs::remove(tmp, ec);
    err = "cannot write " + tmp.string();
    return 1;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    err = "cannot rename " + tmp.string() + " to " + path.string();
    return 1;
  }
  return 0;
}

}  // namespace

int write_samples(const fs::path& src_dir, const fs::path& out_dir, std::string& err) {
  Bytes n88, micro;
  // Both images are built in memory before either is written, so a bad source leaves the existing
  // disks untouched. The writes are separate, though: if the second fails, the new n88.d88 stays.
  if (build_n88_sample(src_dir, n88, err) != 0) return 1;
  if (build_micro_sample(src_dir, micro, err) != 0) return 1;
  if (write_image(out_dir / "n88.d88", n88, err) != 0) return 1;
  if (write_image(out_dir / "micro.d88", micro, err) != 0) return 1;
  return 0;
}

}  // namespace samples
