// The BASIC tokenizer (see tokenize.h for the text it takes and the bytes it writes).
//
// One pass over the text: each program line is crunched into a fixed buffer on the stack,
// its link is set once its length is known, and it is written with one call. The keyword
// index and the per-byte classes are built once from the lister's token tables.
#include "render/tokenize.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "render/render.h"

namespace {

constexpr uint8_t kRem = kTokenRem;
constexpr uint8_t kPrint = kTokenPrint;
constexpr uint8_t kGreater = 0xF0;
constexpr uint8_t kEqual = 0xF1;
constexpr uint8_t kLess = 0xF2;
constexpr uint8_t kMinus = 0xF4;
constexpr uint8_t kEndOfText = 0x1A;

constexpr unsigned kLineNumberMax = 65529;
constexpr unsigned kIntegerMax = 32767;
constexpr unsigned kSingleDigitsMax = 7;  // more significant digits make a double

// ---------------------------------------------------------------------------------------
// MBF numbers as the machine's number reader computes them

// value = m * 2^e with m of exactly w bits, or zero.
struct Binary {
  uint64_t m;
  int e;
  bool zero;
};

inline unsigned bit_length(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return v == 0 ? 0 : 64u - static_cast<unsigned>(__builtin_clzll(v));
#else
  unsigned n = 0;
  for (; v >= 0x10000; v >>= 16) n += 16;
  for (; v != 0; v >>= 1) ++n;
  return n;
#endif
}

// v * 2^e (v below 2^62) rounded half up to w bits.
Binary normalize(uint64_t v, int e, unsigned w) {
  if (v == 0) return {0, 0, true};
  const unsigned bits = bit_length(v);
  if (bits > w) {
    const unsigned s = bits - w;
    v = (v + (uint64_t(1) << (s - 1))) >> s;
    e += static_cast<int>(s);
    if ((v >> w) != 0) {  // rounded up to the next power of two
      v >>= 1;
      ++e;
    }
  } else {
    v <<= (w - bits);
    e -= static_cast<int>(w - bits);
  }
  return {v, e, false};
}

// The MBF exponent byte of x: value = (m / 2^w) * 2^(byte - 128).
inline long exponent_byte(const Binary& x, unsigned w) { return long(x.e) + long(w) + 128; }

// x * 10 as the machine multiplies by ten: 4x + x, rounded, then doubled.
inline Binary times_ten(const Binary& x, unsigned w) {
  if (x.zero) return x;
  return normalize(x.m * 5, x.e + 1, w);
}

// x / 10, rounded half up: the quotient to one bit more than the mantissa, then rounded
// on that bit.
inline Binary tenth(const Binary& x, unsigned w) {
  if (x.zero) return x;
  uint64_t q = (x.m << 5) / 10;  // 1.6 * 2^w <= q < 3.2 * 2^w
  int e = x.e - 5;
  if ((q >> (w + 1)) != 0) {
    q >>= 1;
    ++e;
  }
  uint64_t m = (q + 1) >> 1;
  ++e;
  if ((m >> w) != 0) {
    m >>= 1;
    ++e;
  }
  return {m, e, false};
}

// x + d for a digit d, rounded half up.
inline Binary plus_digit(const Binary& x, unsigned d, unsigned w) {
  if (d == 0) return x;
  if (x.zero) return normalize(d, 0, w);
  if (x.e <= 0) return normalize(x.m + (uint64_t(d) << -x.e), x.e, w);
  if (x.e < 5) return normalize((x.m << x.e) + d, 0, w);
  return x;  // d is below half of the last place
}

// The digits of a[0..na) then b[0..nb) times 10^exponent10, in w mantissa bits, into out
// (w / 8 + 1 bytes). Returns 1 when the value is too large.
int mbf_from_digits(const char* a, size_t na, const char* b, size_t nb, long exponent10,
                    unsigned w, uint8_t* out) {
  // The digits as an integer: exact while below 2^w, where the machine's steps lose
  // nothing; any further digit takes a rounded multiplication and addition.
  uint64_t v = 0;
  size_t k = 0;
  const size_t n = na + nb;
  for (; k < n; ++k) {
    const unsigned d = static_cast<unsigned>((k < na ? a[k] : b[k - na]) - '0');
    const uint64_t next = v * 10 + d;
    if ((next >> w) != 0) break;
    v = next;
  }
  Binary x = normalize(v, 0, w);
  for (; k < n; ++k) {
    const unsigned d = static_cast<unsigned>((k < na ? a[k] : b[k - na]) - '0');
    x = plus_digit(times_ten(x, w), d, w);
    if (!x.zero && exponent_byte(x, w) > 255) return 1;
  }
  for (; exponent10 > 0 && !x.zero; --exponent10) {
    x = times_ten(x, w);
    if (exponent_byte(x, w) > 255) return 1;
  }
  for (; exponent10 < 0 && !x.zero; ++exponent10) {
    x = tenth(x, w);
    if (exponent_byte(x, w) < 1) x.zero = true;  // below the smallest number: 0
  }
  const unsigned nbytes = w / 8;
  if (x.zero) {
    memset(out, 0, nbytes + 1);
    return 0;
  }
  const uint64_t m = x.m & ~(uint64_t(1) << (w - 1));  // the top bit is the sign: +
  for (unsigned i = 0; i < nbytes; ++i) out[i] = static_cast<uint8_t>(m >> (8 * i));
  out[nbytes] = static_cast<uint8_t>(exponent_byte(x, w));
  return 0;
}

// ---------------------------------------------------------------------------------------
// The dialect: token tables, the codes with rules of their own, the keyword index

enum KeywordKind : uint8_t {
  KW_PLAIN,
  KW_LINE,   // numbers after it are line numbers
  KW_ELSE,   // 3A and the ELSE code; numbers after it are line numbers
  KW_ERL,    // a number compared with it is a line number
  KW_REM,    // the rest of the line unchanged
  KW_DATA,   // the rest of the statement unchanged
  KW_PRINT,
  KW_WHILE,  // stored with a '+' token after it
};

struct Keyword {
  char text[10];  // upper case
  uint8_t len;
  uint8_t code[2];
  uint8_t ncode;
  uint8_t kind;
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

constexpr size_t kMaxKeywords = 512;

struct Dialect {
  uint16_t text_base;
  uint8_t else_code;
  uint8_t apostrophe_code;
  uint8_t cls[256];
  uint8_t plain[256];  // C_SELF or C_BAD: a character that starts no keyword after all
  uint8_t upper[256];
  Keyword kw[kMaxKeywords];
  uint16_t first[257];  // the keywords starting with byte c: kw[first[c] .. first[c + 1])
};

const char* const kLineKeywords[] = {"GOTO",   "GOSUB",  "THEN",   "RESTORE", "RUN",
                                     "LIST",   "LLIST",  "RESUME", "RETURN",  "DELETE",
                                     "RENUM",  "AUTO",   "EDIT"};

uint8_t kind_of(const char* text) {
  for (const char* k : kLineKeywords)
    if (strcmp(text, k) == 0) return KW_LINE;
  if (strcmp(text, "ELSE") == 0) return KW_ELSE;
  if (strcmp(text, "ERL") == 0) return KW_ERL;
  if (strcmp(text, "REM") == 0) return KW_REM;
  if (strcmp(text, "DATA") == 0) return KW_DATA;
  if (strcmp(text, "PRINT") == 0) return KW_PRINT;
  if (strcmp(text, "WHILE") == 0) return KW_WHILE;
  return KW_PLAIN;
}

void add_keyword(Keyword* list, size_t& n, const Token& t, uint8_t c0, uint8_t c1, uint8_t ncode,
                 uint8_t kind) {
  if (n >= kMaxKeywords) return;
  Keyword& k = list[n++];
  memset(&k, 0, sizeof k);
  memcpy(k.text, t.text, t.len);
  k.len = t.len;
  k.code[0] = c0;
  k.code[1] = c1;
  k.ncode = ncode;
  k.kind = kind;
}

void build_dialect(Dialect& d, const TokenSet& set, uint16_t text_base, bool go_to) {
  memset(&d, 0, sizeof d);
  const Token* const tokens = set.tokens;
  const Token* const functions = set.functions;
  const uint8_t else_code = set.else_code;
  const uint8_t apostrophe_code = set.apostrophe_code;
  d.text_base = text_base;
  d.else_code = else_code;
  d.apostrophe_code = apostrophe_code;

  // Every keyword of both tables, statements before functions.
  Keyword all[kMaxKeywords];
  size_t n = 0;
  bool have_else = false;
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = tokens[b];
    if (t.kind != TOKEN_KEYWORD || b == apostrophe_code) continue;
    uint8_t kind = kind_of(t.text);
    if (b == else_code) kind = KW_ELSE;
    if (kind == KW_WHILE && b != set.while_code) kind = KW_PLAIN;
    if (kind == KW_ELSE) {
      add_keyword(all, n, t, kColon, else_code, 2, KW_ELSE);
      have_else = true;
    } else {
      add_keyword(all, n, t, static_cast<uint8_t>(b), 0, 1, kind);
    }
  }
  if (!have_else) {
    Token t{TOKEN_KEYWORD, 4, {'E', 'L', 'S', 'E'}};
    add_keyword(all, n, t, kColon, else_code, 2, KW_ELSE);
  }
  // N-BASIC takes GOTO typed as GO TO too (and lists it GOTO).
  for (unsigned b = 0; go_to && b < 256; ++b)
    if (tokens[b].kind == TOKEN_KEYWORD && strcmp(tokens[b].text, "GOTO") == 0) {
      Token t{TOKEN_KEYWORD, 5, {'G', 'O', ' ', 'T', 'O'}};
      add_keyword(all, n, t, static_cast<uint8_t>(b), 0, 1, KW_LINE);
    }
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = functions[b];
    if (t.kind == TOKEN_KEYWORD) add_keyword(all, n, t, kFunction, static_cast<uint8_t>(b), 2, KW_PLAIN);
  }

