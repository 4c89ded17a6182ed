// View modes, host file names and the bytes written for a view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/render.h"
#include "tests/render_test_util.h"

namespace {

CatalogEntry make_entry(uint8_t type, uint8_t attr, uint32_t size, uint16_t start = 0, uint16_t end = 0) {
  CatalogEntry e;
  memset(&e, 0, sizeof e);
  e.type = type;
  e.attr = attr;
  e.kind = attr;
  e.size_bytes = size;
  e.start_addr = start;
  e.end_addr = end;
  e.exec_addr = 0xFFFF;
  memcpy(e.clean_name, "FILE", 5);
  return e;
}

// Content bytes 0, 1, 2, ... so that a slice shows where it came from.
Bytes counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  // The factor 7 is odd, so all 256 byte values occur before the pattern repeats. The bytes run 3,
  // 10, 17, 24, 31: a slice taken after a 4-byte header begins with 31, one taken from the start
  // with 3.
  return b;
}

// There is no bounds check: from + n must stay within b.
std::string slice(const Bytes& b, size_t from, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + from, n);
}

Recorder view(const CatalogEntry& e, char mode, const Bytes& content, bool keep_header = false,
              uint8_t os_type = OS_N88, HeaderSkip skip = SKIP_N88_HEADER) {
  Recorder r;
  auto copy = exact_copy(content);
  write_view_file(r.out, e, mode, content.empty() ? nullptr : copy.get(), os_type, keep_header, 0, skip);
  return r;
}

TEST(ChooseViewMode, RequestsAndAutomatic) {
  for (uint8_t type : {TYPE_UNKNOWN, TYPE_MACHINE, TYPE_BASIC, TYPE_ASCII}) {
    CatalogEntry e = make_entry(type, 0, 10);
    // An explicit request wins over the type of the entry; the type decides only under VIEW_AUTO.
    EXPECT_EQ(choose_view_mode(VIEW_TEXT, e), VIEW_TEXT);
    EXPECT_EQ(choose_view_mode(VIEW_BINARY, e), VIEW_BINARY);
  }
  EXPECT_EQ(choose_view_mode(VIEW_AUTO, make_entry(TYPE_BASIC, 0, 1)), VIEW_TEXT);
  EXPECT_EQ(choose_view_mode(VIEW_AUTO, make_entry(TYPE_ASCII, 0, 1)), VIEW_TEXT);
  EXPECT_EQ(choose_view_mode(VIEW_AUTO, make_entry(TYPE_MACHINE, 1, 1)), VIEW_BINARY);
  EXPECT_EQ(choose_view_mode(VIEW_AUTO, make_entry(TYPE_UNKNOWN, 0, 1)), VIEW_BINARY);
}

TEST(WriteViewFile, HeaderSkipAtEverySmallSize) {
  // The header announces 256 bytes; the file holds fewer.
  for (uint32_t size = 0; size <= 8; ++size) {
    Bytes content = counting(size);
    CatalogEntry e = make_entry(TYPE_MACHINE, 1, size, 0xC000, 0xC0FF);
    for (char mode : {VIEW_TEXT, VIEW_BINARY}) {
      Recorder r = view(e, mode, content);
      // The announced length is capped by what follows the 4-byte header: size 5 gives one byte,
      // sizes 0 to 4 give none.
      size_t expect = size > 4 ? size - 4 : 0;
      // The empty case is compared with "" because slice would step 4 bytes into content that may
      // be shorter than that.
      EXPECT_EQ(r.all, expect ? slice(content, 4, expect) : "") << size << mode;
      // An empty result means no write at all, not a write of length 0.
      EXPECT_EQ(r.writes.size(), expect ? 1u : 0u) << size;
    }
  }
}

