// The machine's character set in UTF-8, beside the Shift-JIS reading.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/text.h"

namespace {

std::string pc88(const std::string& bytes) {
  std::string out;
  pc88_to_utf8(bytes.data(), bytes.size(), out);
  return out;
}

TEST(Pc88Charset, BytesAsTheMachineShowsThem) {
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"AZaz09 !~", "AZaz09 !~"},
      {"\x5C", "¥"},
      {"\xE8\xE9\xEA\xEB", "♠♥♦♣"},  // as Shift-JIS these are two kanji
      {"\xF1\xF2\xF3\xF4\xF5\xF6\xF7", "円年月日時分秒"},
      {"\x80\x87\x8F\x95\x96\x98\x9F", "▁█┼─│┌╯"},
      {"\xE0\xE4\xEC\xED\xEE\xEF\xF0", "═◢●○╱╲╳"},
      {"\xA1\xB1\xDD\xDE\xDF", "｡ｱﾝﾞﾟ"},
      {"\xA0\xF8\xFF", "   "},             // blank
      {"\r\n\t\x1A\x1C\x7F", "\r\n\t\x1A\x1C\x7F"},  // control codes stay themselves
  };
  for (const auto& c : cases) EXPECT_EQ(pc88(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(pc88(std::string(1, '\0')), std::string(1, '\0'));
}

// Every byte gives exactly the UTF-8 form of its table entry (controls: themselves), and
// the table agrees with the half-width katakana of Shift-JIS.
TEST(Pc88Charset, EveryByteIsItsTableEntry) {
  for (unsigned b = 0; b < 256; ++b) {
    const uint32_t u = b < 0x20 || b == 0x7F ? b : kPc88Charset[b];
    std::string want;
    if (u < 0x80) {
      want += static_cast<char>(u);
    } else if (u < 0x800) {
      want += static_cast<char>(0xC0 | (u >> 6));
      want += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      want += static_cast<char>(0xE0 | (u >> 12));
      want += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      want += static_cast<char>(0x80 | (u & 0x3F));
    }
    EXPECT_EQ(pc88(std::string(1, static_cast<char>(b))), want) << b;
    if (b >= 0x20 && b < 0x7F && b != 0x5C) {
      EXPECT_EQ(kPc88Charset[b], b) << b;
    }
    if (b >= 0xA1 && b <= 0xDF) {
      EXPECT_EQ(kPc88Charset[b], 0xFF61u + (b - 0xA1)) << b;
    }
  }
  // The control codes' stand-ins: U+2400 up, the cursor arrows at 1C-1F, U+2421 at 7F.
  for (unsigned b = 0; b < 0x1C; ++b) EXPECT_EQ(kPc88Charset[b], 0x2400u + b) << b;
  EXPECT_EQ(kPc88Charset[0x1C], 0xFFEBu);
  EXPECT_EQ(kPc88Charset[0x7F], 0x2421u);
}

TEST(Pc88Charset, ChosenByCharset) {
  const std::string suits = "\xE8\xE9";
  std::string a, b, c;
  to_utf8(Charset::Pc88, suits.data(), suits.size(), a);
  to_utf8(Charset::ShiftJis, suits.data(), suits.size(), b);
  sjis_to_utf8(suits.data(), suits.size(), c);
  EXPECT_EQ(a, "♠♥");
  EXPECT_EQ(b, c);
  EXPECT_NE(b, a);
  // Appends to what the string holds.
  std::string more = "x";
  pc88_to_utf8("\x5C", 1, more);
  EXPECT_EQ(more, "x¥");
}

}  // namespace