  // Bucketed by first character, longest first; equal lengths keep the order above.
  size_t out = 0;
  for (unsigned c = 0; c < 256; ++c) {
    d.first[c] = static_cast<uint16_t>(out);
    for (unsigned len = 9; len >= 1; --len)
      for (size_t i = 0; i < n; ++i)
        if (static_cast<uint8_t>(all[i].text[0]) == c && all[i].len == len) d.kw[out++] = all[i];
  }
  d.first[256] = static_cast<uint16_t>(out);

  for (unsigned c = 0; c < 256; ++c) {
    d.upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    uint8_t cl = C_BAD;
    if (c < 0x80 && tokens[c].kind == TOKEN_SELF) cl = C_SELF;
    if (d.first[c + 1] != d.first[c]) cl = C_KEYWORD;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) cl = C_LETTER;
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
    d.plain[c] = c >= 0x20 && c < 0x80 && tokens[c].kind == TOKEN_SELF ? C_SELF : C_BAD;
  }
}

const Dialect& dialect_for(uint8_t os_type) {
  static const Dialect* const n88 = [] {
    static Dialect d;
    build_dialect(d, tokens_for(OS_N88), kN88TextBase, false);
    return &d;
  }();
  static const Dialect* const micro = [] {
    static Dialect d;
    build_dialect(d, tokens_for(OS_MICRO), kMicroTextBase, true);
    return &d;
  }();
  return os_type == OS_MICRO ? *micro : *n88;
}

