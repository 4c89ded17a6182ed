// The BASIC tokenizer: numbers as the machine reads them (the vectors of a real PC-8001
// program and of the machine's number rules, text to payload), body rules, program files
// of both dialects, refused texts, and listing then tokenizing giving the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "render/render.h"
#include "render/tokenize.h"
#include "tests/render_test_util.h"

namespace {

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The text with each CR LF made a LF.
std::string lf_ends(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

struct Result {
  int status;
  Bytes bytes;
  TokenizeError err;
  size_t writes;
};

Result tokenize(const std::string& text, uint8_t os_type = OS_N88) {
  Recorder r;
  Result res{};
  res.status = tokenize_program(text.data(), text.size(), os_type, r.out, res.err);
  res.bytes.assign(r.all.begin(), r.all.end());
  res.writes = r.writes.size();
  return res;
}

// The body of the only line of a one-line program, or the error text.
std::string body_of(const std::string& line_text, uint8_t os_type = OS_N88) {
  Result r = tokenize("10 " + line_text + "\r\n", os_type);
  if (r.status != 0) return std::string("error: ") + r.err.message;
  if (r.bytes.size() < 7) return "short";
  return hex(Bytes(r.bytes.begin() + 4, r.bytes.end() - 3));
}

// ---------------------------------------------------------------------------------------
// Numbers

// Text as LIST writes it -> the stored constant. The single and double rows are every
// such row of the number vectors whose payload is what the machine reads back from its
// text (all of them but the rows that test rounding for LIST); the rows marked machine
// come from a real PC-8001 program, listed and saved by the machine.
TEST(Tokenize, NumbersAsTheMachineReadsThem) {
  struct Case {
    const char* text;
    const char* token;
  };
  const Case cases[] = {
      // machine
      {"1234", "1C d204"},
      {"&H1234", "0C 3412"},
      {"&O1234", "0B 9c02"},
      {"1234.56", "1D eb511a8b"},
      {"1234.125#", "1F 0000000000441a8b"},
      {"0", "11"},
      {"9", "1A"},
      {"1.123E+10", "1D 0e5727a2"},
      {"1.123E-10", "1D 4af3765f"},
      {"1.123D+30", "1F 2cfa103fbdc962e4"},
      {"1.123D-30", "1F 1eef6a509837361d"},
      // rules
      {"0!", "1D 00000000"},
      {".5", "1D 00000080"},
      {".25", "1D 0000007f"},
      {".1", "1D cdcc4c7d"},
      {".01", "1D 0ad7237a"},
      {".001", "1D 6e120377"},
      {".0001", "1D 16b75173"},
      {".00001", "1D abc52770"},
      {".000001", "1D bc37066d"},
      {".0000001", "1D 93bf5669"},
      {"1E-08", "1D 76cc2b66"},
      {"1.5E-07", "1D b00f216a"},
      {"1.25E-06", "1D abc5276d"},
      {"1E-10", "1D fde65b5f"},
      {"1.5", "1D 00004081"},
      {"12.5", "1D 00004884"},
      {"100!", "1D 00004887"},
      {"3.14159", "1D cf0f4982"},
      {".0025", "1D 0ad72378"},
      {"123456!", "1D 00207191"},
      {"999999!", "1D f0237494"},
      {"1E+06", "1D 00247494"},
      {"1E+07", "1D 80961898"},
      {"32768!", "1D 00000090"},
      {"40000!", "1D 00401c90"},
      {"65536!", "1D 00000091"},
      {"1E+38", "1D 9c7616ff"},
      {"1.70141E+38", "1D f1ff7fff"},
      {"6.02E+23", "1D f8f47ecf"},
      {"1E-38", "1D ddc75902"},
      {"0#", "1F 0000000000000000"},
      {".5#", "1F 0000000000000080"},
      {".1#", "1F cdcccccccccc4c7d"},
      {"1#", "1F 0000000000000081"},
      {"100#", "1F 0000000000004887"},
      {"12345678#", "1F 000000004e613c98"},
      {"16777216#", "1F 0000000000000099"},
      {"1.2345678#", "1F e8ead85251061e81"},
      {"3.141592653589793#", "1F bc6821a2da0f4982"},
      {"1000000000000000#", "1F 0000a031a95f63b2"},
      {"9999999999999999#", "1F fcff03bfc91b0eb6"},
      {"1D+16", "1F 000004bfc91b0eb6"},
      {".001#", "1F df4f8d976e120377"},
      {".000000000000001#", "1F adb03af77c1d104f"},
      {".0000000000000015#", "1F 0309d8723b2c584f"},
      {"1.23D-15", "1F 4882408cfd42314f"},
      {"1D-16", "1F e24dc4be9495664b"},
      {".25#", "1F 000000000000007f"},
      {"1D+38", "1F 8b0db550997616ff"},
      {"1D-38", "1F 23c753eddcc75902"},
      {"1234567.8#", "1F 666666663eb41695"},
      {"&HFFFF", "0C ffff"},
      {"&H0", "0C 0000"},
      {"&HABCD", "0C cdab"},
      {"&O177777", "0B ffff"},
      {"&O0", "0B 0000"},
      {"&O10", "0B 0800"},
      {"10", "0F 0a"},
      {"255", "0F ff"},
      {"256", "1C 0001"},
      {"32767", "1C ff7f"},
      // The machine's steps, where they differ from the nearest value
      {"1.23457E+06", "1D 50b41695"},  // nearest: 50b41695 too; LIST rows differ
      {"123457!", "1D 80207191"},
      {"1.234567890123457D+17", "1F b27918d3a54d5bb9"},
      // The type the machine chooses
      {"32768", "1D 00000090"},
      {"1234567", "1D 38b41695"},         // 7 digits: single
      {"12345678", "1F 000000004e613c98"},  // 8 digits: double
      {"1.000000", "1D 00000081"},        // 7 digits
      {"1.0000000", "1F 0000000000000081"},  // 8 digits
      {"0001", "12"},
      {"00.5", "1D 00000080"},
      {"1E3", "1D 00007a8a"},
      {"1e3", "1D 00007a8a"},
      {"1D3", "1F 0000000000007a8a"},
      {"2!", "1D 00000082"},
      {"2#", "1F 0000000000000082"},
      {"100000000", "1F 0000000020bc3e9b"},
      {"1.5E+5", "1D 007c1292"},
      {"1.23456789E5", "1F 45b6f3fd64207191"},  // 9 digits with E: double
      {"1E-45", "1D 00000000"},  // below the smallest single: 0
      {"0.0", "1D 00000000"},
      {"&hff", "0C ff00"},
      {"&o17", "0B 0f00"},
      {"&17", "0B 0f00"},
      {"&H00FF", "0C ff00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(body_of(std::string("A=") + c.text), hex(cat({{'A', 0xF1}, from_hex(c.token)})));
  }
}

TEST(Tokenize, DecimalToMbfIsTheMachinesReading) {
  struct Case {
    const char* digits;
    long exponent10;
    unsigned width;
    const char* mbf;
  };
  const Case cases[] = {
      {"123456", -2, 4, "eb511a8b"},   {"1123", 7, 4, "0e5727a2"},
      {"1123", -13, 4, "4af3765f"},    {"1123", 27, 8, "2cfa103fbdc962e4"},
      {"1123", -33, 8, "1eef6a509837361d"}, {"0", 99999, 4, "00000000"},
      {"1", -200, 8, "0000000000000000"},   {"0000123", 0, 4, "00007687"},
  };
  for (const Case& c : cases) {
    uint8_t out[8];
    ASSERT_EQ(decimal_to_mbf(c.digits, strlen(c.digits), c.exponent10, c.width, out), 0) << c.digits;
    EXPECT_EQ(hex(Bytes(out, out + c.width)), hex(from_hex(c.mbf))) << c.digits << "E" << c.exponent10;
  }
  uint8_t out[8];
  EXPECT_EQ(decimal_to_mbf("18", 2, 37, 4, out), 1);
  EXPECT_EQ(decimal_to_mbf("1", 1, 39, 8, out), 1);
  EXPECT_EQ(decimal_to_mbf("1", 1, 100000, 4, out), 1);
}

// ---------------------------------------------------------------------------------------
// Bodies

TEST(Tokenize, BodyRules) {
  struct Case {
    const char* text;
    Bytes body;
  };
  const Case cases[] = {
      {"PRINT A", {0x91, 0x20, 'A'}},
      {"GOTO 100", {0x89, 0x20, 0x0E, 100, 0}},
      {"ON N GOSUB 10,300", {0x95, 0x20, 'N', 0x20, 0x8D, 0x20, 0x0E, 10, 0, ',', 0x0E, 0x2C, 0x01}},
      {"IF A THEN 100 ELSE 200",
       {0x8B, 0x20, 'A', 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00, 0x20, 0x3A, 0x9F, 0x20, 0x0E, 0xC8, 0x00}},
      {"IF A THEN PRINT 5", {0x8B, 0x20, 'A', 0x20, 0xDD, 0x20, 0x91, 0x20, 0x16}},
      {"RESTORE 800:RETURN 20", {0x8C, 0x20, 0x0E, 0x20, 0x03, ':', 0x8E, 0x20, 0x0E, 20, 0}},
      {"ON ERROR GOTO 0", {0x95, 0x20, 0xA5, 0x20, 0x89, 0x20, 0x0E, 0, 0}},
      {"RESUME 65529", {0xA6, 0x20, 0x0E, 0xF9, 0xFF}},
      {"DELETE 10-20", {0xA7, 0x20, 0x0E, 10, 0, 0xF4, 0x0E, 20, 0}},
      {"IF ERL=100 THEN 5", {0x8B, 0x20, 0xE4, 0xF1, 0x0E, 100, 0, 0x20, 0xDD, 0x20, 0x0E, 5, 0}},
      {"IF 100=ERL", {0x8B, 0x20, 0x0F, 100, 0xF1, 0xE4}},
      {"GOTO 10:A=10", {0x89, 0x20, 0x0E, 10, 0, ':', 'A', 0xF1, 0x0F, 10}},
      {"A=0:B=9", {'A', 0xF1, 0x11, ':', 'B', 0xF1, 0x1A}},
      {"A=10+255", {'A', 0xF1, 0x0F, 10, 0xF3, 0x0F, 0xFF}},
      {"POKE &HC000,&HFF", {0x98, 0x20, 0x0C, 0x00, 0xC0, ',', 0x0C, 0xFF, 0x00}},
      {"Y=-1.5", {'Y', 0xF1, 0xF4, 0x1D, 0x00, 0x00, 0x40, 0x81}},
      {"CLS 'x PRINT", {0xCE, 0x20, 0x3A, 0x8F, 0xE9, 'x', ' ', 'P', 'R', 'I', 'N', 'T'}},
      {"REM GOTO 10:print", cat({{0x8F}, Bytes({' ', 'G', 'O', 'T', 'O', ' ', '1', '0', ':', 'p', 'r', 'i', 'n', 't'})})},
      {"DATA 1,\"A:B\",c:PRINT", {0x84, ' ', '1', ',', '"', 'A', ':', 'B', '"', ',', 'c', ':', 0x91}},
      {"DATA \xB6\xC5", {0x84, ' ', 0xB6, 0xC5}},
      {"WHILE A<2", {0xAF, 0xF3, 0x20, 'A', 0xF2, 0x13}},
      {"PRINT#1,\"\xB1\"", {0x91, '#', 0x12, ',', '"', 0xB1, '"'}},
      {"PRINT\"GOTO 1", {0x91, '"', 'G', 'O', 'T', 'O', ' ', '1'}},
      {"A1=B2.5", {'A', '1', 0xF1, 'B', '2', '.', '5'}},
      {"A$=LEFT$(B$,2)+CHR$(65)",
       {'A', '$', 0xF1, 0xFF, 0x81, '(', 'B', '$', ',', 0x13, ')', 0xF3, 0xFF, 0x96, '(', 0x0F, 65, ')'}},
      {"A=B\\3 MOD 2^2", {'A', 0xF1, 'B', 0xFE, 0x14, 0x20, 0xFD, 0x20, 0x13, 0xF7, 0x13}},
      {"PRINT TAB(2);SPC(3)", {0x91, 0x20, 0xDE, 0x13, ')', ';', 0xE2, 0x14, ')'}},
      {"IF A<=B THEN OUT 1,A", {0x8B, 0x20, 'A', 0xF2, 0xF1, 'B', 0x20, 0xDD, 0x20, 0x9A, 0x20, 0x12, ',', 'A'}},
      {"print x", {0x91, 0x20, 'X'}},
      {"FOR I=1TO 9", {0x82, ' ', 'I', 0xF1, 0x12, 0xDC, ' ', 0x1A}},
      {"?A", {0x91, 'A'}},
      {"?", {0x91}},
      {"PRINT ", {0x91}},           // the space the lister writes at the end
      {"PRINT :END", {0x91, ' ', ':', 0x81}},  // a space before a colon is as typed
      {"PRINT  :END", {0x91, ' ', ' ', ':', 0x81}},
      {"PRINT 'x", {0x91, ' ', 0x3A, 0x8F, 0xE9, 'x'}},
      {"IF A THEN PRINT ELSE 9", {0x8B, ' ', 'A', ' ', 0xDD, ' ', 0x91, ' ', 0x3A, 0x9F, ' ', 0x0E, 9, 0}},
      {"INPUT#1,A:INPUT A", {0x85, '#', 0x12, ',', 'A', ':', 0x85, ' ', 'A'}},
      {"A=INP(1)+INSTR(A$,\"x\")", {'A', 0xF1, 0xFF, 0x90, '(', 0x12, ')', 0xF3, 0xE8, '(', 'A', '$', ',', '"', 'x', '"', ')'}},
      {"KEY OFF:DEFINT I-N", {0xFF, 0xDB, ' ', 0xEE, ':', 0xAB, ' ', 'I', 0xF4, 'N'}},
      {"LIST .", {0x93, ' ', '.'}},
      {"A=.:B=&", {'A', 0xF1, '.', ':', 'B', 0xF1, '&'}},
      {"A=1ELSE", {'A', 0xF1, 0x12, 0x3A, 0x9F}},
      {"A%=5%", {'A', '%', 0xF1, 0x16}},
      {"SCORE=1", {'S', 'C', 'O', 'R', 'E', 0xF1, 0x12}},  // no keyword inside a name
      {"GOTO 10,20 30", {0x89, ' ', 0x0E, 10, 0, ',', 0x0E, 20, 0, ' ', 0x0E, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(body_of(c.text), hex(c.body));
  }
}

// How each dialect crunches typed text: lines saved by the machines themselves (real),
// and the rules of the Microsoft BASIC each descends from. N88-BASIC takes a keyword only
// before a character that is no letter, digit or point and stores other words whole as
// names (BASIC-80 5.x); N-BASIC finds keywords wherever they match.
struct CrunchVector {
  const char* text;
  const char* body;  // hex
  bool real;         // bytes saved by the machine
};

void expect_crunch(const CrunchVector* v, size_t n, uint8_t os_type) {
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(std::string(v[i].real ? "real: " : "rule: ") + v[i].text);
    EXPECT_EQ(body_of(v[i].text, os_type), hex(from_hex(v[i].body)));
  }
}

TEST(Tokenize, N88CrunchesAsBasic80FiveDoes) {
  const CrunchVector cases[] = {
      {"OPEN\"CK.DAT\" FOR OUTPUT AS #1", "BB 22 43 4B 2E 44 41 54 22 20 82 20 4F 55 54 50 55 54 20 41 53 20 23 12", true},
      {"OPEN\"TMP\"FOR INPUT AS #1", "BB 22 54 4D 50 22 82 20 85 20 41 53 20 23 12", true},
      {"WIDTH 80:SCREEN,,0:CLS", "9E 20 0F 50 3A D3 2C 2C 11 3A CE", true},
      {"FOR J=11 TO 1 STEP -1", "82 20 4A F1 0F 0B 20 DC 20 12 20 DF 20 F4 12", true},
      {"XP$=INPUT$(143,1) ' Padding", "58 50 24 F1 85 24 28 0F 8F 2C 12 29 20 3A 8F E9 20 50 61 64 64 69 6E 67", true},
      {"IF KP$<>V1$ THEN PRINT\"X\"", "8B 20 4B 50 24 F2 F0 56 31 24 20 DD 20 91 22 58 22", true},
      {"+256-11+(I MOD 11))MOD 256)XOR 128)",
       "F3 1C 00 01 F4 0F 0B F3 28 49 20 FD 20 0F 0B 29 29 FD 20 1C 00 01 29 FA 20 0F 80 29", true},
      {"PRINT #1,CK$;", "91 20 23 12 2C 43 4B 24 3B", true},
      {"*KPRINT2", "F5 4B 50 52 49 4E 54 32", true},
      {"     GOSUB *SJIS.JIS", "20 20 20 20 20 8D 20 F5 53 4A 49 53 2E 4A 49 53", true},
      {"LMAX=LEN(A$)", "4C 4D 41 58 F1 FF 92 28 41 24 29", true},
      {"IF A$=\"\" THEN RETURN", "8B 20 41 24 F1 22 22 20 DD 20 8E", true},
      {" CLEAR ,&HE5FF ' check", "20 92 20 2C 0C FF E5 20 3A 8F E9 20 63 68 65 63 6B", true},
      {"FOR I=0 TO 20 STEP .5", "82 20 49 F1 11 20 DC 20 0F 14 20 DF 20 1D 00 00 00 80", false},  // a quoted dump
      {"FORI=1TO10", "46 4F 52 49 F1 12 54 4F 31 30", false},
      {"FOR I=1TO 10", "82 20 49 F1 12 DC 20 0F 0A", false},
      {"SCORE=1", "53 43 4F 52 45 F1 12", false},
      {"TOTAL=1", "54 4F 54 41 4C F1 12", false},
      {"PRINTA", "50 52 49 4E 54 41", false},
      {"INPUTA", "49 4E 50 55 54 41", false},
      {"NEXTI", "4E 45 58 54 49", false},
      {"GOTO100", "47 4F 54 4F 31 30 30", false},
      {"CLS3", "43 4C 53 33", false},
      {"DEFFNA(X)=X", "44 45 46 46 4E 41 28 58 29 F1 58", false},
      {"FNA(X)", "E1 41 28 58 29", false},
      {"PRINT TAB(2)", "91 20 DE 13 29", false},
      {"OPEN \"A\" FOR APPEND AS #1", "BB 20 22 41 22 20 82 20 41 50 50 45 4E 44 20 41 53 20 23 12", false},
      {"REMARK", "52 45 4D 41 52 4B", false},
      {"PRINT.5", "50 52 49 4E 54 2E 35", false},
      {"?A", "91 41", false},
      {"IF A THEN 100 ELSE 200", "8B 20 41 20 DD 20 0E 64 00 20 3A 9F 20 0E C8 00", false},
      {"WHILE A<2", "AF F3 20 41 F2 13", false},
      {"LIST 100-200", "93 20 0E 64 00 F4 0E C8 00", false},
      {"PRINT ERL+1", "91 20 E4 F3 0E 01 00", false},
      {"print score", "91 20 53 43 4F 52 45", false},
  };
  expect_crunch(cases, std::size(cases), OS_N88);
}

TEST(Tokenize, NBasicFindsKeywordsWhereverTheyMatch) {
  const CrunchVector cases[] = {
      {"A%=1234+&H1234+&O1234", "41 25 F1 1C D2 04 F3 0C 34 12 F3 0B 9C 02", true},
      {"C#=1234.125#", "43 23 F1 1F 00 00 00 00 00 44 1A 8B", true},
      {"GOTO 80", "89 20 0E 50 00", true},
      {"E!=-1.123E+10:PRINT E!", "45 21 F1 F4 1D 0E 57 27 A2 3A 91 20 45 21", true},
      {" IF I<>IC THEN GOTO 250", "20 8B 20 49 F2 F0 49 43 20 D8 20 89 20 0E FA 00", true},
      {" 'FOR T=1 TO 25:NEXT T", "20 3A 8F E4 46 4F 52 20 54 3D 31 20 54 4F 20 32 35 3A 4E 45 58 54 20 54", true},
      {" O0=I MOD &H100:O1=I / &H100", "20 4F 30 F1 49 20 FD 20 0C 00 01 3A 4F 31 F1 49 20 F6 20 0C 00 01", true},
      {"IF L0<=0 THEN 230", "8B 20 4C 30 F2 F1 11 20 D8 20 0E E6 00", true},
      {"DATA &H40,&H20", "84 20 26 48 34 30 2C 26 48 32 30", true},
      {"DIM D0(8):FOR I=1 TO 8:READ D0(I):NEXT I",
       "86 20 44 30 28 19 29 3A 82 20 49 F1 12 20 D7 20 19 3A 87 20 44 30 28 49 29 3A 83 20 49", true},
      {"T0$=RIGHT$(TIME$,2):T0=VAL(T0$)", "54 30 24 F1 FF 82 28 EA 2C 13 29 3A 54 30 F1 FF 94 28 54 30 24 29", true},
      {"FORI=1TO10", "82 49 F1 12 D7 0F 0A", false},
      {"SCORE=1", "53 43 F9 45 F1 12", false},
      {"GO TO 100", "89 20 0E 64 00", false},
      {"IF A THEN 100 ELSE 200", "8B 20 41 20 D8 20 0E 64 00 20 3A A1 20 0E C8 00", false},
      {"LIST 100-200", "93 20 0E 64 00 F4 0E C8 00", false},
  };
  expect_crunch(cases, std::size(cases), OS_MICRO);
}

// The number reader and what a digit is after a name, alike in both dialects.
TEST(Tokenize, NumbersAsTheMachinesReaderTakesThemInBothDialects) {
  const CrunchVector cases[] = {
      {"X=5%", "58 F1 16", false},                    // the suffix sets the type, not stored
      {"X=5#", "58 F1 1F 00 00 00 00 00 00 20 83", false},
      {"A=1 2", "41 F1 0F 0C", false},                // spaces inside a number are skipped
      {"A=1 . 5 :B", "41 F1 1D 00 00 40 81 20 3A 42", false},  // and those after it stay
      {"A=1 E 3", "41 F1 1D 00 00 7A 8A", false},
      {"A=2 %", "41 F1 13", false},
      {"PRINT A 1", "91 20 41 20 31", false},         // after a name, past a space: as typed
      {"PRINT A$ 1", "91 20 41 24 20 12", false},     // after a '$': a constant again
      {"PRINT :", "91 20 3A", false},                 // spaces are stored as typed
      {"PRINT ", "91", false},                        // but the lister's own at the end
      {"PRINT  ", "91 20 20", false},
      {"? ", "91 20", false},
      {"GOTO 10,20 30", "89 20 0E 0A 00 2C 0E 14 00 20 0E 1E 00", false},
      {"ON A GOTO 10 ,(20)", "95 20 41 20 89 20 0E 0A 00 20 2C 28 0E 14 00 29", false},
      {"GOTO 10:A=10", "89 20 0E 0A 00 3A 41 F1 0F 0A", false},
  };
  for (uint8_t os_type : {OS_N88, OS_MICRO}) {
    SCOPED_TRACE(os_type == OS_MICRO ? "N-BASIC" : "N88-BASIC");
    expect_crunch(cases, std::size(cases), os_type);
  }
}

// N-BASIC's own codes where its table is not N88's.
TEST(Tokenize, MicroBodiesUseTheNBasicTable) {
  struct Case {
    const char* text;
    Bytes body;
  };
  const Case cases[] = {
      {"IF A THEN 10 ELSE 20", {0x8B, ' ', 'A', ' ', 0xD8, ' ', 0x0E, 10, 0, ' ', 0x3A, 0xA1, ' ', 0x0E, 20, 0}},
      {"PRINT 'x", {0x91, ' ', 0x3A, 0x8F, 0xE4, 'x'}},
      {"WIDTH 40,20:LOCATE 0,1", {0xA0, ' ', 0x0F, 40, ',', 0x0F, 20, ':', 0xD5, ' ', 0x11, ',', 0x12}},
      {"FILES 1:KILL \"A\":MOUNT 2:REMOVE 1", {0xCD, ' ', 0x12, ':', 0xCF, ' ', '"', 'A', '"', ':', 0xC4, ' ', 0x13, ':', 0xC3, ' ', 0x12}},
      {"CSAVE \"X\":SRQ", {0x9A, ' ', '"', 'X', '"', ':', 0xED}},
      {"WHILE", {'W', 'H', 'I', 'L', 'E'}},  // no WHILE in N-BASIC
      {"GO TO 100:GOTO 5", {0x89, ' ', 0x0E, 100, 0, ':', 0x89, ' ', 0x0E, 5, 0}},
      {"RESUME 10:IF ERL=10", {0xA7, ' ', 0x0E, 10, 0, ':', 0x8B, ' ', 0xDF, 0xF1, 0x0E, 10, 0}},
      {"A=&O17+1.5#", {'A', 0xF1, 0x0B, 0x0F, 0x00, 0xF3, 0x1F, 0, 0, 0, 0, 0, 0, 0x40, 0x81}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(body_of(c.text, OS_MICRO), hex(c.body));
  }
}

TEST(Tokenize, RefusedTextsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"10 A=B[1]\n", "line 1: '[' cannot stand outside a string or a comment"},
      {"10 END\n20 \tPRINT\n", "line 2: byte 0x09 cannot stand outside a string or a comment"},
      {"10 \xB6=1\n", "line 1: byte 0xB6 cannot stand outside a string or a comment"},
      {"10 A=~1\n", "line 1: '~' cannot stand outside a string or a comment"},
      {"10 A=&H\n", "line 1: &H without digits"},
      {"10 A=&O\n", "line 1: &O without digits"},
      {"10 A=&H10000\n", "line 1: the constant &H10000 is above &HFFFF"},
      {"10 A=&O200000\n", "line 1: the constant &O200000 is above &HFFFF"},
      {"10 A=1E39\n", "line 1: the number 1E39 is too large for single precision"},
      {"10 A=1D39\n", "line 1: the number 1D39 is too large for double precision"},
      {"10 A=40000%\n", "line 1: the number 40000% is too large for an integer"},
      {"10 A=1.5%\n", "line 1: the number 1.5% is no integer"},
      {"10 GOTO 65530\n", "line 1: line number 65530 is out of range (0 to 65529)"},
      {"65530 END\n", "line 1: line number 65530 is out of range (0 to 65529)"},
      {"20 END\n10 END\n", "line 2: line numbers must rise: 10 after 20"},
      {"10 END\n10 END\n", "line 2: line numbers must rise: 10 after 10"},
      {" PRINT\n10 END\n", "line 1: a program line starts with its number"},
      {"10 END\n\n30 A=\"\0\"\n", "line 3: a NUL byte"},
  };
  for (const Case& c : cases) {
    const std::string text(c.text, strlen(c.text) + (strstr(c.text, "A=\"") ? 3 : 0));
    Result r = tokenize(text);
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_STREQ(r.err.message, c.message) << c.text;
  }
  // A body longer than the machine's line buffer: A $ = " and " are 5 bytes.
  Result r = tokenize("10 A$=\"" + std::string(kTokenizedBodyMax - 5, 'x') + "\"\n20 END\n");
  EXPECT_EQ(r.status, 0);
  r = tokenize("10 A$=\"" + std::string(kTokenizedBodyMax - 4, 'x') + "\"\n20 END\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_STREQ(r.err.message, "line 1: line 10 is too long: more than 255 bytes tokenized");
}

// ---------------------------------------------------------------------------------------
// Program files

TEST(Tokenize, ProgramFilesOfBothDialects) {
  const std::string text = "10 END\n20 PRINT A\n  :END\n\n";
  // Line 10 at offset 0 (6 bytes), line 20 at 6 (13 bytes), the end mark at 19.
  const Bytes body = {0x14, 0x00, 0x91, 0x20, 'A', 0x0A, 0x20, 0x20, ':', 0x81, 0x00};
  struct Case {
    uint8_t os_type;
    Bytes want;
  };
  const Case cases[] = {
      {OS_N88, cat({{0x07, 0x00, 10, 0, 0x81, 0, 0x14, 0x00}, body, {0x00, 0x00}})},
      {OS_MICRO, cat({{0x27, 0x80, 10, 0, 0x81, 0, 0x34, 0x80}, body, {0x00, 0x00}})},
  };
  for (const Case& c : cases) {
    Result r = tokenize(text, c.os_type);
    ASSERT_EQ(r.status, 0) << r.err.message;
    EXPECT_EQ(hex(r.bytes), hex(c.want));
    EXPECT_EQ(r.writes, 3u);  // one per program line and one for the end mark
  }
  // CRLF, a missing last line end, the 0x1A end mark and blank lines change nothing.
  const Bytes lf = tokenize("10 A=1\n20 END\n").bytes;
  for (const char* t : {"10 A=1\r\n20 END\r\n", "10 A=1\n20 END", "10 A=1\r\n\r\n  \r\n20 END\r\n\x1A",
                        "10 A=1\n20 END\n\x1A" "30 X\n"})
    EXPECT_EQ(hex(tokenize(t).bytes), hex(lf)) << t;
  // No program line at all: just the end mark.
  EXPECT_EQ(hex(tokenize("").bytes), "00 00 ");
  EXPECT_EQ(hex(tokenize("\x1A").bytes), "00 00 ");
  {  // no text at all, as an empty file of an index gives it: no pointer to its bytes
    Recorder r;
    TokenizeError err{};
    EXPECT_EQ(tokenize_program(nullptr, 0, OS_N88, r.out, err), 0);
    EXPECT_EQ(hex(Bytes(r.all.begin(), r.all.end())), "00 00 ");
  }
  // "10" alone is a line with an empty body; no space after the number is fine.
  EXPECT_EQ(hex(tokenize("10\n20END\n").bytes), hex({0x06, 0x00, 10, 0, 0x00, 0x0C, 0x00, 20, 0, 0x81, 0x00, 0, 0}));
}

// Strings, REM and DATA run on over a continuation line as the lister shows them.
TEST(Tokenize, ContinuationLinesKeepTheStatementTheyAreIn) {
  struct Case {
    const char* text;
    Bytes body;
  };
  const Case cases[] = {
      {"10 PRINT \"AB\n CD\"", {0x91, ' ', '"', 'A', 'B', 0x0A, ' ', 'C', 'D', '"'}},
      {"10 REM AB\n GOTO 5", {0x8F, ' ', 'A', 'B', 0x0A, ' ', 'G', 'O', 'T', 'O', ' ', '5'}},
      {"10 DATA 1\n 2:END", {0x84, ' ', '1', 0x0A, ' ', '2', ':', 0x81}},
      {"10 GOTO\n 5", {0x89, 0x0A, ' ', 0x16}},  // a new text line ends the line-number list
      {"10 PRINT \n A", {0x91, 0x0A, ' ', 'A'}},
  };
  for (const Case& c : cases) {
    Result r = tokenize(c.text);
    ASSERT_EQ(r.status, 0) << r.err.message;
    EXPECT_EQ(hex(Bytes(r.bytes.begin() + 4, r.bytes.end() - 3)), hex(c.body)) << c.text;
  }
}

TEST(Tokenize, AFailedWriteIsAFailure) {
  Output out{[](void*, const uint8_t*, size_t) { return false; }, nullptr, false};
  TokenizeError err;
  const char text[] = "10 END\n";
  EXPECT_EQ(tokenize_program(text, sizeof text - 1, OS_N88, out, err), 1);
  EXPECT_STREQ(err.message, "the tokenized program could not be written");
}

// Lines the tokenizer writes list again as they were written: the listing of the
// tokens is the text, and the tokens of the listing are the tokens.
TEST(Tokenize, ListingThenTokenizingGivesTheSameBytes) {
  const char* const programs[] = {
      "10 PRINT \"HI\":GOTO 10\r\n20 IF A THEN 10 ELSE 20\r\n",
      "10 ON ERROR GOTO 100:A$=MID$(B$,2,3)+CHR$(&H41)\r\n20 WHILE I<10:I=I+1:WEND\r\n"
      "30 'comment ? GOTO\r\n40 DATA 1,2,\"A:B\"\r\n100 RESUME 20\r\n",
      "10 FOR I=0 TO 255 STEP 2:POKE &HC000+I,I:NEXT\r\n20 PRINT#1,A;B;\r\n  PRINT TAB(3)\r\n",
  };
  for (const char* text : programs) {
    Result r = tokenize(text);
    ASSERT_EQ(r.status, 0) << r.err.message;
    Recorder listed = run_lister(r.bytes);
    EXPECT_EQ(listed.all, text);
    EXPECT_EQ(hex(tokenize(listed.all).bytes), hex(r.bytes));
  }
  // A 0x0A outside a string lists as CR LF: in CR LF text a line after it that begins
  // with no space has no number and is refused, as the machine's LOAD refuses it; the LF
  // form (--utf8) gives it back.
  Result r = tokenize("10 PRINT A\n:END\n20 END\n");
  ASSERT_EQ(r.status, 0) << r.err.message;
  const std::string listed = run_lister(r.bytes).all;
  ASSERT_EQ(listed, "10 PRINT A\r\n:END\r\n20 END\r\n");
  Result crlf = tokenize(listed);
  EXPECT_EQ(crlf.status, 1);
  EXPECT_STREQ(crlf.err.message,
               "line 2: the line does not begin with a line number (the machine says Direct statement in file)");
  EXPECT_EQ(hex(tokenize(lf_ends(listed)).bytes), hex(r.bytes));
}

// Line ends: in a text whose lines end in CR LF (as the machine saves it) a bare LF is the
// 0x0A inside a program line, and a line without its number is refused, naming it; in a
// text of LF ends such a line continues the one above.
TEST(Tokenize, CrLfTextsEndLinesAtCrLfOnly) {
  struct Case {
    const char* text;
    const char* want;  // the program's bytes in hex, or the message
  };
  const Case cases[] = {
      // The stray line of a real loader listing: refused, not joined to line 20's DATA.
      {"10 A=1\r\n20 DATA 1,2/\r\n-\r\n",
       "line 3: the line does not begin with a line number (the machine says Direct statement in file)"},
      {"10 A=1\r\n20 DATA 1,2/\r\n-", "line 3: the line does not begin with a line number (the machine says Direct statement in file)"},
      {"10 A=1\r\nPRINT\r\n", "line 2: the line does not begin with a line number (the machine says Direct statement in file)"},
      // An indented line continues the one above, as the lister writes a line break.
      {"10 A=1:\r\n B=2\r\n", "0F 00 0A 00 41 F1 12 3A 0A 20 42 F1 13 00 00 00 "},
      // A bare LF inside a line, whatever follows it (a digit too), is a 0x0A of the line.
      {"10 DATA 1\n2\r\n20 END\r\n", "0B 00 0A 00 84 20 31 0A 32 00 11 00 14 00 81 00 00 00 "},
      {"10 PRINT \"A\nB\"\r\n", "0D 00 0A 00 91 20 22 41 0A 42 22 00 00 00 "},
      // LF ends: the line without a number continues the one above.
      {"10 DATA 1,2/\n-\n", "0E 00 0A 00 84 20 31 2C 32 2F 0A 2D 00 00 00 "},
      // Blank lines and the end mark as before.
      {"10 END\r\n\r\n\x1A-\r\n", "07 00 0A 00 81 00 00 00 "},
  };
  for (const Case& c : cases) {
    Result r = tokenize(c.text);
    EXPECT_EQ(r.status == 0 ? hex(r.bytes) : std::string(r.err.message), c.want) << c.text;
  }
}

}  // namespace

namespace {

// A random program text of statements with every kind of token and constant the lister
// writes: numbers in the forms LIST writes and in others (lower case exponents, points
// without decimals), strings, comments, DATA and continuation lines. Singles have at most
// the 6 digits LIST writes and exponents below 10; doubles are values the machine holds
// exactly. The machine's rounding steps, one per decimal place in reading a constant and
// again in listing it, can put noise into the last digit LIST writes (87192.488# is listed
// as 87192.48800000001#, 8.7E-29 as 8.70001E-29), and such a constant, listed and read
// again, becomes a neighbour, on the machine as here.
struct ProgramMaker {
  std::mt19937 rng;
  bool micro;
  explicit ProgramMaker(unsigned seed, bool micro_) : rng(seed), micro(micro_) {}

  unsigned below(unsigned n) { return static_cast<unsigned>(rng() % n); }
  std::string digits(unsigned n, bool leading_nonzero) {
    std::string s;
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>('0' + (i == 0 && leading_nonzero ? 1 + below(9) : below(10)));
    return s;
  }
  std::string number() {
    switch (below(9)) {
      case 0: return std::to_string(below(10));
      case 1: return std::to_string(below(40000));
      case 2:
      case 3: {
        char buf[16];
        snprintf(buf, sizeof buf, below(2) ? "&H%X" : "&O%o", below(0x10000));
        return buf;
      }
      case 4: {  // a single in fixed notation, at most 6 digits
        const unsigned n = 1 + below(6), point = below(n + 1);
        std::string d = digits(n, true);
        return d.substr(0, point) + "." + d.substr(point);
      }
      case 5: {  // a single with an exponent
        std::string d = digits(1 + below(6), true);
        return d.substr(0, 1) + "." + d.substr(1) + (below(2) ? "E" : "e") + (below(2) ? "-" : "+") +
               std::to_string(below(10));
      }
      case 6: return digits(1 + below(6), true) + "!";
      case 7: {  // a double the machine holds exactly: a whole number or a few binary places
        static const char* const kPlaces[] = {"", ".5", ".25", ".75", ".125", ".0625"};
        return digits(1 + below(10), true) + kPlaces[below(6)] + "#";
      }
      default: {
        std::string d = digits(1 + below(4), true);
        return d.substr(0, 1) + "." + d.substr(1) + "D+" + std::to_string(d.size() + below(10));
      }
    }
  }
  std::string statement() {
    // Words typed against keywords, as the machine's cruncher stores them: names whole
    // in N88-BASIC (OUTPUT, SCORE, TOTAL), keywords inside them in N-BASIC.
    static const char* const kN88[] = {"GOSUB 100", "RETURN", "WHILE A<3", "WEND", "CLS 3",
                                       "RANDOMIZE 1", "LINE (0,0)-(10,10),1",
                                       "OPEN \"F\" FOR OUTPUT AS #1", "SCORE=TOTAL+1",
                                       "LIST 10-20", "X%=5%:PRINT A 1;B", "FORI=1TO 9",
                                       "GOSUB *LABEL2", "IF ERL=10 THEN RESUME 20"};
    static const char* const kMicro[] = {"GOSUB 100", "RETURN", "CSAVE \"X\"", "SRQ",
                                         "MOUNT 1", "KILL \"F\"", "PRINT SPC(2)",
                                         "FORI=1TO10:NEXT", "SCORE=TOTAL+1", "LIST 10-20",
                                         "X%=5%:PRINT A 1;B", "GO TO 10", "A=1 2",
                                         "IF ERL=10 THEN RESUME 20"};
    switch (below(10)) {
      case 0: return "A=" + number() + "+" + number();
      case 1: return "PRINT " + number() + ";\"x\xB1\xE8\";B$";
      case 2: return "IF A>" + number() + " THEN " + std::to_string(below(1000)) + " ELSE PRINT A";
      case 3: return "ON A GOTO 10," + std::to_string(below(65530)) + ",30";
      case 4: return "X=SIN(" + number() + ")*INT(RND(1)*" + number() + ")";
      case 5: return "POKE &HC000," + number();
      case 6: return "A$=MID$(\"ABC\"," + number() + ",2)+CHR$(65)";
      case 7: return "DEF FNA(X)=X*" + number();
      case 8: return "Z#=-" + number();
      default: return micro ? kMicro[below(14)] : kN88[below(14)];
    }
  }
  std::string program() {
    std::string text;
    unsigned line_number = below(10);
    const unsigned lines = 1 + below(30);
    for (unsigned i = 0; i < lines; ++i) {
      text += std::to_string(line_number) + " " + statement();
      for (unsigned k = below(3); k > 0; --k) text += ":" + statement();
      switch (below(6)) {
        case 0: text += ":REM \xB6\xC5 " + number(); break;
        case 1: text += "' " + statement(); break;
        case 2: text += ":DATA 1,\"A:B\"," + number(); break;
        case 3: text += ":\r\n  " + statement(); break;
        default: break;
      }
      text += "\r\n";
      line_number += 1 + below(100);
    }
    return text;
  }
};

}  // namespace

TEST(Tokenize, GeneratedProgramsListAndTokenizeAgainToTheSameBytes) {
  for (uint8_t os_type : {OS_N88, OS_MICRO}) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
      ProgramMaker maker(seed, os_type == OS_MICRO);
      const std::string text = maker.program();
      Result first = tokenize(text, os_type);
      ASSERT_EQ(first.status, 0) << first.err.message << "\n" << text;
      const std::string listed = run_lister(first.bytes, os_type).all;
      EXPECT_EQ(listed.find("Unknown"), std::string::npos) << listed;
      Result again = tokenize(listed, os_type);
      ASSERT_EQ(again.status, 0) << again.err.message << "\n" << listed;
      ASSERT_EQ(hex(again.bytes), hex(first.bytes)) << "seed " << seed << "\n" << text << "\n" << listed;
    }
  }
}
