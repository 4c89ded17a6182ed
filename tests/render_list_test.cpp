// The tokenized-BASIC lister: body rules, line ends, both dialects' end marks, data cut
// off anywhere and random bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "render/render.h"
#include "tests/render_test_util.h"

namespace {

struct BodyCase {
  const char* what;
  Bytes body;
  std::string text;  // after "10 ", before the closing "\r\n"
};

// Each case is line 10 alone, followed by the N88 end mark.
TEST(ListBasic, BodyRules) {
  const BodyCase cases[] = {
      {"empty body", {}, ""},
      {"keywords get no spaces", {0x8B, 0x20, 0x41, 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00, 0x20, 0x3A, 0x9F, 0x20, 0x0E, 0xC8, 0x00},
       "IF A THEN 100 ELSE 200"},
      {"PRINT before a letter", {0x91, 0x41}, "PRINT A"},
      {"PRINT before #", {0x91, 0x23, 0x12}, "PRINT#1"},
      {"PRINT before a quote", {0x91, 0x22, 0x41, 0x22}, "PRINT\"A\""},
      {"PRINT before a space", {0x91, 0x20, 0x41}, "PRINT A"},
      {"PRINT at the end of the line", {0x91}, "PRINT "},
      {"PRINT before a token", {0x91, 0xDE, 0x12}, "PRINT TAB(1"},
      {"LPRINT gets no space", {0x9B, 0x41}, "LPRINTA"},
      {"apostrophe copies the rest", {0x41, 0x3A, 0x8F, 0xE9, 0x20, 0x91, 0x3A, 0x22, 0x0A}, "A' \x91:\"\n"},
      {"colon REM not apostrophe", {0x3A, 0x8F, 0x41, 0x91}, ":REMA\x91"},
      {"REM copies the rest", {0x8F, 0x20, 0xB1, 0xB2, 0x84, 0x0E}, "REM \xb1\xb2\x84\x0e"},
      {"colon then ELSE", {0x3A, 0x9F, 0x41}, "ELSEA"},
      {"colon colon ELSE", {0x3A, 0x3A, 0x9F}, ":ELSE"},
      {"colon alone", {0x41, 0x3A, 0x42}, "A:B"},
      {"colon then E9 alone", {0x3A, 0xE9}, ":(UnknownCode:e9)"},
      {"9F alone", {0x9F}, "(UnknownCode:9f)"},
      {"E9 alone", {0xE9}, "(UnknownCode:e9)"},
      {"8F E9 without colon", {0x8F, 0xE9}, "REM\xe9"},
      {"WHILE drops a plus", {0xAF, 0xF3, 0x20, 0x41, 0xF2, 0x13}, "WHILE A<2"},
      {"WHILE keeps anything else", {0xAF, 0xF4, 0x41}, "WHILE-A"},
      {"WHILE drops only one plus", {0xAF, 0xF3, 0xF3}, "WHILE+"},
      {"DATA items unchanged", {0x84, 0x20, 0xB1, 0x91, 0x2C, 0x0E}, "DATA \xb1\x91,\x0e"},
      {"DATA ends at a colon", {0x84, 0x20, 0x31, 0x2C, 0x3A, 0x91, 0x20, 0x41}, "DATA 1,:PRINT A"},
      {"DATA colon in quotes", {0x84, 0x22, 0x3A, 0x91, 0x22, 0x3A, 0x91}, "DATA\":\x91\":PRINT "},
      {"DATA then GOTO 10", {0x84, 0x58, 0x3A, 0x89, 0x20, 0x0E, 0x0A, 0x00, 0x41}, "DATAX:GOTO 10A"},
      {"DATA then apostrophe", {0x84, 0x31, 0x3A, 0x8F, 0xE9, 0x91}, "DATA1'\x91"},
      {"string keeps tokens and line breaks raw", {0x22, 0x91, 0x0A, 0x80, 0xB1, 0x22, 0x91}, "\"\x91\n\x80\xb1\"PRINT "},
      {"open string runs to the end", {0x22, 0x41, 0x91, 0x3A, 0x8F, 0xE9}, "\"A\x91:\x8f\xe9"},
      {"empty string", {0x22, 0x22, 0x41}, "\"\"A"},
      {"line break outside quotes", {0x41, 0x0A, 0x42}, "A\r\nB"},
      {"hex word", {0x0C, 0xFF, 0x00}, "&HFF"},
      {"hex zero", {0x0C, 0x00, 0x00}, "&H0"},
      {"hex four digits", {0x0C, 0xCD, 0xAB}, "&HABCD"},
      {"line number operand", {0x0E, 0xFF, 0xFF}, "65535"},
      {"line number operand of zero", {0x0E, 0x00, 0x00, 0x41}, "0A"},
      {"byte operand is not a line break", {0x0F, 0x0A}, "10"},
      {"byte operand of zero", {0x0F, 0x00, 0x41}, "0A"},
      {"byte operand of 255", {0x0F, 0xFF}, "255"},
      {"word integer is signed", {0x1C, 0xFF, 0xFF}, "-1"},
      {"word integer 1000", {0x1C, 0xE8, 0x03}, "1000"},
      {"digits", {0x11, 0x12, 0x19, 0x1A}, "0189"},
      {"single constant", {0x1D, 0x00, 0x00, 0x40, 0x81}, "1.5"},
      {"single with zero bytes inside", {0x1D, 0x00, 0x00, 0x00, 0x00, 0x41}, "0!A"},
      {"octal word", {0x0B, 0x00, 0x00, 0x41}, "&O0A"},
      {"double takes its eight bytes", {0x1F, 0, 0, 0, 0, 0, 0, 0x40, 0x81, 0x41}, "1.5#A"},
      {"double with a zero exponent", {0x1F, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x00, 0x41}, "0#A"},
      {"line pointer the program cannot place", {0x89, 0x0D, 0x34, 0x12, 0x41}, "GOTO(UnknownCode:0d)A"},
      {"unknown specials take nothing", {0x1B, 0x41, 0x1E, 0x0F, 0x05}, "(Unknown ???:1b)A(Unknown ???:1e)5"},
      {"function", {0xFF, 0x81}, "LEFT$"},
      {"function without a name", {0xFF, 0xAA}, "(UnknownFunction:aa)"},
      {"function 0xFF", {0xFF, 0xFF}, "(UnknownFunction:ff)"},
      {"function code 0 is an operand", {0xFF, 0x00, 0x41}, "(UnknownFunction:00)A"},
      {"class 0 bytes", {0x5C, 0x61, 0x3C, 0x80, 0x01}, "(UnknownCode:5c)(UnknownCode:61)(UnknownCode:3c)(UnknownCode:80)(UnknownCode:01)"},
      {"keyword backslash", {0x41, 0xFE, 0x12}, "A\\1"},
      {"longest keyword", {0xB9}, "RANDOMIZE"},
  };
  for (const BodyCase& c : cases) {
    Bytes data = basic_line(10, c.body);
    put16(data, 0);
    Recorder r = run_lister(data);
    EXPECT_EQ(r.all, "10 " + c.text + "\r\n") << c.what;
    EXPECT_EQ(r.writes.size(), 1u) << c.what;
  }
}

// Every byte that takes no operand, alone before the letter A: keywords and classes
// exactly as token_table gives them.
TEST(ListBasic, EveryByteFollowsTheTokenTable) {
  char msg[32];
  for (unsigned b = 1; b < 256; ++b) {
    const Token& t = token_table[b];
    std::string expect;
    switch (t.kind) {
      case TOKEN_SELF:
        expect = std::string(1, static_cast<char>(b));
        break;
      case TOKEN_KEYWORD:
        expect = std::string(t.text, t.len) + (b == 0x91 ? " " : "");
        break;
      case TOKEN_NONE:
        snprintf(msg, sizeof msg, "(UnknownCode:%02x)", b);
        expect = msg;
        break;
      default:
        if (b == 0x0A) {
          expect = "\r\n";
        } else if (b >= 0x11 && b <= 0x1A) {
          expect = std::string(1, static_cast<char>('0' + b - 0x11));
        } else if (b == 0x1B || b == 0x1E) {
          snprintf(msg, sizeof msg, "(Unknown ???:%02x)", b);
          expect = msg;
        } else {
          continue;  // codes with operands: see BodyRules
        }
    }
    Recorder r = run_lister(basic_line(10, {static_cast<uint8_t>(b), 0x41}));
    EXPECT_EQ(r.all, "10 " + expect + "A\r\n") << std::hex << b;
  }
}

TEST(ListBasic, LinesAndFlagsStartAfresh) {
  Bytes data = basic_line(10, {0x22, 0x41});      // string left open
  append(data, basic_line(20, {0x91, 0x41}));     // PRINT is a keyword again
  append(data, basic_line(30, {0x84, 0x20, 0x31}));
  append(data, basic_line(65535, {0x91, 0x41}));  // DATA ended with its line
  append(data, basic_line(0, {}));
  put16(data, 0);
  Recorder r = run_lister(data);
  ASSERT_EQ(r.writes.size(), 5u);
  EXPECT_EQ(r.writes[0], "10 \"A\r\n");
  EXPECT_EQ(r.writes[1], "20 PRINT A\r\n");
  EXPECT_EQ(r.writes[2], "30 DATA 1\r\n");
  EXPECT_EQ(r.writes[3], "65535 PRINT A\r\n");
  EXPECT_EQ(r.writes[4], "0 \r\n");
}

TEST(ListBasic, NothingWrittenForEmptyOrEndedData) {
  EXPECT_TRUE(run_lister({}).all.empty());
  EXPECT_TRUE(run_lister({0x00, 0x00, 0x0A, 0x00, 0x41, 0x00}).all.empty());
  EXPECT_TRUE(run_lister({0x20, 0x80, 0x0A, 0x00, 0x41, 0x00}, OS_MICRO).all.empty());
  // Nothing after the end mark is listed.
  Bytes data = basic_line(10, {0x41});
  put16(data, 0);
  append(data, basic_line(20, {0x42}));
  EXPECT_EQ(run_lister(data).all, "10 A\r\n");
}

TEST(ListBasic, EndMarkOfEachDialect) {
  // Line 10, then a line whose stored link word is `link`, then the Micro end mark,
  // then line 99 as a witness of what was read past it.
  auto program = [](unsigned link) {
    Bytes d = basic_line(10, {0x41});
    put16(d, link);
    put16(d, 20);
    d.push_back(0x42);
    d.push_back(0x00);
    put16(d, 0x8020);
    put16(d, 30);
    d.push_back(0x43);
    d.push_back(0x00);
    put16(d, 0);
    append(d, basic_line(99, {0x44}));
    return d;
  };
  // N88: a stored 0 ends the program; 0x8020 is an ordinary link.
  EXPECT_EQ(run_lister(program(0x0000), OS_N88).all, "10 A\r\n");
  EXPECT_EQ(run_lister(program(0x8020), OS_N88).all, "10 A\r\n20 B\r\n30 C\r\n");
  // Micro: both a stored 0 (as every BASIC-80 program ends) and 0x8020 end it.
  EXPECT_EQ(run_lister(program(0x0000), OS_MICRO).all, "10 A\r\n");
  EXPECT_EQ(run_lister(program(0x8020), OS_MICRO).all, "10 A\r\n");
  // Micro with no end mark at all runs to the end of the data.
  Bytes d = basic_line(10, {0x41});
  put16(d, 0x8030);
  put16(d, 20);
  d.push_back(0x42);
  d.push_back(0x00);
  put16(d, 0x8040);
  put16(d, 0);
  d.push_back(0x00);
  EXPECT_EQ(run_lister(d, OS_MICRO).all, "10 A\r\n20 B\r\n0 \r\n");
}

// Line 10 of n text characters: "10 " and n letters.
Bytes line_of_chars(size_t n, uint8_t ch = 'A') { return basic_line(10, Bytes(n, ch)); }

TEST(ListBasic, LongLinesAlwaysEndWithCrLf) {
  for (size_t chars : {1020u, 1021u, 1022u, 1023u}) {
    Bytes data = line_of_chars(chars - 3);
    append(data, basic_line(20, {0x42}));
    put16(data, 0);
    Recorder r = run_lister(data);
    ASSERT_EQ(r.writes.size(), 2u) << chars;
    EXPECT_EQ(r.writes[0], "10 " + std::string(chars - 3, 'A') + "\r\n") << chars;
    EXPECT_EQ(r.writes[1], "20 B\r\n") << chars;
  }
  // Past 1023 characters the text stops, whole pieces only, and the line still ends.
  Bytes data = line_of_chars(2000);
  Recorder r = run_lister(data);
  ASSERT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(r.all, "10 " + std::string(1020, 'A') + "\r\n");
}

TEST(ListBasic, FullLineDropsPiecesWhole) {
  struct Case {
    size_t before;  // characters in the line when the piece comes
    Bytes piece;
    std::string added;
  };
  const Case cases[] = {
      {1018, {0x85}, "INPUT"},
      {1019, {0x85}, ""},      // 1024 would be too long: dropped
      {1021, {0x0A}, "\r\n"},  // the inner line break keeps the rule
      {1022, {0x0A}, ""},
      {1007, {0x9F}, "(UnknownCode:9f)"},
      {1008, {0x9F}, ""},
      {1017, {0x0C, 0xCD, 0xAB}, "&HABCD"},
      {1018, {0x0C, 0xCD, 0xAB}, ""},
      {1019, {0x3A, 0x9F}, "ELSE"},
      {1020, {0x3A, 0x9F}, ""},
      {1018, {0x91}, "PRINT"},          // PRINT fits, its space does not
      {1022, {0x91}, " "},              // PRINT dropped, its space still fits
      {1022, {0x22, 0x41, 0x42}, "\""},  // each raw byte is a piece of its own
      {1021, {0x8F, 0x41, 0x42}, "AB"},  // REM dropped, the rest copied as far as it fits
      {1020, {0x1D, 0x00, 0x00, 0x40, 0x81}, "1.5"},
      {1021, {0x1D, 0x00, 0x00, 0x40, 0x81}, ""},
  };
  for (const Case& c : cases) {
    Bytes body(c.before - 3, 'A');
    append(body, c.piece);
    Recorder r = run_lister(basic_line(10, body));
    EXPECT_EQ(r.all, "10 " + std::string(c.before - 3, 'A') + c.added + "\r\n") << c.before << " " << c.added;
  }
}

TEST(ListBasic, OneWritePerProgramLine) {
  Bytes data;
  for (unsigned n = 1; n <= 50; ++n) append(data, basic_line(n, {0x41, 0x0A, 0x42, 0x0A}));
  put16(data, 0);
  Recorder r = run_lister(data);
  ASSERT_EQ(r.writes.size(), 50u);
  EXPECT_EQ(r.writes[49], "50 A\r\nB\r\n\r\n");
}

// Cuts of the data: what the listing holds when the data stops at each place.
TEST(ListBasic, DataCutInsideHeaderLookaheadOrOperand) {
  struct Case {
    const char* what;
    Bytes data;
    std::string text;
  };
  const Bytes header = {0x34, 0x12, 0x0A, 0x00};  // link, line 10
  auto with = [&](Bytes tail) {
    Bytes d = header;
    append(d, tail);
    return d;
  };
  const Case cases[] = {
      {"one byte of link", {0x34}, ""},
      {"link word only", {0x34, 0x12}, ""},
      {"one byte of line number", {0x34, 0x12, 0x0A}, ""},
      {"header only", header, "10 \r\n"},
      {"second line's header cut", [&] { Bytes d = basic_line(10, {0x41}); d.push_back(0x34); d.push_back(0x12); d.push_back(0x14); return d; }(), "10 A\r\n"},
      {"no closing 0x00", with({0x41, 0x42}), "10 AB\r\n"},
      {"hex operand cut", with({0x41, 0x0C, 0xFF}), "10 A\r\n"},
      {"hex operand missing", with({0x41, 0x0C}), "10 A\r\n"},
      {"line number operand cut", with({0x0E, 0x0A}), "10 \r\n"},
      {"byte operand missing", with({0x41, 0x0F}), "10 A\r\n"},
      {"word operand cut", with({0x1C, 0x01}), "10 \r\n"},
      {"single operand cut", with({0x41, 0x1D, 0x00, 0x00, 0x40}), "10 A\r\n"},
      {"function code missing", with({0x41, 0xFF}), "10 A\r\n"},
      {"colon at the end", with({0x41, 0x3A}), "10 A:\r\n"},
      {"colon and REM at the end", with({0x3A, 0x8F}), "10 :REM\r\n"},
      {"PRINT at the end", with({0x91}), "10 PRINT \r\n"},
      {"WHILE at the end", with({0xAF}), "10 WHILE\r\n"},
      {"open string at the end", with({0x22, 0x41}), "10 \"A\r\n"},
      {"DATA at the end", with({0x84}), "10 DATA\r\n"},
      {"DATA rest at the end", with({0x84, 0x41}), "10 DATAA\r\n"},
  };
  for (const Case& c : cases) {
    Recorder r = run_lister(c.data);
    EXPECT_EQ(r.all, c.text) << c.what;
    EXPECT_EQ(r.writes.size(), c.text.empty() ? 0u : 1u) << c.what;
  }
}

// A program that uses every kind of body byte.
Bytes sample_program() {
  Bytes d;
  append(d, basic_line(10, {0x8F, 0x20, 0xB1, 0xB2}));
  append(d, basic_line(20, {0x41, 0xF1, 0x0C, 0xFF, 0x00, 0xF3, 0x0F, 0x0A, 0xF5, 0x1C, 0xE8, 0x03}));
  append(d, basic_line(30, {0x8B, 0x20, 0x41, 0xF0, 0x1D, 0x00, 0x00, 0x40, 0x81, 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00,
                            0x20, 0x3A, 0x9F, 0x20, 0x0E, 0xC8, 0x00}));
  append(d, basic_line(40, {0x91, 0x22, 0xB1, 0x0A, 0x22, 0x3B, 0xFF, 0x81, 0x28, 0x41, 0x24, 0x2C, 0x12, 0x29}));
  append(d, basic_line(50, {0xAF, 0xF3, 0x20, 0x41, 0xF2, 0x13, 0x3A, 0x8F, 0xE9, 0x20, 0x91}));
  append(d, basic_line(60, {0x84, 0x20, 0x31, 0x2C, 0x3A, 0x91, 0x1B, 0x5C, 0xFF, 0xAA, 0x0A, 0x11, 0x1A}));
  append(d, basic_line(70, {0x1B, 0x1E, 0x9F, 0xE9, 0x61, 0xFF, 0xFF}));
  append(d, basic_line(80, {0x0B, 0x9C, 0x02, 0xF3, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x1A, 0x8B, 0xF5,
                            0x1C, 0x00, 0x80}));
  put16(d, 0);
  return d;
}

TEST(ListBasic, SampleProgram) {
  Recorder r = run_lister(sample_program());
  EXPECT_EQ(r.all,
            "10 REM \xb1\xb2\r\n"
            "20 A=&HFF+10*1000\r\n"
            "30 IF A>1.5 THEN 100 ELSE 200\r\n"
            "40 PRINT\"\xb1\n\";LEFT$(A$,1)\r\n"
            "50 WHILE A<2' \x91\r\n"
            "60 DATA 1,:PRINT (Unknown ???:1b)(UnknownCode:5c)(UnknownFunction:aa)\r\n09\r\n"
            "70 (Unknown ???:1b)(Unknown ???:1e)(UnknownCode:9f)(UnknownCode:e9)"
            "(UnknownCode:61)(UnknownFunction:ff)\r\n"
            "80 &O1234+1234.125#*-32768\r\n");
  EXPECT_EQ(r.writes.size(), 8u);
}

TEST(ListBasic, EveryCutOfTheSampleProgram) {
  const Bytes full = sample_program();
  const Recorder whole = run_lister(full);
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Bytes part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
    Recorder r = run_lister(part);  // exact-size copy: a read past the end is caught
    // Every line written is either a whole line of the full listing, or the last one,
    // begun and cut short, which still ends with "\r\n" and matches the full line up to
    // its last piece (a cut look-ahead changes at most ":REM" against "'").
    ASSERT_LE(r.writes.size(), whole.writes.size()) << cut;
    for (size_t i = 0; i < r.writes.size(); ++i) {
      const std::string& w = r.writes[i];
      ASSERT_GE(w.size(), 2u) << cut;
      EXPECT_EQ(w.substr(w.size() - 2), "\r\n") << cut;
      if (i + 1 < r.writes.size()) {
        EXPECT_EQ(w, whole.writes[i]) << cut;
      } else {
        const std::string& full_line = whole.writes[i];
        std::string kept = w.substr(0, w.size() - 2);
        size_t same = 0;
        while (same < kept.size() && same < full_line.size() && kept[same] == full_line[same]) ++same;
        EXPECT_GE(same + 4, kept.size()) << cut << ": " << w;
        EXPECT_GE(same, kept.find(' ') + 1) << cut << ": " << w;  // the line number
      }
    }
  }
  EXPECT_EQ(run_lister(full).all, whole.all);
}