// ---------------------------------------------------------------------------------------
// Crunching

enum Mode : uint8_t {
  MODE_CODE,    // crunching
  MODE_STRING,  // inside quotes
  MODE_REST,    // after REM or the apostrophe: to the end of the line
  MODE_DATA,    // after DATA: to a colon outside quotes
};

struct Line {
  uint8_t buf[4 + kTokenizedBodyMax + 1];  // link, number, body, 00
  size_t len;                               // bytes in buf
  bool over;                                // the body outgrew kTokenizedBodyMax
  unsigned number;
  unsigned text_line;                       // where it begins in the text
  // Crunching state, kept over the text lines that continue the program line.
  uint8_t mode;
  bool data_quote;    // inside quotes after DATA
  bool line_numbers;  // a number is a line number
  bool erl;           // after ERL: a number compared with it is a line number
  bool name;          // the last character was part of a name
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

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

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
void describe(uint8_t c, char out[16]) {
  if (c > 0x20 && c < 0x7F)
    snprintf(out, 16, "'%c'", c);
  else
    snprintf(out, 16, "byte 0x%02X", c);
}

// A decimal constant at s (a digit, or a point before a digit). Appends its token and
// returns the position after it, or nullptr when it is too large (err set).
const uint8_t* crunch_number(const uint8_t* s, const uint8_t* e, Line& l, unsigned text_line,
                             TokenizeError& err) {
  const uint8_t* const start = s;
  const uint8_t* int_begin = s;
  while (s < e && is_digit(*s)) ++s;
  const uint8_t* int_end = s;
  const uint8_t* frac_begin = s;
  const uint8_t* frac_end = s;
  bool point = false;
  if (s < e && *s == '.') {
    point = true;
    frac_begin = ++s;
    while (s < e && is_digit(*s)) ++s;
    frac_end = s;
  }
  char exp_letter = 0;
  long exponent = 0;
  if (s < e && (*s == 'E' || *s == 'e' || *s == 'D' || *s == 'd')) {
    const uint8_t* q = s + 1;
    bool negative = false;
    if (q < e && (*q == '+' || *q == '-')) negative = *q++ == '-';
    if (q < e && is_digit(*q)) {
      exp_letter = static_cast<char>(*s & ~0x20);
      while (q < e && is_digit(*q)) {
        if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (negative) exponent = -exponent;
      s = q;
    }
  }
  char suffix = 0;
  if (s < e && (*s == '!' || *s == '#')) suffix = static_cast<char>(*s++);

  // The significant digits: from the first that is not a leading zero.
  while (int_begin < int_end && *int_begin == '0') ++int_begin;
  if (int_begin == int_end)
    while (frac_begin < frac_end && *frac_begin == '0') ++frac_begin;
  const size_t nint = static_cast<size_t>(int_end - int_begin);
  const size_t nfrac = static_cast<size_t>(frac_end - frac_begin);
  const size_t significant = nint + nfrac;
  const long places = static_cast<long>(frac_end - (point ? int_end + 1 : int_end));

  bool dbl;
  if (suffix == '#' || exp_letter == 'D') {
    dbl = true;
  } else if (suffix == '!') {
    dbl = false;
  } else if (point || exp_letter == 'E') {
    dbl = significant > kSingleDigitsMax;
  } else {
    if (significant <= 5) {
      unsigned v = 0;
      for (const uint8_t* q = int_begin; q < int_end; ++q) v = v * 10 + unsigned(*q - '0');
      if (v <= kIntegerMax) {
        if (v <= 9) {
          emit1(l, static_cast<uint8_t>(kDigit0 + v));
        } else if (v <= 255) {
          const uint8_t b[2] = {kByteInt, static_cast<uint8_t>(v)};
          emit(l, b, 2);
        } else {
          emit_word(l, kWordInt, v);
        }
        return s;
      }
    }
    dbl = significant > kSingleDigitsMax;
  }
  uint8_t b[9];
  b[0] = dbl ? kDouble : kSingle;
  if (mbf_from_digits(reinterpret_cast<const char*>(int_begin), nint,
                      reinterpret_cast<const char*>(frac_begin), nfrac, exponent - places,
                      dbl ? 56 : 24, b + 1) != 0) {
    fail(err, text_line, "the number %.*s is too large for %s precision",
         static_cast<int>(s - start > 40 ? 40 : s - start), reinterpret_cast<const char*>(start),
         dbl ? "double" : "single");
    return nullptr;
  }
  emit(l, b, dbl ? 9 : 5);
  return s;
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
      case C_SPACE:
        emit1(l, c);
        ++s;
        l.name = false;
        break;
      case C_COMMA:
        emit1(l, c);
        ++s;
        l.name = l.erl = false;
        break;
      case C_COLON:
        emit1(l, c);
        ++s;
        l.name = l.line_numbers = l.erl = false;
        break;
      case C_QUOTE:
        emit1(l, c);
        ++s;
        l.mode = MODE_STRING;
        l.name = l.line_numbers = l.erl = false;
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
        l.name = l.line_numbers = l.erl = false;
        if (s < e && *s == ' ' && (s + 1 == e || s[1] == kColon)) ++s;  // the lister's space
        break;
      case C_DIGIT:
      case C_POINT: {
        if (l.name) {  // digits and points inside a name
          emit1(l, c);
          ++s;
          break;
        }
        if (c == '.' && !(s + 1 < e && is_digit(s[1]) && !l.line_numbers && !l.erl)) {
          emit1(l, c);
          ++s;
          l.line_numbers = l.erl = false;
          break;
        }
        if (l.line_numbers || l.erl) {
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
            return 1;
          }
          emit_word(l, kLineNumber, static_cast<unsigned>(v));
          s = q;
          l.erl = false;
          break;
        }
        s = crunch_number(s, e, l, text_line, err);
        if (!s) return 1;
        break;
      }
      case C_AMP: {
        const uint8_t* q = crunch_radix(s, e, l, text_line, err);
        if (!q) return 1;
        if (q == s) {
          emit1(l, c);
          ++s;
        } else {
          s = q;
        }
        l.name = l.line_numbers = l.erl = false;
        break;
      }
      case C_LETTER:
      case C_KEYWORD: {
        const uint8_t u = d.upper[c];
        const size_t room = static_cast<size_t>(e - s);
        const Keyword* k = d.kw + d.first[u];
        const Keyword* const kend = d.kw + d.first[u + 1];
        for (; k < kend; ++k) {
          if (k->len > room) continue;
          size_t i = 1;
          while (i < k->len && d.upper[s[i]] == static_cast<uint8_t>(k->text[i])) ++i;
          if (i == k->len) break;
        }
        if (k == kend) {
          if (d.cls[c] != C_LETTER && d.plain[c] != C_SELF) {
            char what[16];
            describe(c, what);
            fail(err, text_line, "%s cannot stand outside a string or a comment", what);
            return 1;
          }
          emit1(l, u);  // a letter of a name (or a character that is itself)
          ++s;
          l.name = d.cls[c] == C_LETTER;
          l.line_numbers = l.erl = false;
          break;
        }
        s += k->len;
        emit(l, k->code, k->ncode);
        l.name = false;
        const uint8_t code = k->code[0];
        switch (k->kind) {
          case KW_LINE:
          case KW_ELSE:
            l.line_numbers = true;
            l.erl = false;
            break;
          case KW_ERL:
            l.line_numbers = false;
            l.erl = true;
            break;
          case KW_REM:
            l.mode = MODE_REST;
            break;
          case KW_DATA:
            l.mode = MODE_DATA;
            l.data_quote = false;
            l.line_numbers = l.erl = false;
            break;
          case KW_PRINT:
            l.line_numbers = l.erl = false;
            if (s < e && *s == ' ' && (s + 1 == e || s[1] == kColon)) ++s;  // the lister's space
            break;
          case KW_WHILE:
            emit1(l, kPlus);
            l.line_numbers = l.erl = false;
            break;
          default:
            // A range or a list of line numbers goes on over a minus sign; a comparison
            // with ERL over the comparison operators.
            if (code != kMinus) l.line_numbers = false;
            if (code != kEqual && code != kLess && code != kGreater) l.erl = false;
            break;
        }
        break;
      }
      case C_SELF:
        emit1(l, c);
        ++s;
        l.name = l.line_numbers = l.erl = false;
        break;
      default: {
        char what[16];
        describe(c, what);
        fail(err, text_line, "%s cannot stand outside a string or a comment", what);
        return 1;
      }
    }
  }
  return 0;
}

