// What a byte of a tokenized BASIC program is: the token record of the two dialects'
// tables (tokens_n88.h, tokens_nbasic.h), the codes with a rule of their own, and the
// properties that set one dialect apart from the other. Everything here is constant data,
// fixed when the program is compiled.
#pragma once

#include <cstddef>
#include <cstdint>

// What a byte of a program body is to the lister.
enum TokenKind : uint8_t {
  TOKEN_NONE = 0,     // class 0: no rendering, shown as "(UnknownCode:%02x)"
  TOKEN_SPECIAL = 1,  // class 1: constants, line break, function prefix
  TOKEN_SELF = 2,     // class 2: the byte stands for itself
  TOKEN_KEYWORD = 3,  // `text` is written in place of the byte
};

struct Token {
  uint8_t kind;   // TokenKind
  uint8_t len;    // length of text (keywords only, 1..9)
  char text[10];  // keyword text, NUL-padded; empty for the classes
};

// The entries the tables are written with.
namespace token_kinds {

constexpr Token kNone{TOKEN_NONE, 0, {}};
constexpr Token kSpecial{TOKEN_SPECIAL, 0, {}};
constexpr Token kSelf{TOKEN_SELF, 0, {}};

template <size_t N>
constexpr Token kw(const char (&s)[N]) {
  static_assert(N >= 2 && N <= 10, "a keyword has 1 to 9 characters");
  Token t{TOKEN_KEYWORD, static_cast<uint8_t>(N - 1), {}};
  for (size_t i = 0; i + 1 < N; ++i) t.text[i] = s[i];
  return t;
}

}  // namespace token_kinds

// The codes with a rule of their own in each dialect. ELSE is stored after a colon
// (3A ELSE) and the apostrophe as a colon, REM and its own code (3A 8F APOSTROPHE); both
// dialects share REM (0x8F), DATA (0x84) and PRINT (0x91).
constexpr uint8_t kN88Else = 0x9F;
constexpr uint8_t kN88Apostrophe = 0xE9;
constexpr uint8_t kN88While = 0xAF;  // a following '+' (0xF3) is not listed
constexpr uint8_t kNbasicElse = 0xA1;
constexpr uint8_t kNbasicApostrophe = 0xE4;
constexpr uint8_t kTokenRem = 0x8F;
constexpr uint8_t kTokenData = 0x84;
constexpr uint8_t kTokenPrint = 0x91;

// Body bytes of a program line with a meaning of their own, the same in both dialects.
constexpr uint8_t kLineBreak = 0x0A;   // a line break inside a program line
constexpr uint8_t kOctalWord = 0x0B;   // &O and 2 bytes
constexpr uint8_t kHexWord = 0x0C;     // &H and 2 bytes
constexpr uint8_t kLinePointer = 0x0D; // 2 bytes, an address in the program
constexpr uint8_t kLineNumber = 0x0E;  // 2 bytes, decimal
constexpr uint8_t kByteInt = 0x0F;     // 1 byte, decimal
constexpr uint8_t kDigit0 = 0x11;      // 0x11..0x1A: the digits 0..9
constexpr uint8_t kDigit9 = 0x1A;
constexpr uint8_t kWordInt = 0x1C;     // 2 bytes, signed decimal
constexpr uint8_t kSingle = 0x1D;      // 4 bytes, MBF single precision
constexpr uint8_t kDouble = 0x1F;      // 8 bytes, MBF double precision
constexpr uint8_t kQuote = 0x22;
constexpr uint8_t kColon = 0x3A;
constexpr uint8_t kPlus = 0xF3;        // the operator +; dropped after WHILE
constexpr uint8_t kFunction = 0xFF;    // 1 byte: index into the function table

// How the dialect's cruncher tells a keyword in typed text.
enum KeywordRule : uint8_t {
  // N-BASIC (1979), the older Microsoft rule: a keyword wherever its letters match,
  // inside names too ("SCORE" is S C OR E, "FORI=1TO9" is FOR I = 1 TO 9); a letter that
  // starts no keyword is a one-letter name and the search starts again after it.
  KEYWORD_ANYWHERE,
  // N88-BASIC (1981), the rule of BASIC-80 5.x: a keyword only when the character after
  // it is no letter, digit or period (words ending in '(' and FN and USR are exempt); a
  // word that is no keyword is a name, stored whole with its letters, digits and points
  // ("OUTPUT", "SCORE", "KPRINT2").
  KEYWORD_DELIMITED,
};

// The memory address a dialect's program text is loaded at, as its line links count.
constexpr uint16_t kN88TextBase = 0x0001;
constexpr uint16_t kMicroTextBase = 0x8021;

// One dialect's tables, rule codes and crunching rule.
struct TokenSet {
  const Token* tokens;     // [256], indexed by the byte value
  const Token* functions;  // [256], indexed by the byte after 0xFF
  uint8_t else_code;
  uint8_t apostrophe_code;
  uint8_t while_code;      // 0: the dialect has no WHILE
  uint8_t keyword_rule;    // KeywordRule
  bool go_space_to;        // GOTO is taken typed as GO TO too
  uint16_t text_base;
};