TEST(WriteViewFile, HeaderSkipCounts) {
  struct Case {
    uint16_t start, end;
    uint32_t size;
    size_t bytes;  // from offset 4
  };
  // The expected count is end - start + 1, not below 0 and at most size - 4. For 0x9000 to 0x9257
  // that is 600, cut to 508 in a file of 512 bytes; in the last case 69996 bytes follow the
  // header, so all 65536 announced are written.
  const Case cases[] = {
      {0xC000, 0xC0FF, 512, 256},
      {0xC000, 0xC000, 512, 1},
      {0xC000, 0xBFFF, 512, 0},  // end one below start: empty
      {0xC000, 0x1000, 512, 0},  // further below: empty
      {0x9000, 0x9257, 512, 508},  // announces 600
      {0x9000, 0x91FB, 512, 508},  // announces exactly what follows the header
      {0x0000, 0xFFFF, 512, 508},  // 65536 in 16 bits would wrap to 0
      {0x0000, 0xFFFF, 70000, 65536},
  };
  for (const Case& c : cases) {
    Bytes content = counting(c.size);
    CatalogEntry e = make_entry(TYPE_MACHINE, 1, c.size, c.start, c.end);
    for (char mode : {VIEW_TEXT, VIEW_BINARY}) {
      Recorder r = view(e, mode, content);
      EXPECT_EQ(r.all.size(), c.bytes) << c.start << "-" << c.end;
      EXPECT_EQ(r.all, slice(content, 4, c.bytes));
      EXPECT_LE(r.writes.size(), 1u);
    }
  }
}

TEST(WriteViewFile, KeepHeaderAndAttrDecideTheSkip) {
  Bytes content = counting(512);
  // With keep_header the whole file, header included.
  CatalogEntry ml = make_entry(TYPE_MACHINE, 1, 512, 0xC000, 0xC0FF);
  Recorder r = view(ml, VIEW_BINARY, content, true);
  EXPECT_EQ(r.all, slice(content, 0, 512));
  EXPECT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(view(ml, VIEW_TEXT, content, true).all, slice(content, 0, 512));

  // The Windows program's skip follows attr alone: a Micro entry of attr 1 shown as BASIC
  // text is skipped too, and a machine-language type without attr 1 is written whole.
  CatalogEntry basic_attr1 = make_entry(TYPE_BASIC, 1, 512, 0x0000, 0x0009);
  EXPECT_EQ(view(basic_attr1, VIEW_TEXT, content, false, OS_MICRO, SKIP_BY_ATTR).all, slice(content, 4, 10));
  CatalogEntry ascii_attr1 = make_entry(TYPE_ASCII, 1, 512, 0x0000, 0x0009);
  EXPECT_EQ(view(ascii_attr1, VIEW_TEXT, content).all, slice(content, 4, 10));
  CatalogEntry ml_attr0 = make_entry(TYPE_MACHINE, 0, 512, 0xC000, 0xC0FF);
  EXPECT_EQ(view(ml_attr0, VIEW_TEXT, content).all, slice(content, 0, 512));
}

// A Micro Disk Basic machine-language file holds no address header: its view is every
// byte, from the load address on, in either mode; only the Windows program cuts 4.
TEST(WriteViewFile, MicroMachineLanguageKeepsItsFirstBytes) {
  const Bytes content = counting(256);
  const CatalogEntry ml = make_entry(TYPE_MACHINE, 1, 256, 0xC000, 0xC0FF);
  for (char mode : {VIEW_BINARY, VIEW_TEXT}) {
    EXPECT_EQ(view(ml, mode, content, false, OS_MICRO).all, slice(content, 0, 256));
    EXPECT_EQ(view(ml, mode, content, true, OS_MICRO).all, slice(content, 0, 256));
    EXPECT_EQ(view(ml, mode, content, false, OS_MICRO, SKIP_BY_ATTR).all, slice(content, 4, 252));
    EXPECT_EQ(view(ml, mode, content, false, OS_N88).all, slice(content, 4, 252));
  }
}

