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
  return b;
}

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
      size_t expect = size > 4 ? size - 4 : 0;
      EXPECT_EQ(r.all, expect ? slice(content, 4, expect) : "") << size << mode;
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
      p[p.size() - 4] = 0x20;
      p[p.size() - 3] = 0x80;
    }
    CatalogEntry e = make_entry(TYPE_BASIC, 0, static_cast<uint32_t>(p.size()));
    EXPECT_EQ(view(e, VIEW_TEXT, p, false, os).all, "10 PRINT A\r\n");
    Recorder raw = view(e, VIEW_BINARY, p, false, os);
    EXPECT_EQ(raw.all, slice(p, 0, p.size()));
    EXPECT_EQ(raw.writes.size(), 1u);
  }
}

TEST(WriteViewFile, AsciiStopsAtFirstEofMark) {
  struct Case {
    Bytes content;
    size_t bytes;
  };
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

std::string file_name_of(const char* clean) {
  CatalogEntry e = make_entry(TYPE_ASCII, 0, 0);
  memset(e.clean_name, 0, sizeof e.clean_name);
  memcpy(e.clean_name, clean, strlen(clean));
  char out[10];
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
  EXPECT_EQ(file_name_of("A:B"), file_name_of("A*B"));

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
    EXPECT_LE(strlen(out), 10u);
  }
}

}  // namespace
