// The tokenized-BASIC lister: turns the bytes of a "B" file into a plain-text listing.
//
// A program is a run of lines, each laid out as
//
//   offset  size  meaning
//   0       2     link word, little-endian; only its end-of-program test is used
//   2       2     line number, little-endian
//   4       n     body: characters and tokens
//   4+n     1     0x00, end of the line
//
// The program ends at a link value of zero: the stored word for N88-DISK BASIC, the stored
// word minus 0x8020 for Micro Disk Basic (so a stored 0x8020 there). The data is the whole
// cluster chain, so it usually runs on past that mark; nothing after it is read.
//
// Each program line becomes one output line, built in a LineBuffer and written with one
// call. Inside quotes, and after DATA, REM or the apostrophe, body bytes are copied
// unchanged; everywhere else each byte is looked up in token_table (through a per-byte
// table of texts and actions built from it once).
//
// Data that stops short:
//   - fewer than 2 bytes left for a link word, or a link word without both bytes of the
//     line number after it: no line is begun, nothing is written, the listing ends;
//   - a 4-byte header and nothing more: the line number and "\r\n" are written;
//   - a numeric constant or a function code whose operand bytes are cut off: nothing is
//     appended for it; the line is closed and written, and the listing ends;
//   - a look-ahead past the end (after a colon, PRINT or WHILE) matches nothing: the colon
//     is written as ":", PRINT gets its space, WHILE keeps nothing to drop.
// No byte at or past the end of the data is read.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/bytes.h"
#include "render/render.h"

