// Token tables, the LineBuffer's whole-or-nothing rule and the single-precision text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "render/render.h"
#include "tests/render_test_util.h"

namespace {

// Takes exactly t.len characters, so the text need not end in a NUL. Any entry that is not a
// keyword gives an empty string, so a wrong kind fails the comparison in the caller.
std::string keyword(unsigned b) {
  const Token& t = token_table[b];
  return t.kind == TOKEN_KEYWORD ? std::string(t.text, t.len) : std::string();
}

// Same lookup for the second table, whose codes follow a 0xFF byte in a program: LEFT$ is stored
// as 0xFF 0x81.
std::string function_name(unsigned b) {
  const Token& t = function_table[b];
  return t.kind == TOKEN_KEYWORD ? std::string(t.text, t.len) : std::string();
}

TEST(TokenTable, ClassesCoverEveryByteAsListed) {
  int count[4] = {0, 0, 0, 0};
  for (unsigned b = 0; b < 256; ++b) {
    // Must stop the test on failure, because the kind indexes count on the next line and a larger
    // value would write past its four elements.
    ASSERT_LE(token_table[b].kind, TOKEN_KEYWORD) << b;
    ++count[token_table[b].kind];
  }
  // The four totals add up to 256. Together with the ranges below they also pin bytes not listed
  // there: 0x01 to 0x09 are the nine TOKEN_NONE entries left over.
  EXPECT_EQ(count[TOKEN_NONE], 59);
  EXPECT_EQ(count[TOKEN_SPECIAL], 22);
  EXPECT_EQ(count[TOKEN_SELF], 55);
  EXPECT_EQ(count[TOKEN_KEYWORD], 120);

  for (unsigned b : {0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0xFFu}) EXPECT_EQ(token_table[b].kind, TOKEN_SPECIAL) << b;
  for (unsigned b = 0x11; b <= 0x1F; ++b) EXPECT_EQ(token_table[b].kind, TOKEN_SPECIAL) << b;
  for (unsigned b = 0x20; b <= 0x3B; ++b) EXPECT_EQ(token_table[b].kind, TOKEN_SELF) << b;
  for (unsigned b = 0x40; b <= 0x5A; ++b) EXPECT_EQ(token_table[b].kind, TOKEN_SELF) << b;
  // '<', '=', '>', '?', '[' to '`' and the lower-case letters have no rendering.
  for (unsigned b = 0x3C; b <= 0x3F; ++b) EXPECT_EQ(token_table[b].kind, TOKEN_NONE) << b;
  for (unsigned b = 0x5B; b <= 0x80; ++b) EXPECT_EQ(token_table[b].kind, TOKEN_NONE) << b;
  // Holes among the keywords.
  for (unsigned b : {0x80u, 0x9Fu, 0xB2u, 0xB3u, 0xB4u, 0xDAu, 0xE9u, 0x00u, 0x10u})
    EXPECT_EQ(token_table[b].kind, TOKEN_NONE) << b;
}

TEST(TokenTable, KeywordTextsAreShortUpperCaseAndPadded) {
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = token_table[b];
    if (t.kind != TOKEN_KEYWORD) {
      EXPECT_EQ(t.len, 0) << b;
      continue;
    }
    EXPECT_GE(b, 0x81u);
    EXPECT_GE(t.len, 1);
    EXPECT_LE(t.len, 9);
    EXPECT_EQ(strlen(t.text), t.len) << b;  // NUL-padded field
    for (unsigned i = 0; i < t.len; ++i) {
      char c = t.text[i];
      // Rejects spaces, control characters, DEL and lower case. Bytes from 0x80 up fail too,
      // whether char is signed or not.
      EXPECT_TRUE(c > ' ' && c < 0x7F && !(c >= 'a' && c <= 'z')) << b;
      // TAB( and SPC( carry their parenthesis inside the token, so a program holds no separate '('
      // after them.
      if (c == '(') {
        EXPECT_TRUE(b == 0xDE || b == 0xE2) << b;
      }
    }
  }
}

TEST(TokenTable, EdgeEntries) {
  EXPECT_EQ(keyword(0x81), "END");
  EXPECT_EQ(keyword(0x84), "DATA");
  EXPECT_EQ(keyword(0x8F), "REM");
  EXPECT_EQ(keyword(0x91), "PRINT");
  EXPECT_EQ(keyword(0x93), "LIST");  // between CLEAR and NEW, as in every related BASIC
  EXPECT_EQ(keyword(0x9B), "LPRINT");
  EXPECT_EQ(keyword(0xAF), "WHILE");
  EXPECT_EQ(keyword(0xB9), "RANDOMIZE");
  EXPECT_EQ(keyword(0xDE), "TAB(");
  EXPECT_EQ(keyword(0xE2), "SPC(");
  EXPECT_EQ(keyword(0xF0), ">");
  EXPECT_EQ(keyword(0xF1), "=");
  EXPECT_EQ(keyword(0xF2), "<");
  EXPECT_EQ(keyword(0xF3), "+");
  EXPECT_EQ(keyword(0xF4), "-");
  EXPECT_EQ(keyword(0xFD), "MOD");
  EXPECT_EQ(keyword(0xFE), "\\");
}