TEST(WriteViewFile, BasicListingOrTokens) {
  Bytes program = basic_line(10, {0x91, 0x41});
  put16(program, 0);
  program.push_back(0x1A);  // the rest of the last cluster
  program.push_back(0x99);
  for (uint8_t os : {OS_N88, OS_MICRO}) {
    Bytes p = program;
    if (os == OS_MICRO) {
      // Two bytes follow the end mark, so it sits at size - 4 and size - 3. Here it becomes
      // 0x8020, low byte first, the Micro dialect's own mark.
      p[p.size() - 4] = 0x20;
      p[p.size() - 3] = 0x80;
    }
    CatalogEntry e = make_entry(TYPE_BASIC, 0, static_cast<uint32_t>(p.size()));
    EXPECT_EQ(view(e, VIEW_TEXT, p, false, os).all, "10 PRINT A\r\n");
    Recorder raw = view(e, VIEW_BINARY, p, false, os);
    // The binary view does not stop at the end mark: the two bytes behind it are written too,
    // while the listing leaves them out.
    EXPECT_EQ(raw.all, slice(p, 0, p.size()));
    EXPECT_EQ(raw.writes.size(), 1u);
  }
}

TEST(WriteViewFile, AsciiStopsAtFirstEofMark) {
  struct Case {
    Bytes content;
    size_t bytes;
  };
  // The mark itself is not written, and the first one counts: the second case gives 4 bytes
  // although another 0x1A comes later. Without a mark the whole content is written. Both modes
  // follow this rule.
  const Case cases[] = {
      {{0x1A, 0x41, 0x42}, 0},
      {{0x41, 0x42, 0x0D, 0x0A, 0x1A, 0x43, 0x1A}, 4},
      {{0x41, 0x42, 0x43}, 3},
      {{0x41}, 1},
  };
  for (const Case& c : cases) {
    CatalogEntry e = make_entry(TYPE_ASCII, 0, static_cast<uint32_t>(c.content.size()));
    for (char mode : {VIEW_TEXT, VIEW_BINARY}) {
      Recorder r = view(e, mode, c.content);
      EXPECT_EQ(r.all, slice(c.content, 0, c.bytes));
      EXPECT_EQ(r.writes.size(), c.bytes ? 1u : 0u);
    }
  }
}

TEST(WriteViewFile, OtherEntriesRawInOneWrite) {
  Bytes content = counting(3000);
  // An end-of-file mark early in the content shows that only ASCII entries are cut there.
  content[10] = 0x1A;
  for (uint8_t type : {TYPE_UNKNOWN, TYPE_MACHINE}) {
    CatalogEntry e = make_entry(type, 0, 3000);
    for (char mode : {VIEW_TEXT, VIEW_BINARY}) {
      Recorder r = view(e, mode, content);
      EXPECT_EQ(r.all, slice(content, 0, 3000));
      EXPECT_EQ(r.writes.size(), 1u);
    }
  }
}

TEST(WriteViewFile, SizeZeroWritesNothingUnderEveryRule) {
  const CatalogEntry entries[] = {
      make_entry(TYPE_MACHINE, 1, 0, 0xC000, 0xC0FF), make_entry(TYPE_MACHINE, 0, 0),
      make_entry(TYPE_BASIC, 0, 0), make_entry(TYPE_ASCII, 0, 0), make_entry(TYPE_UNKNOWN, 0, 0)};
  for (const CatalogEntry& e : entries)
    for (char mode : {VIEW_TEXT, VIEW_BINARY})
      for (bool keep : {false, true}) {
        Recorder r = view(e, mode, {}, keep);
        EXPECT_TRUE(r.all.empty());
        EXPECT_TRUE(r.writes.empty());
      }
}

// Takes at most 9 characters, since the result buffer has room for 9 and a terminator. The name is
// copied without its terminator and relies on the zeros set just before.
std::string file_name_of(const char* clean) {
  CatalogEntry e = make_entry(TYPE_ASCII, 0, 0);
  memset(e.clean_name, 0, sizeof e.clean_name);
  memcpy(e.clean_name, clean, strlen(clean));
  char out[10];
  // The filler makes a last byte that was never written visible, even when the name is short.
  memset(out, 'X', sizeof out);
  entry_file_name(e, out);
  EXPECT_EQ(out[9], '\0');
  return out;
}

