// The N-BASIC token tables (PC-8001, Micro Disk Basic programs) against the keyword list
// of the N-BASIC ROM, and the per-dialect table sets.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "render/render.h"
#include "tests/render_test_util.h"

namespace {

// Checks N-BASIC listing at two levels. The two keyword lists below are walked against the token
// tables code by code, so a wrong, missing or extra entry shows up by its hex value. After that,
// the set picked for each dialect is checked for its tables and special codes, and whole program
// lines go through the lister, where the codes act in context. The table tests share expect_table,
// and the listing tests build a program image in memory and compare the text written.
struct Keyword {
  unsigned code;
  const char* text;
};

// Every keyword code of N-BASIC as the ROM's LIST writes it.
const Keyword kNbasicKeywords[] = {
    {0x81, "END"}, {0x82, "FOR"}, {0x83, "NEXT"}, {0x84, "DATA"}, {0x85, "INPUT"},
    {0x86, "DIM"}, {0x87, "READ"}, {0x88, "LET"}, {0x89, "GOTO"}, {0x8A, "RUN"},
    {0x8B, "IF"}, {0x8C, "RESTORE"}, {0x8D, "GOSUB"}, {0x8E, "RETURN"}, {0x8F, "REM"},
    {0x90, "STOP"}, {0x91, "PRINT"}, {0x92, "CLEAR"}, {0x93, "LIST"}, {0x94, "NEW"},
    {0x95, "ON"}, {0x96, "WAIT"}, {0x97, "DEF"}, {0x98, "POKE"}, {0x99, "CONT"},
    {0x9A, "CSAVE"}, {0x9B, "CLOAD"}, {0x9C, "OUT"}, {0x9D, "LPRINT"}, {0x9E, "LLIST"},
    {0x9F, "CONSOLE"}, {0xA0, "WIDTH"}, {0xA1, "ELSE"}, {0xA2, "TRON"}, {0xA3, "TROFF"},
    {0xA4, "SWAP"}, {0xA5, "ERASE"}, {0xA6, "ERROR"}, {0xA7, "RESUME"}, {0xA8, "DELETE"},
    {0xA9, "AUTO"}, {0xAA, "RENUM"}, {0xAB, "DEFSTR"}, {0xAC, "DEFINT"}, {0xAD, "DEFSNG"},
    {0xAE, "DEFDBL"}, {0xAF, "LINE"}, {0xB0, "PRESET"}, {0xB1, "PSET"}, {0xB2, "BEEP"},
    {0xB3, "FORMAT"}, {0xB4, "KEY"}, {0xB5, "COLOR"}, {0xB6, "TERM"}, {0xB7, "MON"},
    {0xB8, "CMD"}, {0xB9, "MOTOR"}, {0xBA, "POLL"}, {0xBB, "RBYTE"}, {0xBC, "WBYTE"},
    {0xBD, "ISET"}, {0xBE, "IRESET"}, {0xBF, "TALK"}, {0xC0, "MAT"}, {0xC1, "LISTEN"},
    {0xC2, "DSKO$"}, {0xC3, "REMOVE"}, {0xC4, "MOUNT"}, {0xC5, "OPEN"}, {0xC6, "FIELD"},
    {0xC7, "GET"}, {0xC8, "PUT"}, {0xC9, "SET"}, {0xCA, "CLOSE"}, {0xCB, "LOAD"},
    {0xCC, "MERGE"}, {0xCD, "FILES"}, {0xCE, "NAME"}, {0xCF, "KILL"}, {0xD0, "LSET"},
    {0xD1, "RSET"}, {0xD2, "SAVE"}, {0xD3, "LFILES"}, {0xD4, "INIT"}, {0xD5, "LOCATE"},
    {0xD7, "TO"}, {0xD8, "THEN"}, {0xD9, "TAB("}, {0xDA, "STEP"}, {0xDB, "USR"},
    {0xDC, "FN"}, {0xDD, "SPC("}, {0xDE, "NOT"}, {0xDF, "ERL"}, {0xE0, "ERR"},
    {0xE1, "STRING$"}, {0xE2, "USING"}, {0xE3, "INSTR"}, {0xE4, "'"}, {0xE5, "VARPTR"},
    {0xE6, "CSRLIN"}, {0xE7, "ATTR$"}, {0xE8, "DSKI$"}, {0xE9, "INKEY$"}, {0xEA, "TIME$"},
    {0xEB, "DATE$"}, {0xED, "SRQ"}, {0xEE, "STATUS"}, {0xEF, "POINT"}, {0xF0, ">"},
    {0xF1, "="}, {0xF2, "<"}, {0xF3, "+"}, {0xF4, "-"}, {0xF5, "*"}, {0xF6, "/"},
    {0xF7, "^"}, {0xF8, "AND"}, {0xF9, "OR"}, {0xFA, "XOR"}, {0xFB, "EQV"}, {0xFC, "IMP"},
    {0xFD, "MOD"}, {0xFE, "\\"},
};

// The functions, 0xFF and the byte shown.
const Keyword kNbasicFunctions[] = {
    {0x81, "LEFT$"}, {0x82, "RIGHT$"}, {0x83, "MID$"}, {0x84, "SGN"}, {0x85, "INT"},
    {0x86, "ABS"}, {0x87, "SQR"}, {0x88, "RND"}, {0x89, "SIN"}, {0x8A, "LOG"},
    {0x8B, "EXP"}, {0x8C, "COS"}, {0x8D, "TAN"}, {0x8E, "ATN"}, {0x8F, "FRE"},
    {0x90, "INP"}, {0x91, "POS"}, {0x92, "LEN"}, {0x93, "STR$"}, {0x94, "VAL"},
    {0x95, "ASC"}, {0x96, "CHR$"}, {0x97, "PEEK"}, {0x98, "SPACE$"}, {0x99, "OCT$"},
    {0x9A, "HEX$"}, {0x9B, "LPOS"}, {0x9C, "PORT"}, {0x9D, "DEC"}, {0x9E, "BCD$"},
    {0x9F, "CINT"}, {0xA0, "CSNG"}, {0xA1, "CDBL"}, {0xA2, "FIX"}, {0xA3, "CVI"},
    {0xA4, "CVS"}, {0xA5, "CVD"}, {0xA6, "DSKF"}, {0xA7, "EOF"}, {0xA8, "LOC"},
    {0xA9, "LOF"}, {0xAA, "FPOS"}, {0xAB, "MKI$"}, {0xAC, "MKS$"}, {0xAD, "MKD$"},
    {0xEC, "IEEE"},
};

// Walks the table rather than the rows, so codes that have no row are tested too: in the keyword
// list 0x80, 0xD6 and 0xEC must be empty. Entries below 0x80 are not looked at here, so callers
// check those themselves.
void expect_table(const Token* table, const Keyword* rows, size_t n_rows) {
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const Keyword* row = nullptr;
    for (size_t i = 0; i < n_rows; ++i)
      if (rows[i].code == b) row = &rows[i];
    const Token& t = table[b];
    if (row == nullptr) {
      // 0xFF in the keyword table leads to the function codes and is no hole, so it is left to the
      // caller. In the function table 0xFF has no such role and must be empty.
      if (b != 0xFF || table != nbasic_token_table) {
        EXPECT_EQ(t.kind, TOKEN_NONE) << std::hex << b;
      }
      continue;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so later codes go
    // unchecked while the caller's own checks still run.
    ASSERT_EQ(t.kind, TOKEN_KEYWORD) << std::hex << b;
    EXPECT_EQ(std::string(t.text, t.len), row->text) << std::hex << b;
    // Equal lengths mean the text ends in a NUL right at len, which the set tests below rely on
    // when they build a string from text alone.
    EXPECT_EQ(strlen(t.text), t.len) << std::hex << b;  // NUL-padded field
  }
}

TEST(NbasicTokenTable, KeywordsAsTheRomListsThem) {
  expect_table(nbasic_token_table, kNbasicKeywords, std::size(kNbasicKeywords));
  EXPECT_EQ(nbasic_token_table[0xFF].kind, TOKEN_SPECIAL);
}

TEST(NbasicTokenTable, FunctionsAsTheRomListsThem) {
  expect_table(nbasic_function_table, kNbasicFunctions, std::size(kNbasicFunctions));
  // Covers the lower half that expect_table skips: a byte below 0x80 after 0xFF names no function.
  for (unsigned b = 0; b < 0x80; ++b) {
    EXPECT_EQ(nbasic_function_table[b].kind, TOKEN_NONE) << b;
  }
}

TEST(NbasicTokenTable, ControlCodesAndCharactersAsN88) {
  // The bound takes in 0x80, the last code before the keywords start. Kinds are compared here, not
  // texts.
  for (unsigned b = 0; b < 0x81; ++b) {
    EXPECT_EQ(nbasic_token_table[b].kind, token_table[b].kind) << b;
  }
}

TEST(TokenSets, EachDialectItsTablesAndCodes) {
  const TokenSet& n88 = tokens_for(OS_N88);
  // Compares addresses, so the set has to point at the shared table itself; a copy with equal
  // contents would fail.
  EXPECT_EQ(n88.tokens, token_table);
  EXPECT_EQ(n88.functions, function_table);
  EXPECT_EQ(n88.else_code, 0x9F);
  EXPECT_EQ(n88.apostrophe_code, 0xE9);
  EXPECT_EQ(n88.while_code, 0xAF);
  const TokenSet& micro = tokens_for(OS_MICRO);
  EXPECT_EQ(micro.tokens, nbasic_token_table);
  EXPECT_EQ(micro.functions, nbasic_function_table);
  EXPECT_EQ(micro.else_code, 0xA1);
  EXPECT_EQ(micro.apostrophe_code, 0xE4);
  // 0 stands for no such keyword. N88's code 0xAF is LINE in N-BASIC, so carrying it over would
  // treat LINE as WHILE.
  EXPECT_EQ(micro.while_code, 0);
  // Ties the code to the table: the entry at 0xA1 must really be ELSE, or the two could drift
  // apart.
  EXPECT_EQ(std::string(micro.tokens[micro.else_code].text), "ELSE");
  EXPECT_EQ(std::string(n88.tokens[kTokenRem].text), "REM");
  EXPECT_EQ(std::string(micro.tokens[kTokenRem].text), "REM");
  EXPECT_EQ(std::string(micro.tokens[kTokenData].text), "DATA");
  EXPECT_EQ(std::string(micro.tokens[kTokenPrint].text), "PRINT");
  // Any other dialect value lists as N88.
  EXPECT_EQ(tokens_for(0).tokens, token_table);
}

// Micro Disk Basic programs list with N-BASIC's codes and its own ELSE and apostrophe.
TEST(NbasicListing, BodyRulesWithTheDialectsCodes) {
  // Bodies are stored bytes after the line number. In the first, 0E 64 00 is the line number 100,
  // low byte first, so its 00 must not end the line, and the 3A before A1 prints no colon. In the
  // last, 0B 9C 02 is 0x029C, or 668, which is 1234 in octal, and the closing 8B belongs to the
  // single constant and is not IF.
  const struct {
    const char* what;
    Bytes body;
    std::string text;
  } cases[] = {
      {"ELSE is 3A A1", {0x8B, 0x20, 'A', 0x20, 0xD8, 0x20, 0x0E, 0x64, 0x00, 0x20, 0x3A, 0xA1, 0x20, 0x0E, 0xC8, 0x00},
       "IF A THEN 100 ELSE 200"},
      {"apostrophe is 3A 8F E4 and copies the rest", {'A', 0x3A, 0x8F, 0xE4, 0x20, 0x91, 0x3A, 0x22}, "A' \x91:\""},
      {"3A 8F E9 is REM and the rest", {0x3A, 0x8F, 0xE9, 0x41}, ":REM\xe9" "A"},
      {"3A 9F is a colon and CONSOLE", {0x3A, 0x9F, 0x41}, ":CONSOLEA"},
      {"no WHILE: AF is LINE and keeps its plus", {0xAF, 0xF3, 0x41}, "LINE+A"},
      {"keywords from 9A on", {0x9A, 0x3A, 0xBF, 0x3A, 0xC1, 0x3A, 0xED, 0x3A, 0xC2}, "CSAVE:TALK:LISTEN:SRQ:DSKO$"},
      {"ELSE and apostrophe codes alone", {0xA1, 0xE4}, "ELSE'"},
      {"holes", {0xD6, 0xEC, 0x80}, "(UnknownCode:d6)(UnknownCode:ec)(UnknownCode:80)"},
      {"functions", {0xFF, 0xEC, 0xFF, 0xAD, 0xFF, 0xAE}, "IEEEMKD$(UnknownFunction:ae)"},
      {"PRINT keeps its space", {0x91, 0x41}, "PRINT A"},
      {"DATA ends at a colon", {0x84, 0x20, 0x3A, 0x91}, "DATA :PRINT "},
      {"DATA then ELSE", {0x84, 0x31, 0x3A, 0xA1, 0x41}, "DATA1ELSEA"},
      {"REM copies the rest", {0x8F, 0x3A, 0xA1}, "REM:\xa1"},
      {"constants as in N88", {0x0B, 0x9C, 0x02, 0xF3, 0x1D, 0xEB, 0x51, 0x1A, 0x8B}, "&O1234+1234.56"},
  };
  for (const auto& c : cases) {
    Bytes data = basic_line(10, c.body);
    put16(data, 0);
    EXPECT_EQ(run_lister(data, OS_MICRO).all, "10 " + c.text + "\r\n") << c.what;
  }
  // The N88 program keeps N88's codes: 3A A1 is no ELSE there, nor 3A 8F E4 an apostrophe.
  Bytes data = basic_line(10, {0x3A, 0xA1, 0x3A, 0x8F, 0xE4});
  put16(data, 0);
  // The expected word is read from the N88 table, so this case tests how the bytes are grouped and
  // not how the keyword is spelled.
  const Token& a1 = token_table[0xA1];
  // Both colons are printed because neither pair is special in N88; after REM the E4 is copied as
  // a raw byte.
  EXPECT_EQ(run_lister(data, OS_N88).all,
            "10 :" + std::string(a1.text, a1.len) + ":REM\xe4\r\n");
}

// A Micro program ends at a stored 0x0000, the way every BASIC-80 program ends, as well
// as at 0x8020; the bytes after it are never listed.
TEST(NbasicListing, EndsAtEitherEndMark) {
  for (unsigned mark : {0x0000u, 0x8020u}) {
    Bytes data = basic_line(10, {0x81});
    put16(data, mark);
    append(data, basic_line(20, {0x41}));
    append(data, Bytes(40, 0x91));
    EXPECT_EQ(run_lister(data, OS_MICRO).all, "10 END\r\n") << mark;
  }
}

}  // namespace
