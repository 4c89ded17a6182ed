// The BASIC tokenizer (see tokenize.h for the text it takes and the bytes it writes).
//
// One pass over the text: each program line is crunched into a fixed buffer on the stack,
// its link is set once its length is known, and it is written with one call. The keyword
// index and the per-byte classes of each dialect are built from the lister's token tables
// when the program is compiled.
#include "render/tokenize.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/render.h"

namespace {

constexpr uint8_t kRem = kTokenRem;
constexpr uint8_t kPrint = kTokenPrint;
constexpr uint8_t kEndOfText = 0x1A;

constexpr unsigned kLineNumberMax = 65529;
constexpr unsigned kIntegerMax = 32767;
constexpr unsigned kSingleDigitsMax = 7;  // more significant digits make a double

// ---------------------------------------------------------------------------------------
// The dialect: the codes with rules of their own, the keyword index, the byte classes

enum KeywordKind : uint8_t {
  KW_PLAIN,
  KW_LINE,      // numbers after it are line numbers
  KW_ELSE,      // 3A and the ELSE code; numbers after it are line numbers
  KW_REM,       // the rest of the line unchanged
  KW_DATA,      // the rest of the statement unchanged
  KW_PRINT,
  KW_WHILE,     // stored with a '+' token after it
  KW_OPERATOR,  // > = < + - * / ^ \: leaves a line-number list going
};

struct Keyword {
  char text[10];  // upper case
  uint8_t len;
  uint8_t code[2];
  uint8_t ncode;
  uint8_t kind;
  bool free;  // taken whatever follows it, under either rule: a word ending in '(', FN, USR
};

// What a text byte is outside strings and comments.
enum CharClass : uint8_t {
  C_BAD,     // cannot stand there
  C_SELF,    // stored as itself
  C_SPACE,
  C_COMMA,
  C_COLON,
  C_QUOTE,
  C_DIGIT,
  C_POINT,
  C_AMP,
  C_QUESTION,
  C_APOSTROPHE,
  C_LETTER,  // starts a keyword or is part of a name (either case)
  C_KEYWORD, // an operator character: its keyword
};

constexpr size_t kMaxKeywords = 320;

struct Dialect {
  uint16_t text_base;
  uint8_t apostrophe_code;
  uint8_t keyword_rule;  // KeywordRule
  uint8_t cls[256];
  uint8_t plain[256];  // C_SELF or C_BAD: a character that starts no keyword after all
  uint8_t upper[256];
  Keyword kw[kMaxKeywords];
  uint16_t first[257];  // the keywords starting with byte c: kw[first[c] .. first[c + 1])
};

constexpr bool same_text(const char* a, const char* b) {
  for (; *a != '\0' || *b != '\0'; ++a, ++b)
    if (*a != *b) return false;
  return true;
}

constexpr bool is_letter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// The keywords after which the machine reads numbers as line numbers.
constexpr const char* kLineKeywords[] = {"GOTO",   "GOSUB",  "THEN",   "RESTORE", "RUN",
                                         "LIST",   "LLIST",  "RESUME", "RETURN",  "DELETE",
                                         "RENUM",  "AUTO",   "EDIT",   "ERL"};

constexpr uint8_t kind_of(const char* text) {
  for (const char* k : kLineKeywords)
    if (same_text(text, k)) return KW_LINE;
  if (same_text(text, "ELSE")) return KW_ELSE;
  if (same_text(text, "REM")) return KW_REM;
  if (same_text(text, "DATA")) return KW_DATA;
  if (same_text(text, "PRINT")) return KW_PRINT;
  if (same_text(text, "WHILE")) return KW_WHILE;
  if (!is_letter(static_cast<uint8_t>(text[0]))) return KW_OPERATOR;
  return KW_PLAIN;
}

constexpr Keyword make_keyword(const Token& t, uint8_t c0, uint8_t c1, uint8_t ncode,
                               uint8_t kind) {
  Keyword k{};
  for (size_t i = 0; i < t.len; ++i) k.text[i] = t.text[i];
  k.len = t.len;
  k.code[0] = c0;
  k.code[1] = c1;
  k.ncode = ncode;
  k.kind = kind;
  k.free = t.text[t.len - 1] == '(' || same_text(k.text, "FN") || same_text(k.text, "USR");
  return k;
}

constexpr Token text_token(const char* s, uint8_t len) {
  Token t{TOKEN_KEYWORD, len, {}};
  for (uint8_t i = 0; i < len; ++i) t.text[i] = s[i];
  return t;
}

// Every keyword of both tables, statements before functions, bucketed by first character
// and longest first within a bucket (equal lengths keep that order), and the class of
// every byte.
constexpr Dialect make_dialect(const TokenSet& set) {
  Dialect d{};
  d.text_base = set.text_base;
  d.apostrophe_code = set.apostrophe_code;
  d.keyword_rule = set.keyword_rule;

  Keyword all[kMaxKeywords]{};
  size_t n = 0;
  bool have_else = false;
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = set.tokens[b];
    if (t.kind != TOKEN_KEYWORD || b == set.apostrophe_code) continue;
    uint8_t kind = kind_of(t.text);
    if (b == set.else_code) kind = KW_ELSE;
    if (kind == KW_WHILE && b != set.while_code) kind = KW_PLAIN;
    if (kind == KW_ELSE) {
      all[n++] = make_keyword(t, kColon, set.else_code, 2, KW_ELSE);
      have_else = true;
    } else {
      all[n++] = make_keyword(t, static_cast<uint8_t>(b), 0, 1, kind);
    }
  }
  if (!have_else) all[n++] = make_keyword(text_token("ELSE", 4), kColon, set.else_code, 2, KW_ELSE);
  // GOTO typed as GO TO (and listed GOTO).
  for (unsigned b = 0; set.go_space_to && b < 256; ++b)
    if (set.tokens[b].kind == TOKEN_KEYWORD && same_text(set.tokens[b].text, "GOTO"))
      all[n++] = make_keyword(text_token("GO TO", 5), static_cast<uint8_t>(b), 0, 1, KW_LINE);
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = set.functions[b];
    if (t.kind == TOKEN_KEYWORD)
      all[n++] = make_keyword(t, kFunction, static_cast<uint8_t>(b), 2, KW_PLAIN);
  }

  unsigned count[256]{};
  for (size_t i = 0; i < n; ++i) ++count[static_cast<uint8_t>(all[i].text[0])];
  unsigned next[256]{};
  unsigned at = 0;
  for (unsigned c = 0; c < 256; ++c) {
    d.first[c] = static_cast<uint16_t>(at);
    next[c] = at;
    at += count[c];
  }
  d.first[256] = static_cast<uint16_t>(at);
  for (unsigned len = 9; len >= 1; --len)
    for (size_t i = 0; i < n; ++i)
      if (all[i].len == len) d.kw[next[static_cast<uint8_t>(all[i].text[0])]++] = all[i];

  for (unsigned c = 0; c < 256; ++c) {
    d.upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    uint8_t cl = C_BAD;
    if (c < 0x80 && set.tokens[c].kind == TOKEN_SELF) cl = C_SELF;
    if (d.first[c + 1] != d.first[c]) cl = C_KEYWORD;
    if (is_letter(c)) cl = C_LETTER;
    if (c >= '0' && c <= '9') cl = C_DIGIT;
    switch (c) {
      case ' ': cl = C_SPACE; break;
      case ',': cl = C_COMMA; break;
      case ':': cl = C_COLON; break;
      case '"': cl = C_QUOTE; break;
      case '.': cl = C_POINT; break;
      case '&': cl = C_AMP; break;
      case '?': cl = C_QUESTION; break;
      case '\'': cl = C_APOSTROPHE; break;
      default: break;
    }
    if (c < 0x20 || c >= 0x80) cl = C_BAD;
    d.cls[c] = cl;
    d.plain[c] = c >= 0x20 && c < 0x80 && set.tokens[c].kind == TOKEN_SELF ? C_SELF : C_BAD;
  }
  return d;
}