TEST(ListBasic, RandomBytesNeverOverrunOrHang) {
  std::mt19937 rng(20261220);
  // Bias towards bytes with rules of their own, so that operands and lookaheads meet the
  // end of the data often.
  const uint8_t interesting[] = {0x00, 0x0A, 0x0C, 0x0E, 0x0F, 0x1C, 0x1D, 0xFF, 0x22, 0x3A, 0x84, 0x8F,
                                 0x91, 0x9F, 0xAF, 0xE9, 0xF3, 0x20, 0x80, 0x20};
  for (int round = 0; round < 3000; ++round) {
    size_t n = rng() % 700;
    Bytes data(n);
    for (auto& b : data) {
      auto r = static_cast<unsigned>(rng());
      b = (r & 3) == 0 ? interesting[(r >> 2) % sizeof interesting] : static_cast<uint8_t>(r >> 8);
    }
    if (round % 4 == 0) {
      // Make long lines likely: few zero bytes.
      for (auto& b : data)
        if (b == 0) b = 0x41;
    }
    for (uint8_t os : {OS_N88, OS_MICRO}) {
      Recorder r = run_lister(data, os);
      size_t total = 0;
      for (const std::string& w : r.writes) {
        ASSERT_GE(w.size(), 4u);                // "0 \r\n" at the least
        ASSERT_LE(w.size(), kLineMaxChars + 2);  // 1023 characters and the line end
        ASSERT_EQ(w.substr(w.size() - 2), "\r\n");
        total += w.size();
      }
      ASSERT_EQ(total, r.all.size());
      // Each program line takes at least 4 bytes of data.
      ASSERT_LE(r.writes.size(), n / 4);
    }
  }
}

}  // namespace