bool is_blank(const uint8_t* s, const uint8_t* e) {
  for (; s < e; ++s)
    if (*s != ' ' && *s != '\t') return false;
  return true;
}

}  // namespace

int decimal_to_mbf(const char* digits, size_t ndigits, long exponent10, unsigned width,
                   uint8_t* out) {
  return mbf_from_digits(digits, ndigits, nullptr, 0, exponent10, width == 8 ? 56 : 24, out);
}

int tokenize_program(const char* text, size_t n, uint8_t os_type, Output& out,
                     TokenizeError& err) {
  err.line = 0;
  err.message[0] = '\0';
  const Dialect& d = dialect_for(os_type);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* const end = p + n;

  // A NUL byte would end a line of the program early: refused wherever it stands.
  if (const void* z = n ? memchr(p, 0, n) : nullptr) {
    unsigned line = 1;
    for (const uint8_t* q = p; q < static_cast<const uint8_t*>(z); ++q) line += *q == '\n';
    fail(err, line, "a NUL byte");
    return 1;
  }

  Line l{};
  bool pending = false;  // l holds a program line not yet written
  size_t offset = 0;         // bytes written so far
  unsigned text_line = 0;

  // Finishes the pending line: its link, then one write.
  auto flush = [&]() -> int {
    if (l.over) {
      fail(err, l.text_line, "line %u is too long: more than %u bytes tokenized", l.number,
           static_cast<unsigned>(kTokenizedBodyMax));
      return 1;
    }
    l.buf[l.len++] = 0x00;
    const size_t next = d.text_base + offset + l.len;
    if (next + 2 > 0x10000) {
      fail(err, l.text_line, "the program is too large for the machine's text area");
      return 1;
    }
    l.buf[0] = static_cast<uint8_t>(next & 0xFF);
    l.buf[1] = static_cast<uint8_t>(next >> 8);
    out_write(out, l.buf, l.len);
    offset += l.len;
    pending = false;
    return 0;
  };

  while (p < end) {
    const void* nl = memchr(p, '\n', static_cast<size_t>(end - p));
    const uint8_t* const next = nl ? static_cast<const uint8_t*>(nl) + 1 : end;
    const uint8_t* e = nl ? static_cast<const uint8_t*>(nl) : end;
    if (e > p && e[-1] == '\r') --e;
    const uint8_t* s = p;
    p = next;
    ++text_line;
    if (s < e && *s == kEndOfText) break;
    if (is_blank(s, e)) continue;

    if (!is_digit(*s)) {  // continues the program line above
      if (!pending) {
        fail(err, text_line, "a program line starts with its number");
        return 1;
      }
      if (l.mode == MODE_CODE) {
        l.name = l.line_numbers = l.erl = false;
      }
      emit1(l, kLineBreak);
      if (crunch(d, s, e, l, text_line, err) != 0) return 1;
      continue;
    }

    unsigned long number = 0;
    const uint8_t* q = s;
    while (q < e && is_digit(*q)) {
      if (number <= kLineNumberMax) number = number * 10 + unsigned(*q - '0');
      ++q;
    }
    if (number > kLineNumberMax) {
      fail(err, text_line, "line number %.*s is out of range (0 to %u)",
           static_cast<int>(q - s > 20 ? 20 : q - s), reinterpret_cast<const char*>(s), kLineNumberMax);
      return 1;
    }
    if (pending) {
      if (number <= l.number) {
        fail(err, text_line, "line numbers must rise: %lu after %u", number, l.number);
        return 1;
      }
      if (flush() != 0) return 1;
    }
    if (q < e && *q == ' ') ++q;  // the separator the lister writes

    l.len = 4;
    l.over = false;
    l.number = static_cast<unsigned>(number);
    l.text_line = text_line;
    l.buf[2] = static_cast<uint8_t>(number & 0xFF);
    l.buf[3] = static_cast<uint8_t>(number >> 8);
    l.mode = MODE_CODE;
    l.data_quote = l.line_numbers = l.erl = l.name = false;
    pending = true;
    if (crunch(d, q, e, l, text_line, err) != 0) return 1;
  }
  if (pending && flush() != 0) return 1;
  const uint8_t end_mark[2] = {0x00, 0x00};
  out_write(out, end_mark, 2);
  if (out.failed) {
    fail(err, 0, "the tokenized program could not be written");
    return 1;
  }
  return 0;
}