constexpr Dialect kN88Dialect = make_dialect(kN88Tokens);
constexpr Dialect kMicroDialect = make_dialect(kNbasicTokens);
static_assert(kN88Dialect.first[256] <= kMaxKeywords && kMicroDialect.first[256] <= kMaxKeywords,
              "room for every keyword");

const Dialect& dialect_for(uint8_t os_type) {
  return os_type == OS_MICRO ? kMicroDialect : kN88Dialect;
}

// ---------------------------------------------------------------------------------------
// A program line being built

enum Mode : uint8_t {
  MODE_CODE,    // crunching
  MODE_STRING,  // inside quotes
  MODE_REST,    // after REM or the apostrophe: to the end of the line
  MODE_DATA,    // after DATA: to a colon outside quotes
};

// What a digit is, as the machine keeps it while crunching.
enum Numbers : uint8_t {
  NUM_CONSTANT,  // it begins a constant
  NUM_LINE,      // it begins a line number (after GOTO and the like)
  NUM_NAME,      // it is part of the text (after a name)
};

struct Line {
  uint8_t buf[4 + kTokenizedBodyMax + 1];  // link, number, body, 00
  size_t len;                               // bytes in buf
  bool over;                                // the body outgrew kTokenizedBodyMax
  unsigned number;
  unsigned text_line;                       // where it begins in the text
  // Crunching state, kept over the text lines that continue the program line.
  uint8_t mode;
  bool data_quote;  // inside quotes after DATA
  uint8_t numbers;  // Numbers
};