namespace {

// Whether bytes can be a tokenized program: what `toruvo list` refuses.
TEST(LooksLikeProgram, FirstLineMustHoldTogether) {
  const struct {
    const char* what;
    Bytes bytes;
    uint8_t os_type;
    bool program;
  } cases[] = {
      {"empty", {}, OS_N88, false},
      {"one byte", {0x00}, OS_N88, false},
      {"end mark only", {0x00, 0x00}, OS_N88, true},
      {"Micro end mark only", {0x20, 0x80}, OS_MICRO, true},
      {"0x8020 is no end mark for N88", {0x20, 0x80}, OS_N88, false},
      {"link without a line number", {0x06, 0x80, 0x0A}, OS_N88, false},
      {"one line and the end mark", {0x27, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, OS_MICRO, true},
      {"the same for N88", {0x27, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, OS_N88, true},
      {"a line without its 0x00", {0x27, 0x80, 0x0A, 0x00, 0x81}, OS_N88, false},
      {"a 0x00 inside an operand ends no line", {0x27, 0x80, 0x0A, 0x00, 0x1C, 0x00, 0x00}, OS_N88, false},
      {"the 0x00 with nothing after it", {0x27, 0x80, 0x0A, 0x00, 0x81, 0x00}, OS_N88, false},
      {"a link into its own line", {0x04, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, OS_N88, false},
      {"a link before N-BASIC's text", {0x10, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, OS_MICRO, false},
      {"text past the top of memory", {0xFE, 0xFF, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00}, OS_N88, false},
      {"ASCII text", {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n', 0x1A}, OS_N88, false},
      {"a REM line whose rest holds tokens", {0x2A, 0x80, 0x0A, 0x00, 0x8F, 0x1C, 0x91, 0x00, 0x00, 0x00}, OS_N88, true},
  };
  for (const auto& c : cases) {
    auto copy = exact_copy(c.bytes);
    EXPECT_EQ(looks_like_program(copy.get(), static_cast<uint32_t>(c.bytes.size()), c.os_type), c.program)
        << c.what;
  }
}

}  // namespace