TEST(FunctionTable, KeywordsOnlyInTheirTwoRanges) {
  int n = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = function_table[b];
    bool in_range = (b >= 0x81 && b <= 0xA9) || (b >= 0xD0 && b <= 0xE4);
    // Compares two booleans, so a keyword outside the ranges fails just as a gap inside them does.
    EXPECT_EQ(t.kind == TOKEN_KEYWORD, in_range) << b;
    if (t.kind == TOKEN_KEYWORD) {
      ++n;
      EXPECT_EQ(strlen(t.text), t.len) << b;
      EXPECT_LE(t.len, 9);
    } else {
      EXPECT_EQ(t.kind, TOKEN_NONE) << b;
    }
  }
  // 0x81 to 0xA9 gives 41 entries and 0xD0 to 0xE4 gives 21.
  EXPECT_EQ(n, 62);
  EXPECT_EQ(function_name(0x81), "LEFT$");
  EXPECT_EQ(function_name(0xA9), "MKD$");
  EXPECT_EQ(function_name(0xD0), "DSKF");
  EXPECT_EQ(function_name(0xE4), "CMD");
}

TEST(LineBuffer, PiecesGoInWholeOrNotAtAll) {
  LineBuffer lb;
  // The tests set len by hand before the first append, since it decides where the next piece goes.
  lb.len = 0;
  std::string filler(1020, 'x');
  append_str(lb, filler.c_str());
  ASSERT_EQ(lb.len, 1020u);
  append_str(lb, "ABCD");  // 1024: dropped
  EXPECT_EQ(lb.len, 1020u);
  append_str(lb, "ABC");  // 1023: fits exactly
  EXPECT_EQ(lb.len, 1023u);
  // At 1023 the line is full: one more character is dropped, and an empty string changes nothing.
  append_chr(lb, 'Z');
  append_str(lb, "");
  EXPECT_EQ(line_text(lb), filler + "ABC");

  // Moving len back by hand leaves exactly one free place, index 1022.
  lb.len = 1022;
  append_chr(lb, 'Q');
  EXPECT_EQ(lb.len, 1023u);
  EXPECT_EQ(lb.text[1022], 'Q');

  // An over-long text never goes in, even into an empty line.
  lb.len = 0;
  std::string big(1024, 'y');
  append_str(lb, big.c_str());
  EXPECT_EQ(lb.len, 0u);
}

// An MBF single, low mantissa byte first and exponent last. The top bit of b[2] is the sign and
// stands where the mantissa's implied leading 1 would be. For 00 00 40 81 the mantissa is binary
// 0.11, or 0.75, and the exponent is 0x81 - 0x80 = 1, giving 0.75 * 2 = 1.5.
struct SingleCase {
  uint8_t b[4];
  const char* text;
};

TEST(SingleToText, MbfConstants) {
  // Whole numbers written without a point or an exponent end in '!'; the other texts have no
  // suffix. A zero before the point is left out, as in ".5".
  const SingleCase cases[] = {
      {{0x00, 0x00, 0x00, 0x81}, "1!"},
      {{0x00, 0x00, 0x40, 0x81}, "1.5"},
      {{0x00, 0x00, 0xC0, 0x81}, "-1.5"},
      {{0x00, 0x00, 0x20, 0x84}, "10!"},
      {{0x00, 0x50, 0x43, 0x91}, "100000!"},
      {{0xCD, 0xCC, 0x4C, 0x7D}, ".1"},
      {{0x00, 0x00, 0x00, 0x00}, "0!"},
      {{0xFF, 0xFF, 0xFF, 0x00}, "0!"},  // exponent 0: zero whatever the rest holds
      {{0x00, 0x00, 0x00, 0x80}, ".5"},
      {{0x00, 0x00, 0x00, 0x01}, "2.93874E-39"},  // the smallest
      {{0x00, 0x00, 0x80, 0x01}, "-2.93874E-39"},
      {{0x00, 0x00, 0x00, 0x6F}, "3.8147E-06"},
      {{0x00, 0x00, 0x00, 0x7A}, ".0078125"},  // small, but digits and zeros still fit
      {{0xFF, 0xFF, 0x7F, 0x7F}, ".5"},        // just below 0.5: rounds up to it
      {{0xFF, 0xFF, 0x7F, 0xFF}, "1.70141E+38"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "-1.70141E+38"},
  };
  for (const SingleCase& c : cases) {
    // The extra byte holds the closing NUL, which the returned length does not count.
    char text[kSingleTextMax + 1];
    size_t n = format_single(c.b, text);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(n, strlen(c.text));

    LineBuffer lb;
    lb.len = 0;
    single_to_text(lb, c.b);
    EXPECT_EQ(line_text(lb), c.text);
  }
}

TEST(SingleToText, AppendsWholeOrNotAtAll) {
  const uint8_t one_and_half[4] = {0x00, 0x00, 0x40, 0x81};  // "1.5"
  LineBuffer lb;
  // Three characters from 1021 would reach 1024, so the number is dropped rather than cut short;
  // from 1020 they end exactly at 1023.
  lb.len = 1021;
  single_to_text(lb, one_and_half);
  EXPECT_EQ(lb.len, 1021u);
  lb.len = 1020;
  single_to_text(lb, one_and_half);
  EXPECT_EQ(lb.len, 1023u);
  // Only these three characters are compared, because the text before them was never written.
  EXPECT_EQ(std::string(lb.text + 1020, 3), "1.5");
}

}  // namespace