namespace {

// Body bytes with a rule of their own.
constexpr uint8_t kLineBreak = 0x0A;
constexpr uint8_t kHexWord = 0x0C;     // &H and 2 bytes
constexpr uint8_t kLineNumber = 0x0E;  // 2 bytes, decimal
constexpr uint8_t kByteInt = 0x0F;     // 1 byte, decimal
constexpr uint8_t kDigit0 = 0x11;      // 0x11..0x1A: the digits 0..9
constexpr uint8_t kDigit9 = 0x1A;
constexpr uint8_t kWordInt = 0x1C;     // 2 bytes, decimal
constexpr uint8_t kSingle = 0x1D;      // 4 bytes, MBF single precision
constexpr uint8_t kFunction = 0xFF;    // 1 byte: index into function_table
constexpr uint8_t kQuote = 0x22;
constexpr uint8_t kColon = 0x3A;
constexpr uint8_t kData = 0x84;
constexpr uint8_t kRem = 0x8F;
constexpr uint8_t kPrint = 0x91;
constexpr uint8_t kElse = 0x9F;        // only after a colon
constexpr uint8_t kWhile = 0xAF;
constexpr uint8_t kApostrophe = 0xE9;  // only as 3A 8F E9
constexpr uint8_t kPlus = 0xF3;        // dropped after WHILE

constexpr uint16_t kMicroLinkBias = 0x8020;

// "00" to "99", for writing decimal numbers two digits at a time.
struct DigitPairs {
  char d[200];
};
constexpr DigitPairs make_digit_pairs() {
  DigitPairs p{};
  for (int i = 0; i < 100; ++i) {
    p.d[2 * i] = static_cast<char>('0' + i / 10);
    p.d[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return p;
}
constexpr DigitPairs kDigitPairs = make_digit_pairs();

// Decimal digits of v (0..65535) into out; returns how many (1..5).
inline size_t put_dec(unsigned v, char* out) {
  const size_t n = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
  char* q = out + n;
  while (v >= 100) {
    q -= 2;
    memcpy(q, kDigitPairs.d + (v % 100) * 2, 2);
    v /= 100;
  }
  if (v >= 10) {
    memcpy(q - 2, kDigitPairs.d + v * 2, 2);
  } else {
    q[-1] = static_cast<char>('0' + v);
  }
  return n;
}

// Upper-case hexadecimal digits of v without leading zeros; returns how many.
inline size_t put_hex(unsigned v, char* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  char tmp[8];
  size_t n = 0;
  do {
    tmp[n++] = kDigits[v & 0xF];
    v >>= 4;
  } while (v != 0);
  for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Appending to a LineBuffer's text while a program line is built. w is the next free
// byte and limit is text + kLineMaxChars; each helper returns the new w. Every piece goes
// in whole or not at all. (The position is passed by value, never through memory: a
// position kept in memory would have to be reloaded after every byte stored.)

inline char* put(char* w, const char* limit, uint8_t c) {
  if (w < limit) *w++ = static_cast<char>(c);
  return w;
}

inline char* put_n(char* w, const char* limit, const char* s, size_t n) {
  if (static_cast<size_t>(limit - w) >= n) {
    memcpy(w, s, n);
    w += n;
  }
  return w;
}

// A short piece from a fixed-size, padded field: the whole field is copied (the
// LineBuffer's slack takes the excess), then the position moves by the piece's length.
template <size_t N>
inline char* put_field(char* w, const char* limit, const char (&field)[N], size_t n) {
  static_assert(N <= 16, "the LineBuffer's slack holds 16 bytes");
  if (static_cast<size_t>(limit - w) >= n) {
    memcpy(w, field, N);
    w += n;
  }
  return w;
}

// Raw bytes, each a piece of its own: as many as still fit.
inline char* put_raw(char* w, const char* limit, const uint8_t* s, size_t n) {
  const size_t room = static_cast<size_t>(limit - w);
  if (n > room) n = room;
  memcpy(w, s, n);
  return w + n;
}

// The lister's "(...:%02x)" texts: head, two lower-case hex digits of v and ')', into out;
// returns the length (not NUL-terminated).
size_t hex_message(char* out, const char* head, unsigned v) {
  static const char kDigits[] = "0123456789abcdef";
  size_t n = strlen(head);
  memcpy(out, head, n);
  out[n++] = kDigits[(v >> 4) & 0xF];
  out[n++] = kDigits[v & 0xF];
  out[n++] = ')';
  return n;
}

// What the decoder does with a body byte outside strings and comments.
enum Action : uint8_t {
  ACT_PIECE = 0,  // append the byte's fixed text: itself, a keyword, a digit, a message
  ACT_END,        // 0x00: the line ends
  ACT_QUOTE,      // a string begins
  ACT_COLON,      // ':', "'" (3A 8F E9) or ELSE (3A 9F)
  ACT_REST,       // DATA, REM: the keyword, then the rest of the line unchanged
  ACT_PRINT,      // the keyword and perhaps a space
  ACT_WHILE,      // the keyword, dropping a following 0xF3
  ACT_OPERAND,    // a class-1 code with operand bytes
};

// token_table turned into what the decoder needs per byte: the text to append and the
// action. Built once from the table.
struct Piece {
  char text[16];  // NUL-padded
  uint8_t len;
  uint8_t action;
};

struct PieceTable {
  Piece piece[256];
};

void set_message(Piece& pc, const char* head, unsigned v) {
  pc.len = static_cast<uint8_t>(hex_message(pc.text, head, v));
}

PieceTable build_pieces() {
  PieceTable t;
  memset(&t, 0, sizeof t);
  for (unsigned b = 0; b < 256; ++b) {
    const Token& tok = token_table[b];
    Piece& pc = t.piece[b];
    pc.action = ACT_PIECE;
    switch (tok.kind) {
      case TOKEN_SELF:
        pc.text[0] = static_cast<char>(b);
        pc.len = 1;
        if (b == kQuote) pc.action = ACT_QUOTE;
        if (b == kColon) pc.action = ACT_COLON;
        break;
      case TOKEN_KEYWORD:
        memcpy(pc.text, tok.text, tok.len);
        pc.len = tok.len;
        if (b == kData || b == kRem) pc.action = ACT_REST;
        if (b == kPrint) pc.action = ACT_PRINT;
        if (b == kWhile) pc.action = ACT_WHILE;
        break;
      case TOKEN_SPECIAL:
        if (b == kLineBreak) {
          memcpy(pc.text, "\r\n", 2);
          pc.len = 2;
        } else if (b >= kDigit0 && b <= kDigit9) {
          pc.text[0] = static_cast<char>('0' + (b - kDigit0));
          pc.len = 1;
        } else if (b == kHexWord || b == kLineNumber || b == kByteInt || b == kWordInt ||
                   b == kSingle || b == kFunction) {
          pc.action = ACT_OPERAND;
        } else {
          set_message(pc, "(Unknown ???:", b);  // 0x1B, 0x1E, 0x1F
        }
        break;
      default:
        if (b == 0)
          pc.action = ACT_END;
        else
          set_message(pc, "(UnknownCode:", b);
        break;
    }
  }
  return t;
}

// The text of a single-precision constant (b is 0x1D) or of a function (0xFF) whose
// operand bytes start at p, into tmp (at least 48 bytes); returns its length. The caller
// has checked that the operands are there.
size_t long_operand_text(uint8_t b, const uint8_t* p, char* tmp) {
  if (b == kSingle) return format_single(p, tmp);
  const Token& f = function_table[p[0]];
  if (f.kind == TOKEN_KEYWORD) {
    memcpy(tmp, f.text, f.len);
    return f.len;
  }
  return hex_message(tmp, "(UnknownFunction:", p[0]);
}

// Operand bytes of the class-1 codes that have them.
inline size_t operand_size(uint8_t b) {
  switch (b) {
    case kByteInt:
    case kFunction:
      return 1;
    case kSingle:
      return 4;
    default:  // kHexWord, kLineNumber, kWordInt
      return 2;
  }
}

// Copies the rest of a program line unchanged (after DATA, REM or the apostrophe) up to
// its 0x00 or the end of the data; *pp moves past the 0x00.
inline char* copy_rest(const uint8_t** pp, const uint8_t* end, char* w, const char* limit) {
  const uint8_t* p = *pp;
  const void* z = memchr(p, 0, static_cast<size_t>(end - p));
  const uint8_t* stop = z ? static_cast<const uint8_t*>(z) : end;
  w = put_raw(w, limit, p, static_cast<size_t>(stop - p));
  *pp = stop == end ? end : stop + 1;
  return w;
}

// Decodes the body of one program line from *pp, up to and including its 0x00 or up to
// end, appending from w. *pp moves past the last byte taken; returns the new w.
char* decode_body(const PieceTable& table, const uint8_t** pp, const uint8_t* end, char* w,
                  const char* limit) {
  const uint8_t* p = *pp;
  while (p < end) {
    const uint8_t b = *p++;
    const Piece& pc = table.piece[b];
    if (pc.action == ACT_PIECE) {
      w = put_field(w, limit, pc.text, pc.len);
      continue;
    }
    switch (pc.action) {
      case ACT_END:
        *pp = p;
        return w;
      case ACT_QUOTE: {
        // The opening quote, the string, and the closing quote if the line has one;
        // a string left open runs to the end of the line.
        w = put(w, limit, b);
        const uint8_t* q = p;
        while (q < end && *q != 0 && *q != kQuote) ++q;
        w = put_raw(w, limit, p, static_cast<size_t>(q - p));
        p = q;
        if (p < end && *p == kQuote) {
          w = put(w, limit, kQuote);
          ++p;
        }
        break;
      }
      case ACT_COLON:
        if (p < end && p[0] == kRem && end - p >= 2 && p[1] == kApostrophe) {
          w = put(w, limit, '\'');
          p += 2;
          w = copy_rest(&p, end, w, limit);
          *pp = p;
          return w;
        }
        if (p < end && p[0] == kElse) {
          w = put_n(w, limit, "ELSE", 4);
          ++p;
          break;
        }
        w = put(w, limit, b);
        break;
      case ACT_REST:
        w = put_field(w, limit, pc.text, pc.len);
        w = copy_rest(&p, end, w, limit);
        *pp = p;
        return w;
      case ACT_PRINT:
        w = put_field(w, limit, pc.text, pc.len);
        if (!(p < end && (*p == ' ' || *p == '#' || *p == kQuote))) w = put(w, limit, ' ');
        break;
      case ACT_WHILE:
        w = put_field(w, limit, pc.text, pc.len);
        if (p < end && *p == kPlus) ++p;
        break;
      default: {  // ACT_OPERAND
        const size_t used = operand_size(b);
        if (static_cast<size_t>(end - p) < used) {
          p = end;  // cut off: nothing is appended
          break;
        }
        char tmp[64];
        size_t n;
        if (b == kByteInt) {
          n = put_dec(p[0], tmp);
        } else if (b == kLineNumber || b == kWordInt) {
          n = put_dec(u16le(p), tmp);
        } else if (b == kHexWord) {
          tmp[0] = '&';
          tmp[1] = 'H';
          n = 2 + put_hex(u16le(p), tmp + 2);
        } else {
          n = long_operand_text(b, p, tmp);
          w = put_n(w, limit, tmp, n);
          p += used;
          break;
        }
        // At most 6 characters ("&HFFFF"): copied as a fixed 8-byte block.
        char block[8];
        memcpy(block, tmp, sizeof block);
        w = put_field(w, limit, block, n);
        p += used;
        break;
      }
    }
  }
  *pp = p;
  return w;
}

}  // namespace

// The text of C's "%f" for an MBF single, trailing zeros removed.
//
// The value is m * 2^k with a 24-bit integer m, so "%f" can be reproduced exactly with
// integers: the integer part, and the six decimals rounded to nearest with ties to even
// (as glibc's and the current Windows C library's "%f" do; ties such as 0.0078125 occur).
// Values of 2^64 and above are whole numbers with no rounding at all; they are left to
// the C library's "%f".
size_t format_single(const uint8_t b[4], char* out) {
  char text[64];  // at most 47: sign, 39 digits, the point, six decimals
  size_t len = 0;
  if (b[3] == 0) {
    memcpy(text, "0.000000", 8);
    len = 8;
  } else {
    const bool negative = (b[2] & 0x80) != 0;
    // 24-bit mantissa with its implicit leading 1; value = m * 2^(exponent - 128 - 24).
    const uint64_t m = 0x800000u | (uint64_t(b[2] & 0x7F) << 16) | (uint64_t(b[1]) << 8) | b[0];
    const int k = int(b[3]) - 128 - 24;
    if (k > 40) {
      double v = std::ldexp(static_cast<double>(m), k);
      int n = snprintf(text, sizeof text, "%f", negative ? -v : v);
      len = n < 0 ? 0 : static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    } else {
      uint64_t whole = 0;
      uint64_t micro = 0;  // the six decimals
      if (k >= 0) {
        whole = m << k;
      } else if (-k < 45) {  // below 2^-21 the value rounds to 0.000000
        const unsigned s = static_cast<unsigned>(-k);
        const uint64_t mask = (uint64_t(1) << s) - 1;
        whole = s < 64 ? m >> s : 0;
        const uint64_t scaled = (m & mask) * 1000000u;  // below 2^44
        micro = scaled >> s;
        const uint64_t rest = scaled & mask;
        const uint64_t half = uint64_t(1) << (s - 1);
        if (rest > half || (rest == half && (micro & 1) != 0)) ++micro;
        if (micro == 1000000u) {
          micro = 0;
          ++whole;
        }
      }
      if (negative) text[len++] = '-';
      if (whole < 65536) {
        len += put_dec(static_cast<unsigned>(whole), text + len);
      } else {
        char digits[24];
        size_t n = 0;
        do {
          digits[n++] = static_cast<char>('0' + whole % 10);
          whole /= 10;
        } while (whole != 0);
        while (n > 0) text[len++] = digits[--n];
      }
      text[len++] = '.';
      const unsigned u = static_cast<unsigned>(micro);  // 0..999999
      memcpy(text + len, kDigitPairs.d + (u / 10000) * 2, 2);
      memcpy(text + len + 2, kDigitPairs.d + (u / 100 % 100) * 2, 2);
      memcpy(text + len + 4, kDigitPairs.d + (u % 100) * 2, 2);
      len += 6;
    }
  }
  while (len > 0 && text[len - 1] == '0') --len;
  memcpy(out, text, len);
  out[len] = '\0';
  return len;
}

void append_str(LineBuffer& lb, const char* text) {
  const size_t n = strlen(text);
  if (lb.len <= kLineMaxChars && n <= kLineMaxChars - lb.len) {
    memcpy(lb.text + lb.len, text, n);
    lb.len += n;
  }
}

void append_chr(LineBuffer& lb, char c) {
  if (lb.len < kLineMaxChars) lb.text[lb.len++] = c;
}

void single_to_text(LineBuffer& lb, const uint8_t b[4]) {
  char text[64];
  format_single(b, text);
  append_str(lb, text);
}

void list_basic(Output& out, const uint8_t* data, uint32_t length, uint8_t os_type) {
  if (length == 0) return;
  const uint8_t* p = data;
  const uint8_t* const end = data + length;
  static const PieceTable table = build_pieces();
  LineBuffer lb;
  while (end - p >= 2) {
    unsigned link = u16le(p);
    p += 2;
    if (os_type == OS_MICRO) link = (link - kMicroLinkBias) & 0xFFFFu;
    if (link == 0) return;  // end of the program
    if (end - p < 2) return;
    const unsigned number = u16le(p);
    p += 2;

    char* w = lb.text;
    const char* const limit = lb.text + kLineMaxChars;
    w += put_dec(number, w);
    *w++ = ' ';
    w = decode_body(table, &p, end, w, limit);
    // The line end always goes in: the text holds at most kLineMaxChars characters
    // and the buffer has room for the two bytes beyond them.
    *w++ = '\r';
    *w++ = '\n';
    lb.len = static_cast<size_t>(w - lb.text);
    out_write(out, lb.text, lb.len);
  }
}