constexpr size_t kBodyEnd = 4 + kTokenizedBodyMax;

inline void emit(Line& l, const void* p, size_t n) {
  if (n > kBodyEnd - l.len) {
    l.over = true;
    return;
  }
  memcpy(l.buf + l.len, p, n);
  l.len += n;
}

inline void emit1(Line& l, uint8_t b) {
  if (l.len < kBodyEnd)
    l.buf[l.len++] = b;
  else
    l.over = true;
}

inline void emit_word(Line& l, uint8_t code, unsigned v) {
  const uint8_t b[3] = {code, static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
  emit(l, b, 3);
}

// A character that is neither a keyword nor a name ends a name: digits after it begin a
// constant again; it leaves a line-number list going.
inline void after_other(Line& l) {
  if (l.numbers == NUM_NAME) l.numbers = NUM_CONSTANT;
}

void fail(TokenizeError& err, unsigned line, const char* fmt, ...) {
  err.line = line;
  int n = line ? snprintf(err.message, sizeof err.message, "line %u: ", line) : 0;
  if (n < 0) n = 0;
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(err.message + n, sizeof err.message - static_cast<size_t>(n), fmt, ap);
  va_end(ap);
}

// "'['" for a printable character, "byte 0xNN" for any other.
void fail_character(TokenizeError& err, unsigned line, uint8_t c) {
  char what[16];
  if (c > 0x20 && c < 0x7F)
    snprintf(what, sizeof what, "'%c'", c);
  else
    snprintf(what, sizeof what, "byte 0x%02X", c);
  fail(err, line, "%s cannot stand outside a string or a comment", what);
}

// ---------------------------------------------------------------------------------------
// Numbers

inline const uint8_t* skip_spaces(const uint8_t* s, const uint8_t* e) {
  while (s < e && *s == ' ') ++s;
  return s;
}

// A decimal constant as the machine's number reader takes it from s (a digit, or a point
// before a digit): digits and one point, spaces between them skipped; then an exponent
// (E or D, a sign, digits) and a type suffix (% ! #), spaces before them skipped too.
// Spaces after the constant are not part of it. Appends its token and returns the
// position after it, or nullptr on a fault (err set).
const uint8_t* crunch_number(const uint8_t* s, const uint8_t* e, Line& l, unsigned text_line,
                             TokenizeError& err) {
  const uint8_t* const start = s;
  // The mantissa: its digits, where the point stands, and the first significant digit.
  size_t significant = 0;   // digits from the first that is not a leading zero
  long places = 0;          // digits after the point
  unsigned long whole = 0;  // the value while it is small, for the integer forms
  bool point = false;
  const uint8_t* q = s;
  for (;;) {
    if (q < e && is_digit(*q)) {
      if (significant != 0 || *q != '0') ++significant;
      if (point) ++places;
      if (whole <= kIntegerMax) whole = whole * 10 + unsigned(*q - '0');
      s = ++q;
    } else if (q < e && *q == '.' && !point) {
      point = true;
      s = ++q;
    } else if (q < e && *q == ' ') {
      ++q;
    } else {
      break;
    }
  }
  const uint8_t* const mantissa_end = s;

  char exp_letter = 0;
  long exponent = 0;
  q = skip_spaces(s, e);
  if (q < e && (*q == 'E' || *q == 'e' || *q == 'D' || *q == 'd')) {
    const uint8_t* r = skip_spaces(q + 1, e);
    bool negative = false;
    if (r < e && (*r == '+' || *r == '-')) negative = *r++ == '-';
    r = skip_spaces(r, e);
    if (r < e && is_digit(*r)) {
      exp_letter = static_cast<char>(*q & ~0x20);
      for (;;) {
        if (r < e && is_digit(*r)) {
          if (exponent < 100000) exponent = exponent * 10 + (*r - '0');
          s = ++r;
        } else if (r < e && *r == ' ') {
          ++r;
        } else {
          break;
        }
      }
      if (negative) exponent = -exponent;
    }
  }
  char suffix = 0;
  q = skip_spaces(s, e);
  if (q < e && (*q == '%' || *q == '!' || *q == '#')) {
    suffix = static_cast<char>(*q);
    s = q + 1;
  }
  const int shown = static_cast<int>(s - start > 40 ? 40 : s - start);
  const char* const text = reinterpret_cast<const char*>(start);

  bool dbl;
  if (suffix == '#' || exp_letter == 'D') {
    dbl = true;
  } else if (suffix == '!') {
    dbl = false;
  } else if (point || exp_letter == 'E') {
    if (suffix == '%') {
      fail(err, text_line, "the number %.*s is no integer", shown, text);
      return nullptr;
    }
    dbl = significant > kSingleDigitsMax;
  } else {
    if (significant <= 5 && whole <= kIntegerMax) {
      if (whole <= 9) {
        emit1(l, static_cast<uint8_t>(kDigit0 + whole));
      } else if (whole <= 255) {
        const uint8_t b[2] = {kByteInt, static_cast<uint8_t>(whole)};
        emit(l, b, 2);
      } else {
        emit_word(l, kWordInt, static_cast<unsigned>(whole));
      }
      return s;
    }
    if (suffix == '%') {
      fail(err, text_line, "the number %.*s is too large for an integer", shown, text);
      return nullptr;
    }
    dbl = significant > kSingleDigitsMax;
  }
  uint8_t b[9];
  b[0] = dbl ? kDouble : kSingle;
  if (decimal_to_mbf(text, static_cast<size_t>(mantissa_end - start), exponent - places,
                     dbl ? 8 : 4, b + 1) != 0) {
    fail(err, text_line, "the number %.*s is too large for %s precision", shown, text,
         dbl ? "double" : "single");
    return nullptr;
  }
  emit(l, b, dbl ? 9 : 5);
  return s;
}

// A line number at s (a digit): 0x0E and its two bytes. Returns the position after it, or
// nullptr when it is out of range (err set).
const uint8_t* crunch_line_number(const uint8_t* s, const uint8_t* e, Line& l,
                                  unsigned text_line, TokenizeError& err) {
  unsigned long v = 0;
  const uint8_t* q = s;
  while (q < e && is_digit(*q)) {
    if (v <= kLineNumberMax) v = v * 10 + unsigned(*q - '0');
    ++q;
  }
  if (v > kLineNumberMax) {
    fail(err, text_line, "line number %.*s is out of range (0 to %u)",
         static_cast<int>(q - s > 20 ? 20 : q - s), reinterpret_cast<const char*>(s),
         kLineNumberMax);
    return nullptr;
  }
  emit_word(l, kLineNumber, static_cast<unsigned>(v));
  return q;
}

// A digit or a point at s, as what the line's state makes it: part of a name, a line
// number or a constant. Returns the position after it, or nullptr on a fault (err set).
const uint8_t* crunch_digits(const uint8_t* s, const uint8_t* e, Line& l, unsigned text_line,
                             TokenizeError& err) {
  const uint8_t c = *s;
  if (l.numbers == NUM_NAME) {  // after a name: as typed
    emit1(l, c);
    return s + 1;
  }
  if (l.numbers == NUM_LINE) {
    if (c == '.') {
      emit1(l, c);
      return s + 1;
    }
    return crunch_line_number(s, e, l, text_line, err);
  }
  if (c == '.' && !(s + 1 < e && is_digit(s[1]))) {  // a point that begins no number
    emit1(l, c);
    return s + 1;
  }
  return crunch_number(s, e, l, text_line, err);
}

// &H, &O or & and octal digits at s. Appends the constant and returns the position after
// it; returns s itself when the '&' starts no constant, nullptr on a fault (err set).
const uint8_t* crunch_radix(const uint8_t* s, const uint8_t* e, Line& l, unsigned text_line,
                            TokenizeError& err) {
  const uint8_t* q = s + 1;
  unsigned radix = 8;
  if (q < e && (*q == 'H' || *q == 'h')) {
    radix = 16;
    ++q;
  } else if (q < e && (*q == 'O' || *q == 'o')) {
    ++q;
  } else if (!(q < e && *q >= '0' && *q <= '7')) {
    return s;
  }
  unsigned long v = 0;
  size_t digits = 0;
  for (; q < e; ++q) {
    unsigned d;
    if (*q >= '0' && *q <= '9')
      d = unsigned(*q - '0');
    else if (radix == 16 && (*q | 0x20) >= 'a' && (*q | 0x20) <= 'f')
      d = unsigned((*q | 0x20) - 'a' + 10);
    else
      break;
    if (d >= radix) break;
    if (v <= 0xFFFF) v = v * radix + d;
    ++digits;
  }
  const char* name = radix == 16 ? "&H" : "&O";
  if (digits == 0) {
    fail(err, text_line, "%s without digits", name);
    return nullptr;
  }
  if (v > 0xFFFF) {
    fail(err, text_line, "the constant %.*s is above &HFFFF", static_cast<int>(q - s > 40 ? 40 : q - s),
         reinterpret_cast<const char*>(s));
    return nullptr;
  }
  emit_word(l, radix == 16 ? kHexWord : kOctalWord, static_cast<unsigned>(v));
  return q;
}

// ---------------------------------------------------------------------------------------
// Words: keywords and names

// The longest keyword of the dialect that the text at s spells (letters in any case), or
// nullptr.
inline const Keyword* match_keyword(const Dialect& d, const uint8_t* s, const uint8_t* e) {
  const uint8_t u = d.upper[*s];
  const size_t room = static_cast<size_t>(e - s);
  const Keyword* k = d.kw + d.first[u];
  const Keyword* const kend = d.kw + d.first[u + 1];
  for (; k < kend; ++k) {
    if (k->len > room) continue;
    size_t i = 1;
    while (i < k->len && d.upper[s[i]] == static_cast<uint8_t>(k->text[i])) ++i;
    if (i == k->len) return k;
  }
  return nullptr;
}

// Whether the dialect's rule takes keyword k where it was found at s.
inline bool keyword_stands(const Dialect& d, const Keyword& k, const uint8_t* s, const uint8_t* e) {
  if (d.keyword_rule == KEYWORD_ANYWHERE || k.free || !is_letter(static_cast<uint8_t>(k.text[0])))
    return true;
  const uint8_t* after = s + k.len;
  return !(after < e && (is_letter(*after) || is_digit(*after) || *after == '.'));
}

// Stores keyword k, found at s, and sets the line's state after it; returns the position
// after its text.
const uint8_t* store_keyword(const Keyword& k, const uint8_t* s, const uint8_t* e, Line& l) {
  s += k.len;
  emit(l, k.code, k.ncode);
  switch (k.kind) {
    case KW_LINE:
    case KW_ELSE:
      l.numbers = NUM_LINE;
      break;
    case KW_REM:
      l.mode = MODE_REST;
      break;
    case KW_DATA:
      l.mode = MODE_DATA;
      l.data_quote = false;
      l.numbers = NUM_CONSTANT;
      break;
    case KW_PRINT:
      l.numbers = NUM_CONSTANT;
      if (s + 1 == e && *s == ' ') ++s;  // the space the lister writes at the line's end
      break;
    case KW_WHILE:
      emit1(l, kPlus);
      l.numbers = NUM_CONSTANT;
      break;
    case KW_OPERATOR:
      after_other(l);
      break;
    default:
      l.numbers = NUM_CONSTANT;
      break;
  }
  return s;
}

// A name at s (a letter): under N88-BASIC's rule the whole word, its letters, digits and
// points; under N-BASIC's the one letter. Stored in upper case; returns the position after
// it.
const uint8_t* store_name(const Dialect& d, const uint8_t* s, const uint8_t* e, Line& l) {
  const uint8_t* q = s + 1;
  if (d.keyword_rule == KEYWORD_DELIMITED)
    while (q < e && (is_letter(*q) || is_digit(*q) || *q == '.')) ++q;
  for (const uint8_t* p = s; p < q; ++p) emit1(l, d.upper[*p]);
  l.numbers = NUM_NAME;
  return q;
}

// A keyword, a name or a character that is itself at s. Returns the position after it,
// or nullptr on a fault (err set).
const uint8_t* crunch_word(const Dialect& d, const uint8_t* s, const uint8_t* e, Line& l,
                           unsigned text_line, TokenizeError& err) {
  const uint8_t c = *s;
  const Keyword* k = match_keyword(d, s, e);
  if (k != nullptr && keyword_stands(d, *k, s, e)) return store_keyword(*k, s, e, l);
  if (d.cls[c] == C_LETTER) return store_name(d, s, e, l);
  if (d.plain[c] != C_SELF) {
    fail_character(err, text_line, c);
    return nullptr;
  }
  emit1(l, c);
  after_other(l);
  return s + 1;
}

// ---------------------------------------------------------------------------------------
// Crunching a text line

// Copies the rest of the text line into a string, DATA or comment per the line's mode;
// returns where crunching goes on (e when the line is done).
const uint8_t* copy_raw(const uint8_t* s, const uint8_t* e, Line& l) {
  if (l.mode == MODE_REST) {
    emit(l, s, static_cast<size_t>(e - s));
    return e;
  }
  if (l.mode == MODE_STRING) {
    const void* z = memchr(s, kQuote, static_cast<size_t>(e - s));
    if (!z) {
      emit(l, s, static_cast<size_t>(e - s));
      return e;
    }
    const uint8_t* q = static_cast<const uint8_t*>(z) + 1;
    emit(l, s, static_cast<size_t>(q - s));
    l.mode = MODE_CODE;
    return q;
  }
  // DATA: up to a colon outside quotes; the colon is crunched as the statement's end.
  const uint8_t* q = s;
  while (q < e && !(*q == kColon && !l.data_quote)) {
    if (*q == kQuote) l.data_quote = !l.data_quote;
    ++q;
  }
  emit(l, s, static_cast<size_t>(q - s));
  if (q < e) l.mode = MODE_CODE;
  return q;
}

// Crunches the text s..e (one text line, without its line end) onto the program line.
// Returns 0, or 1 with err set.
int crunch(const Dialect& d, const uint8_t* s, const uint8_t* e, Line& l, unsigned text_line,
           TokenizeError& err) {
  while (s < e) {
    if (l.mode != MODE_CODE) {
      s = copy_raw(s, e, l);
      continue;
    }
    const uint8_t c = *s;
    switch (d.cls[c]) {
      case C_SPACE:  // as typed; what a digit is stays as it was
        emit1(l, c);
        ++s;
        break;
      case C_COLON:
        emit1(l, c);
        ++s;
        l.numbers = NUM_CONSTANT;
        break;
      case C_QUOTE:
        emit1(l, c);
        ++s;
        l.mode = MODE_STRING;
        break;
      case C_APOSTROPHE: {
        const uint8_t b[3] = {kColon, kRem, d.apostrophe_code};
        emit(l, b, 3);
        ++s;
        l.mode = MODE_REST;
        break;
      }
      case C_QUESTION:
        emit1(l, kPrint);
        ++s;
        l.numbers = NUM_CONSTANT;
        break;
      case C_DIGIT:
      case C_POINT:
        s = crunch_digits(s, e, l, text_line, err);
        break;
      case C_AMP: {
        const uint8_t* q = crunch_radix(s, e, l, text_line, err);
        if (q == s) {  // a lone '&'
          emit1(l, c);
          ++q;
        }
        s = q;
        l.numbers = NUM_CONSTANT;
        break;
      }
      case C_LETTER:
      case C_KEYWORD:
        s = crunch_word(d, s, e, l, text_line, err);
        break;
      case C_COMMA:
      case C_SELF:
        emit1(l, c);
        ++s;
        after_other(l);
        break;
      default:
        fail_character(err, text_line, c);
        return 1;
    }
    if (s == nullptr) return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------
// The program: text lines in, program lines out

bool is_blank(const uint8_t* s, const uint8_t* e) {
  for (; s < e; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

// Refuses a NUL byte wherever it stands: it would end a line of the program early.
int refuse_nul(const uint8_t* p, size_t n, TokenizeError& err) {
  const void* z = n ? memchr(p, 0, n) : nullptr;
  if (z == nullptr) return 0;
  unsigned line = 1;
  for (const uint8_t* q = p; q < static_cast<const uint8_t*>(z); ++q) line += *q == '\n';
  fail(err, line, "a NUL byte");
  return 1;
}

class Tokenizer {
 public:
  // stop: give up at the first write of out that fails (the caller wants nothing more
  // once out refuses a line: see tokenize_gives).
  Tokenizer(const Dialect& d, Output& out, TokenizeError& err, bool stop = false)
      : d_(d), out_(out), err_(err), stop_(stop) {}

  // One text line s..e (without its line end), the text's line `text_line`.
  int take_line(const uint8_t* s, const uint8_t* e, unsigned text_line) {
    if (is_blank(s, e)) return 0;
    if (!is_digit(*s)) return continue_line(s, e, text_line);
    return begin_line(s, e, text_line);
  }

  // In a text whose lines end in CR LF: s..e follows a bare LF, a line break inside the
  // program line above it, whatever it begins with.
  int take_after_break(const uint8_t* s, const uint8_t* e, unsigned text_line) {
    return continue_line(s, e, text_line);
  }

  // In a text whose lines end in CR LF: a line of its own, which begins with its number
  // (the machine's LOAD stops at any other: "Direct statement in file"), or with a space:
  // the indent after a 0x0A outside a string, which the lister writes as CR LF.
  int take_own_line(const uint8_t* s, const uint8_t* e, unsigned text_line) {
    if (is_blank(s, e)) return 0;
    if (*s == ' ') return continue_line(s, e, text_line);
    if (!is_digit(*s)) {
      fail(err_, text_line, "the line does not begin with a line number (the machine says Direct statement in file)");
      return 1;
    }
    return begin_line(s, e, text_line);
  }

  // The last program line and the end mark.
  int finish() {
    if (pending_ && flush() != 0) return 1;
    const uint8_t end_mark[2] = {0x00, 0x00};
    out_write(out_, end_mark, 2);
    if (out_.failed) {
      fail(err_, 0, "the tokenized program could not be written");
      return 1;
    }
    return 0;
  }

 private:
  // A text line that does not begin with a digit: it continues the program line above
  // it after a 0x0A line break, a line-number list ended.
  int continue_line(const uint8_t* s, const uint8_t* e, unsigned text_line) {
    if (!pending_) {
      fail(err_, text_line, "a program line starts with its number");
      return 1;
    }
    if (l_.mode == MODE_CODE) l_.numbers = NUM_CONSTANT;
    emit1(l_, kLineBreak);
    return crunch(d_, s, e, l_, text_line, err_);
  }

  // "NUMBER BODY": writes the line before, then crunches this one's body.
  int begin_line(const uint8_t* s, const uint8_t* e, unsigned text_line) {
    unsigned long number = 0;
    const uint8_t* q = s;
    while (q < e && is_digit(*q)) {
      if (number <= kLineNumberMax) number = number * 10 + unsigned(*q - '0');
      ++q;
    }
    if (number > kLineNumberMax) {
      fail(err_, text_line, "line number %.*s is out of range (0 to %u)",
           static_cast<int>(q - s > 20 ? 20 : q - s), reinterpret_cast<const char*>(s),
           kLineNumberMax);
      return 1;
    }
    if (pending_) {
      if (number <= l_.number) {
        fail(err_, text_line, "line numbers must rise: %lu after %u", number, l_.number);
        return 1;
      }
      if (flush() != 0) return 1;
    }
    if (q < e && *q == ' ') ++q;  // the separator the lister writes

    l_.len = 4;
    l_.over = false;
    l_.number = static_cast<unsigned>(number);
    l_.text_line = text_line;
    l_.buf[2] = static_cast<uint8_t>(number & 0xFF);
    l_.buf[3] = static_cast<uint8_t>(number >> 8);
    l_.mode = MODE_CODE;
    l_.data_quote = false;
    l_.numbers = NUM_CONSTANT;
    pending_ = true;
    return crunch(d_, q, e, l_, text_line, err_);
  }

  // Finishes the pending line: its end, its link, then one write.
  int flush() {
    if (l_.over) {
      fail(err_, l_.text_line, "line %u is too long: more than %u bytes tokenized", l_.number,
           static_cast<unsigned>(kTokenizedBodyMax));
      return 1;
    }
    l_.buf[l_.len++] = 0x00;
    const size_t next = d_.text_base + offset_ + l_.len;
    if (next + 2 > 0x10000) {
      fail(err_, l_.text_line, "the program is too large for the machine's text area");
      return 1;
    }
    l_.buf[0] = static_cast<uint8_t>(next & 0xFF);
    l_.buf[1] = static_cast<uint8_t>(next >> 8);
    out_write(out_, l_.buf, l_.len);
    offset_ += l_.len;
    pending_ = false;
    if (stop_ && out_.failed) {
      fail(err_, 0, "the tokenized program could not be written");
      return 1;
    }
    return 0;
  }

  const Dialect& d_;
  Output& out_;
  TokenizeError& err_;
  Line l_{};
  const bool stop_;
  bool pending_ = false;  // l_ holds a program line not yet written
  size_t offset_ = 0;     // bytes written so far
};

}  // namespace

namespace {

int tokenize_text(const char* text, size_t n, uint8_t os_type, Output& out, TokenizeError& err, bool stop) {
  err.line = 0;
  err.message[0] = '\0';
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* const end = p + n;
  if (refuse_nul(p, n, err) != 0) return 1;

  // A text more of whose line ends are CR LF than bare LF is one whose lines end in CR
  // LF: there a bare LF is a 0x0A inside a program line, never a line's end.
  size_t crlf_ends = 0, lf_ends = 0;
  for (const uint8_t* q = p; q < end && (q = static_cast<const uint8_t*>(memchr(q, '\n', static_cast<size_t>(end - q)))); ++q)
    ++(q > p && q[-1] == '\r' ? crlf_ends : lf_ends);
  const bool crlf = crlf_ends > lf_ends;
  Tokenizer t(dialect_for(os_type), out, err, stop);
  bool after_break = false;  // the text line before ended in a bare LF (CR LF texts)
  for (unsigned text_line = 1; p < end; ++text_line) {
    const void* nl = memchr(p, '\n', static_cast<size_t>(end - p));
    const uint8_t* e = nl ? static_cast<const uint8_t*>(nl) : end;
    const uint8_t* const s = p;
    p = nl ? e + 1 : end;
    const bool cr = e > s && e[-1] == '\r';
    if (cr) --e;
    if (!after_break && s < e && *s == kEndOfText) break;
    const int r = !crlf ? t.take_line(s, e, text_line)
                  : after_break ? t.take_after_break(s, e, text_line)
                                : t.take_own_line(s, e, text_line);
    if (r != 0) return 1;
    after_break = crlf && nl && !cr;
  }
  return t.finish();
}

// Compares what the tokenizer writes with the bytes wanted, as it writes them; a write
// that differs, or runs past their end, fails.
struct Compare {
  const uint8_t* want;
  size_t n;
  size_t at;
};

bool compare_write(void* ctx, const uint8_t* data, size_t n) {
  Compare& c = *static_cast<Compare*>(ctx);
  if (n > c.n - c.at || std::memcmp(c.want + c.at, data, n) != 0) return false;
  c.at += n;
  return true;
}

}  // namespace

int tokenize_program(const char* text, size_t n, uint8_t os_type, Output& out, TokenizeError& err) {
  return tokenize_text(text, n, os_type, out, err, false);
}

bool tokenize_gives(const char* text, size_t n, uint8_t os_type, const uint8_t* want, size_t want_n, size_t& made) {
  Compare c{want, want_n, 0};
  Output out{compare_write, &c, false};
  TokenizeError err;
  const bool same = tokenize_text(text, n, os_type, out, err, true) == 0;
  made = c.at;
  return same;
}