// Texts of ASCII runs (eight bytes and more, short ones, line breaks of both kinds) among
// the machine's half-width katakana, read back: the same bytes, and where a text holds a
// byte that is not UTF-8 or a character the machine lacks, the line and column counted a
// character at a time.
TEST(FromUtf8, RunsOfAsciiAmongOtherCharactersAndTheirFaults) {
  std::mt19937 rng(27);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string text, bytes;
    size_t line = 1, column = 1;
    TextFault expected;
    bool faulty = false;
    const int pieces = 1 + static_cast<int>(rng() % 40);
    for (int k = 0; k < pieces && !faulty; ++k) {
      switch (rng() % 6) {
        case 0:
        case 1: {  // a run of printable ASCII
          const size_t n = rng() % 30;
          for (size_t i = 0; i < n; ++i) {
            const char c = static_cast<char>(0x20 + rng() % 0x5F);
            text += c;
            bytes += c;
            ++column;
          }
          break;
        }
        case 2:  // a line break
          if (rng() % 2) {
            text += '\r';
            bytes += '\r';
          }
          text += '\n';
          bytes += '\n';
          ++line;
          column = 1;
          break;
        case 3:
        case 4: {  // a half-width katakana
          const char b = static_cast<char>(0xA1 + rng() % 0x3F);
          text += pc88(std::string(1, b));
          bytes += b;
          ++column;
          break;
        }
        default:  // a fault, once in some texts
          if (round % 3 == 0) {
            faulty = true;
            if (rng() % 2) {
              expected = TextFault{line, column, text.size(), 1, 0, 0xFF};
              text += '\xFF';
            } else {
              expected = TextFault{line, column, text.size(), 3, 0x6F22, 0};
              text += "\xE6\xBC\xA2";  // U+6F22, no character of the machine
            }
            text += "ABCDEFGHIJ\nK";
          }
          break;
      }
    }
    std::string out;
    TextFault fault;
    const int status = from_utf8(Charset::Pc88, text.data(), text.size(), out, fault);
    ASSERT_EQ(status, faulty ? 1 : 0);
    if (faulty) {
      EXPECT_EQ(fault.line, expected.line);
      EXPECT_EQ(fault.column, expected.column);
      EXPECT_EQ(fault.offset, expected.offset);
      EXPECT_EQ(fault.length, expected.length);
      EXPECT_EQ(fault.code, expected.code);
      EXPECT_EQ(fault.byte, expected.byte);
    } else {
      EXPECT_EQ(out, bytes);
    }
  }
}

namespace {

// The one decoder, and the readers of UTF-8 that go through it: what each makes of a
// well-formed sequence and of each kind of ill-formed one.
TEST(Utf8Decode, SequencesWellAndIllFormed) {
  struct Case {
    const char* bytes;
    size_t length;  // 0: begins no character
    uint32_t code;
  };
  const Case cases[] = {
      {"A", 1, 0x41},
      {"\xC2\xA5", 2, 0xA5},               // ¥
      {"\xEF\xBD\xB1", 3, 0xFF71},         // half-width katakana A
      {"\xE6\xBC\xA2", 3, 0x6F22},         // a kanji
      {"\xF0\x9F\x98\x80", 4, 0x1F600},    // beyond the first plane
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},   // the last code point
      {"\x80", 0, 0},                      // a continuation byte alone
      {"\xC0\x81", 0, 0},                  // 'A' in two bytes: longer than needed
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},              // U+07FF in three bytes
      {"\xF0\x8F\xBF\xBF", 0, 0},          // U+FFFF in four bytes
      {"\xED\xA0\x80", 0, 0},              // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},          // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xE6\xBC", 0, 0},                  // cut short
      {"\xE6\x41\xA2", 0, 0},              // a continuation missing
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string s(c.bytes);
    uint32_t cp = 0xDEAD;
    const size_t n = utf8_decode(s.data(), s.size(), 0, cp);
    EXPECT_EQ(n, c.length);
    if (n != 0) {
      EXPECT_EQ(cp, c.code);
    }
    // Behind other text, and with bytes after it, the same.
    const std::string t = "xy" + s + "z";
    EXPECT_EQ(utf8_decode(t.data(), t.size(), 2, cp), c.length);
  }
}

}  // namespace