TEST(EntryFileName, ReplacesWhatAHostNameCannotHold) {
  EXPECT_EQ(file_name_of("         "), "_________");
  EXPECT_EQ(file_name_of("A:B*C?D"), "A_B_C_D");
  EXPECT_EQ(file_name_of("TEST  BAS"), "TEST__BAS");
  EXPECT_EQ(file_name_of("|\";<>/\\ "), "________");
  EXPECT_EQ(file_name_of("A.B$%\xb1\xdf~"), "A.B$%\xb1\xdf~");  // everything else stays
  EXPECT_EQ(file_name_of(""), "");
  // Replacement can make two different disk names equal, so a caller cannot take the results as
  // unique.
  EXPECT_EQ(file_name_of("A:B"), file_name_of("A*B"));

  // The name is changed in place, so it needs a writable array and not a literal.
  char s[] = "a b:c";
  fix_file_name(s);
  EXPECT_STREQ(s, "a_b_c");
  char empty[] = "";
  fix_file_name(empty);
  EXPECT_STREQ(empty, "");
}

TEST(SafeHostName, StaysAPlainFileInItsFolder) {
  struct Case {
    const char* name;
    const char* safe;
  };
  // Two rules meet here. Dots at the end become underscores, and a device name gets an underscore
  // in front, in either case of letters and also before an extension. "Con." needs both and gives
  // "_Con_". Only the part before the first dot is compared, so "A.CON" stays, as do COM0 and
  // COM10, which are not device names.
  const Case cases[] = {
      {".", "_"},          {"..", "__"},        {"...", "___"},         {"", "_"},
      {"CON", "_CON"},     {"con", "_con"},     {"con.txt", "_con.txt"}, {"Con.", "_Con_"},
      {"PRN", "_PRN"},     {"AUX", "_AUX"},     {"NUL", "_NUL"},         {"nul.bas", "_nul.bas"},
      {"COM1", "_COM1"},   {"com9", "_com9"},   {"LPT9", "_LPT9"},       {"lpt1.x", "_lpt1.x"},
      {"CONIN$", "_CONIN$"}, {"CONOUT$", "_CONOUT$"},
      {"COM0", "COM0"},    {"LPT0", "LPT0"},    {"COM10", "COM10"},      {"CONX", "CONX"},
      {"XCON", "XCON"},    {"CO", "CO"},        {"A.CON", "A.CON"},      {"AB.", "AB_"},
      {"A.B", "A.B"},      {".A", ".A"},        {"ABCDEFGHI", "ABCDEFGHI"}, {"LPT1.....", "_LPT1_____"},
  };
  for (const Case& c : cases) {
    char out[12];
    memset(out, 'X', sizeof out);
    safe_host_name(c.name, out);
    EXPECT_STREQ(out, c.safe) << c.name;
    // The longest result is a 9-character name plus the underscore in front, as with "LPT1.....",
    // so a caller needs 11 bytes with the terminator.
    EXPECT_LE(strlen(out), 10u);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The real length of a BASIC program: through its end mark, the lines measured by their
// bodies, whatever their link words say. A program of three lines, saved at `base`:
//   10 PRINT "HI"      0A 00 | 91 22 48 49 22 00        (offsets 0..9)
//   20 GOTO 10         14 00 | 89 0E 0A 00 00           (10..18; the line number's
//                                                         high byte is a 0x00)
//   30 A=.5            1E 00 | 41 F1 1D 00 00 00 80 00  (19..30; a single of three 0x00)
// then the end mark (31, 32) and bytes of whatever the sectors held before.
namespace {

struct Line {
  const char* body;  // after the link word, hex
  int link = -1;     // the link word; -1: the next line's address, as the machine writes it
};

Bytes program(unsigned base, const std::vector<Line>& lines, const char* end = "0000", size_t size = 48) {
  Bytes b;
  std::vector<size_t> at;
  for (const Line& l : lines) {
    at.push_back(b.size());
    b.push_back(0);
    b.push_back(0);
    const Bytes body = from_hex(l.body);
    b.insert(b.end(), body.begin(), body.end());
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const unsigned link = lines[i].link >= 0 ? static_cast<unsigned>(lines[i].link)
                                             : static_cast<unsigned>(base + (i + 1 < at.size() ? at[i + 1] : b.size()));
    b[at[i]] = static_cast<uint8_t>(link);
    b[at[i] + 1] = static_cast<uint8_t>(link >> 8);
  }
  const Bytes mark = from_hex(end);
  b.insert(b.end(), mark.begin(), mark.end());
  if (b.size() > size) b.resize(size);
  b.resize(size, 0xE5);
  return b;
}

const char kPrintHi[] = "0A00 91224849 2200";
const char kGoto10[] = "1400 890E0A00 00";
const char kHalf[] = "1E00 41F11D000000 8000";

}  // namespace

TEST(EntryLength, AProgramEndsWhereItsLineBodiesEndWhateverItsLinksSay) {
  constexpr unsigned kN88 = 0x8001, kMicro = 0x8021;
  struct Case {
    const char* what;
    Bytes content;
    uint8_t os_type;
    uint32_t length;
  };
  const Case cases[] = {
      {"links as the machine writes them", program(kN88, {{kPrintHi}, {kGoto10}, {kHalf}}), OS_N88, 33},
      {"saved at another address", program(0xC000, {{kPrintHi}, {kGoto10}, {kHalf}}), OS_N88, 33},
      {"a link naming the 0x00 of a line number's operand",
       program(kN88, {{kPrintHi}, {kGoto10, kN88 + 18}, {kHalf}}), OS_N88, 33},
      {"a link naming a 0x00 inside a single's operand",
       program(kN88, {{kPrintHi}, {kGoto10}, {kHalf, kN88 + 27}}), OS_N88, 33},
      {"a link running past the line's 0x00 into the next line",
       program(kN88, {{kPrintHi}, {kGoto10, kN88 + 31}, {kHalf}}), OS_N88, 33},
      {"a link that names no line", program(kN88, {{kPrintHi}, {kGoto10, 1}, {kHalf, 0xFFFF}}), OS_N88, 33},
      {"a first link that names no line", program(kN88, {{kPrintHi, 0x1234}, {kGoto10}, {kHalf}}), OS_N88, 33},
      {"a string with a double's code just before its close",
       program(kN88, {{kPrintHi}, {kGoto10}, {"1E00 41F1221F22 00"}}), OS_N88, 31},
      {"a string cut by the line's 0x00, a single's code before it",
       program(kN88, {{kPrintHi}, {kGoto10}, {"1E00 41F122421D 00"}}), OS_N88, 31},
      {"REM with a double's code before the line's end", program(kN88, {{kPrintHi}, {kGoto10}, {"1E00 8F1F00"}}),
       OS_N88, 28},
      {"DATA with a quoted colon", program(kN88, {{kPrintHi}, {kGoto10}, {"1E00 84223A223A41 00"}}), OS_N88, 32},
      {"a line number whose operand runs over the line's last 0x00",
       program(kN88, {{kPrintHi}, {kGoto10}, {"1E00 890E00"}}, "0000", 30), OS_N88, 30},
      {"no end mark in the file", program(kN88, {{kPrintHi}, {kGoto10}, {kHalf}}, "", 31), OS_N88, 31},
      {"an N-BASIC program's end link", program(kMicro, {{kPrintHi}, {kGoto10}}, "2080"), OS_MICRO, 21},
      {"the same on an N88 disk, where it is a link", program(kMicro, {{kPrintHi}, {kGoto10}}, "2080"), OS_N88, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CatalogEntry e = make_entry(TYPE_BASIC, 0x80, static_cast<uint32_t>(c.content.size()));
    auto copy = exact_copy(c.content);
    EXPECT_EQ(entry_length(e, copy.get(), c.os_type), c.length) << hex(c.content);
  }
}

// ---------------------------------------------------------------------------------------
// The real length and the whole lines of generated programs, long and short, sound and
// damaged, at every alignment of their bytes, against the plain walk of their bodies: a
// line's body from its fifth byte, code by code (an operand taken whole, a string to its
// closing quote, REM to the line's end, DATA to a colon outside quotes) to the 0x00 that
// ends it.
namespace {

// The position of the 0x00 that ends the body from q, or size when the bytes end first.
size_t plain_body_end(const Bytes& c, size_t q) {
  const size_t size = c.size();
  for (;;) {
    if (q >= size) return size;
    const uint8_t b = c[q];
    if (b == 0x00) return q;
    if (b == 0x0B || b == 0x0C || b == 0x0D || b == 0x0E || b == 0x1C) {
      q += 3;
    } else if (b == 0x0F || b == 0xFF) {
      q += 2;
    } else if (b == 0x1D) {
      q += 5;
    } else if (b == 0x1F) {
      q += 9;
    } else if (b == 0x22) {
      for (++q; q < size && c[q] != 0 && c[q] != 0x22; ++q) {
      }
      if (q < size && c[q] == 0x22) ++q;
    } else if (b == 0x8F) {
      for (++q; q < size && c[q] != 0; ++q) {
      }
    } else if (b == 0x84) {
      bool quoted = false;
      for (++q; q < size && c[q] != 0 && (quoted || c[q] != ':'); ++q)
        if (c[q] == 0x22) quoted = !quoted;
    } else {
      ++q;
    }
  }
}

bool end_link(unsigned link, uint8_t os_type) { return link == 0 || (os_type == OS_MICRO && link == 0x8020); }

uint32_t plain_length(const Bytes& c, uint8_t os_type) {
  const size_t size = c.size();
  for (size_t p = 0;;) {
    if (size - p < 2) return static_cast<uint32_t>(size);
    if (end_link(c[p] | c[p + 1] << 8, os_type)) return static_cast<uint32_t>(p + 2);
    if (size - p < 4) return static_cast<uint32_t>(size);
    const size_t e = plain_body_end(c, p + 4);
    if (e >= size) return static_cast<uint32_t>(size);
    p = e + 1;
  }
}

uint32_t plain_whole_lines(const Bytes& c, uint8_t os_type, bool* ended) {
  const size_t size = c.size();
  *ended = false;
  long base = 0;
  for (size_t p = 0, line = 0;; ++line) {
    if (size - p < 2) return static_cast<uint32_t>(p);
    const unsigned link = c[p] | c[p + 1] << 8;
    if (end_link(link, os_type)) {
      *ended = true;
      return static_cast<uint32_t>(p + 2);
    }
    if (size - p < 4) return static_cast<uint32_t>(p);
    const size_t e = plain_body_end(c, p + 4);
    if (e >= size) return static_cast<uint32_t>(p);
    const long next = static_cast<long>(e + 1);
    if (line == 0) base = static_cast<long>(link) - next;
    if (static_cast<long>(link) != base + next) return static_cast<uint32_t>(p);
    p = e + 1;
  }
}

struct Random {
  uint32_t x;
  uint32_t next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  }
  unsigned below(unsigned n) { return next() % n; }
};

// An operand byte: 0x00 often (line numbers below 256, small singles), else anything.
uint8_t operand(Random& rnd) { return rnd.below(3) == 0 ? 0x00 : static_cast<uint8_t>(rnd.next()); }

Bytes generated_program(Random& rnd) {
  Bytes b;
  const unsigned base = rnd.below(2) ? 0x8001 : rnd.below(0x10000);
  const unsigned lines = 1 + rnd.below(rnd.below(4) == 0 ? 120 : 12);
  std::vector<size_t> starts;
  for (unsigned l = 0; l < lines; ++l) {
    starts.push_back(b.size());
    b.push_back(0);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(rnd.next()));
    b.push_back(static_cast<uint8_t>(rnd.next()));
    const unsigned items = rnd.below(rnd.below(5) == 0 ? 60 : 14);
    for (unsigned i = 0; i < items; ++i) {
      static const uint8_t kCodes[] = {0x0B, 0x0C, 0x0D, 0x0E, 0x1C, 0x0F, 0xFF, 0x1D, 0x1F};
      static const unsigned kOperands[] = {2, 2, 2, 2, 2, 1, 1, 4, 8};
      switch (rnd.below(8)) {
        case 0:
        case 1: {
          const unsigned k = rnd.below(9);
          b.push_back(kCodes[k]);
          for (unsigned j = 0; j < kOperands[k]; ++j) b.push_back(operand(rnd));
          break;
        }
        case 2: {  // a string, closed or not
          b.push_back(0x22);
          for (unsigned j = rnd.below(12); j > 0; --j) b.push_back(static_cast<uint8_t>(0x20 + rnd.below(0x60)));
          if (rnd.below(4)) b.push_back(0x22);
          break;
        }
        case 3:  // REM or DATA with quotes and colons
          b.push_back(rnd.below(2) ? 0x8F : 0x84);
          for (unsigned j = rnd.below(10); j > 0; --j) b.push_back("AB\":1,"[rnd.below(6)]);
          break;
        default:  // letters, keywords, small numbers, a colon
          b.push_back(static_cast<uint8_t>(rnd.below(3) ? 0x20 + rnd.below(0x60) : 0x80 + rnd.below(0x7F)));
          break;
      }
    }
    b.push_back(0x00);
  }
  for (unsigned l = 0; l < lines; ++l) {
    const size_t next = l + 1 < lines ? starts[l + 1] : b.size();
    unsigned link = static_cast<unsigned>(base + next) & 0xFFFF;
    if (rnd.below(12) == 0) link = rnd.below(0x10000);  // a link that lies
    b[starts[l]] = static_cast<uint8_t>(link);
    b[starts[l] + 1] = static_cast<uint8_t>(link >> 8);
  }
  if (rnd.below(6)) {
    b.push_back(0x00);
    b.push_back(0x00);
  }
  for (unsigned j = rnd.below(300); j > 0; --j) b.push_back(static_cast<uint8_t>(rnd.next()));  // sectors' old bytes
  // Damage: bytes set to codes and to 0x00, the program cut short.
  static const uint8_t kHits[] = {0x00, 0x00, 0x0E, 0x1D, 0x1F, 0x22, 0x84, 0x8F, 0xFF, 0x3A};
  if (rnd.below(3) == 0)
    for (unsigned j = 1 + rnd.below(4); j > 0; --j) b[rnd.below(static_cast<unsigned>(b.size()))] = kHits[rnd.below(10)];
  if (rnd.below(5) == 0) b.resize(rnd.below(static_cast<unsigned>(b.size()) + 1));
  return b;
}

}  // namespace

TEST(EntryLength, GeneratedProgramsMeasureAsThePlainWalkOfTheirBodies) {
  Random rnd{8801};
  for (unsigned k = 0; k < 6000; ++k) {
    const Bytes b = generated_program(rnd);
    const size_t shift = k % 16;  // where in a stretch of 16 bytes the program starts
    std::unique_ptr<uint8_t[]> buf(new uint8_t[shift + b.size() + (b.empty() ? 1 : 0)]);  // ends where the program ends
    uint8_t* at = buf.get() + shift;
    if (!b.empty()) std::memcpy(at, b.data(), b.size());
    for (uint8_t os : {OS_N88, OS_MICRO}) {
      const CatalogEntry e = make_entry(TYPE_BASIC, 0x80, static_cast<uint32_t>(b.size()));
      ASSERT_EQ(entry_length(e, at, os), plain_length(b, os)) << k << " " << hex(b);
      bool ended = false, plain_ended = false;
      ASSERT_EQ(whole_lines(at, static_cast<uint32_t>(b.size()), os, &ended), plain_whole_lines(b, os, &plain_ended))
          << k << " " << hex(b);
      ASSERT_EQ(ended, plain_ended) << k;
    }
  }
}
