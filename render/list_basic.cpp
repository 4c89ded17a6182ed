// The tokenized-BASIC lister: turns the bytes of a "B" file into a plain-text listing.
//
// A program is a run of lines, each laid out as
//
//   offset  size  meaning
//   0       2     link word, little-endian: the address of the next line
//   2       2     line number, little-endian
//   4       n     body: characters and tokens
//   4+n     1     0x00, end of the line
//
// The program ends at a link of zero. A Micro Disk Basic program (an N-BASIC program,
// whose text starts at 0x8021) also ends at a stored 0x8020, the address before its text.
// The data is the whole cluster chain, so it usually runs on past that mark; nothing
// after it is read.
//
// The dialect picks the token tables: N88-BASIC's for N88-DISK BASIC, N-BASIC's for
// Micro Disk Basic. Each has its own codes for ELSE (stored after a colon) and for the
// apostrophe (stored as colon, REM and its own code); only N88-BASIC has WHILE.
//
// Each program line becomes one output line, built in a LineBuffer and written with one
// call. Inside quotes, after REM or the apostrophe (to the line's end) and in the items
// of DATA (up to a colon outside quotes), body bytes are copied unchanged; everywhere
// else each byte is looked up in the dialect's table (through a per-byte table of texts
// and actions made from it when the program is compiled).
//
// Numeric constants: &O and &H words, line numbers, one-byte and signed two-byte
// integers, singles and doubles (as the machine's LIST writes them, basic_numbers.cpp),
// and line pointers. A line pointer is what the machine leaves in place of a line number
// once the program has run: the address of the 0x00 that ends the line before the target.
// The program's own links give its load address, so a pointer that lands on one of its
// lines is written as that line's number; any other pointer as an unknown code.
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
#include <cstring>
#include <vector>

#include "host/bytes.h"
#include "render/digits.h"
#include "render/render.h"

namespace {

constexpr uint16_t kMicroLinkBias = 0x8020;


// The texts of 16-bit numbers, made in a word and stored whole: out has room for 8 bytes,
// of which those past the text are scratch. Each returns the text's length.

// Decimal digits of v (0..65535).
inline size_t put_dec(unsigned v, char* out) {
  static constexpr uint32_t kPowers[6] = {1, 10, 100, 1000, 10000, 100000};
  const unsigned t = (static_cast<unsigned>(used_bits(v | 1)) * 1233) >> 12;  // log10(2) ~ 1233 / 4096
  const unsigned n = t + ((v | 1) >= kPowers[t]);  // 1..5 (v | 1 has v's count of digits)
  store_word(out, digit_word(v) >> (8 * (8 - n)));
  return n;
}

// Upper-case hexadecimal digits of v (0..65535), no leading zeros.
inline size_t put_hex(unsigned v, char* out) {
  const uint64_t nibbles = ((v >> 12) & 0xFu) | ((v >> 8) & 0xFu) << 8 | ((v >> 4) & 0xFu) << 16 |
                           uint64_t(v & 0xFu) << 24;  // the first digit lowest
  const uint64_t letters = ((nibbles + 0x06060606u) >> 4) & 0x01010101u;  // 1 for A to F
  const unsigned n = (static_cast<unsigned>(used_bits(v | 1)) + 3) / 4;
  store_word(out, (nibbles + 0x30303030u + letters * 7) >> (8 * (4 - n)));
  return n;
}

// Octal digits of v (0..65535), no leading zeros.
inline size_t put_octal(unsigned v, char* out) {
  uint64_t digits = 0;  // six, the first lowest
  for (int i = 0; i < 6; ++i) digits |= uint64_t((v >> (15 - 3 * i)) & 7u) << (8 * i);
  const unsigned n = (static_cast<unsigned>(used_bits(v | 1)) + 2) / 3;
  store_word(out, (digits + 0x303030303030u) >> (8 * (6 - n)));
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
constexpr size_t hex_message(char* out, const char* head, unsigned v) {
  constexpr char kDigits[] = "0123456789abcdef";
  size_t n = 0;
  for (; head[n] != '\0'; ++n) out[n] = head[n];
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
  ACT_COLON,      // ':', "'" (3A 8F apostrophe) or ELSE (3A else)
  ACT_REST,       // REM: the keyword, then the rest of the line unchanged
  ACT_DATA,       // DATA: the keyword, then its items unchanged up to a colon outside quotes
  ACT_PRINT,      // the keyword and perhaps a space
  ACT_WHILE,      // the keyword, dropping a following 0xF3
  ACT_OPERAND,    // a class-1 code with operand bytes
};

// Operand bytes of the class-1 codes that have them.
constexpr size_t operand_size(unsigned b) {
  switch (b) {
    case kByteInt:
    case kFunction:
      return 1;
    case kSingle:
      return 4;
    case kDouble:
      return 8;
    default:  // kOctalWord, kHexWord, kLinePointer, kLineNumber, kWordInt
      return 2;
  }
}

// A dialect's token table turned into what the decoder needs per byte: the text to
// append and the action. Built when the program is compiled.
struct Piece {
  char text[16];  // NUL-padded
  uint8_t len;
  uint8_t action;
};

struct PieceTable {
  Piece piece[256];
  const Token* functions;
  uint8_t else_code;
  uint8_t apostrophe_code;
};

constexpr void set_text(Piece& pc, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) pc.text[i] = text[i];
  pc.len = static_cast<uint8_t>(n);
}

constexpr PieceTable make_pieces(const TokenSet& set) {
  PieceTable t{};
  t.functions = set.functions;
  t.else_code = set.else_code;
  t.apostrophe_code = set.apostrophe_code;
  for (unsigned b = 0; b < 256; ++b) {
    const Token& tok = set.tokens[b];
    Piece& pc = t.piece[b];
    pc.action = ACT_PIECE;
    switch (tok.kind) {
      case TOKEN_SELF: {
        const char self[1] = {static_cast<char>(b)};
        set_text(pc, self, 1);
        if (b == kQuote) pc.action = ACT_QUOTE;
        if (b == kColon) pc.action = ACT_COLON;
        break;
      }
      case TOKEN_KEYWORD:
        set_text(pc, tok.text, tok.len);
        if (b == kTokenRem) pc.action = ACT_REST;
        if (b == kTokenData) pc.action = ACT_DATA;
        if (b == kTokenPrint) pc.action = ACT_PRINT;
        if (set.while_code != 0 && b == set.while_code) pc.action = ACT_WHILE;
        break;
      case TOKEN_SPECIAL:
        if (b == kLineBreak) {
          set_text(pc, "\r\n", 2);
        } else if (b >= kDigit0 && b <= kDigit9) {
          const char digit[1] = {static_cast<char>('0' + (b - kDigit0))};
          set_text(pc, digit, 1);
        } else if (b == kOctalWord || b == kHexWord || b == kLinePointer || b == kLineNumber ||
                   b == kByteInt || b == kWordInt || b == kSingle || b == kDouble ||
                   b == kFunction) {
          pc.action = ACT_OPERAND;
        } else {
          pc.len = static_cast<uint8_t>(hex_message(pc.text, "(Unknown ???:", b));  // 0x1B, 0x1E
        }
        break;
      default:
        if (b == 0)
          pc.action = ACT_END;
        else
          pc.len = static_cast<uint8_t>(hex_message(pc.text, "(UnknownCode:", b));
        break;
    }
  }
  return t;
}

constexpr PieceTable kN88Pieces = make_pieces(kN88Tokens);
constexpr PieceTable kNbasicPieces = make_pieces(kNbasicTokens);

// The lines of a program as the lister walks them, for resolving line pointers: where
// each begins in the data and its number. Gathered on the first pointer met.
class LineMap {
 public:
  LineMap(const PieceTable& table, const uint8_t* data, const uint8_t* end, uint8_t os_type)
      : table_(table), data_(data), end_(end), os_type_(os_type) {}
  // The number of the line whose preceding 0x00 is at `address`; false if the program's
  // bytes do not place such a line.
  bool resolve(unsigned address, unsigned* number);

 private:
  void gather();
  const PieceTable& table_;
  const uint8_t* data_;
  const uint8_t* end_;
  uint8_t os_type_;
  bool gathered_ = false;
  bool based_ = false;
  unsigned base_ = 0;  // load address of the data's first byte
  std::vector<uint32_t> starts_;
  std::vector<uint16_t> numbers_;
};

char* decode_body(const PieceTable& table, const uint8_t** pp, const uint8_t* end, char* w,
                  const char* limit, LineMap* lines);

// The link and number of the line at *pp, or false at the end of the program (or of the
// data); *pp moves past the header.
inline bool line_header(const uint8_t** pp, const uint8_t* end, uint8_t os_type,
                        unsigned* link, unsigned* number) {
  const uint8_t* p = *pp;
  if (end - p < 2) return false;
  *link = u16le(p);
  if (*link == 0 || (os_type == OS_MICRO && *link == kMicroLinkBias)) return false;
  if (end - p < 4) return false;
  *number = u16le(p + 2);
  *pp = p + 4;
  return true;
}

void LineMap::gather() {
  gathered_ = true;
  const uint8_t* p = data_;
  LineBuffer scratch;
  unsigned link;
  unsigned number;
  while (line_header(&p, end_, os_type_, &link, &number)) {
    starts_.push_back(static_cast<uint32_t>(p - 4 - data_));
    numbers_.push_back(static_cast<uint16_t>(number));
    decode_body(table_, &p, end_, scratch.text, scratch.text + kLineMaxChars, nullptr);
    if (starts_.size() == 1) {
      // The first line's link is the address of what follows it: the second line or
      // the end mark.
      base_ = (link - static_cast<unsigned>(p - data_)) & 0xFFFFu;
      based_ = true;
    }
  }
}

bool LineMap::resolve(unsigned address, unsigned* number) {
  if (!gathered_) gather();
  if (!based_) return false;
  const uint32_t target = (address + 1 - base_) & 0xFFFFu;
  size_t lo = 0;
  size_t hi = starts_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (starts_[mid] < target)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == starts_.size() || starts_[lo] != target) return false;
  *number = numbers_[lo];
  return true;
}

// The text of a function (0xFF) whose code is c, into tmp; returns its length.
inline size_t function_text(const PieceTable& table, uint8_t c, char* tmp) {
  const Token& f = table.functions[c];
  if (f.kind == TOKEN_KEYWORD) {
    memcpy(tmp, f.text, f.len);
    return f.len;
  }
  return hex_message(tmp, "(UnknownFunction:", c);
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

// Copies the items of a DATA statement unchanged: up to the line's 0x00, the end of the
// data, or a colon outside quotes, where the next statement begins (the machine stores a
// DATA statement's text as typed and tokenizes what follows that colon). *pp moves to
// the byte that stopped the copy, which is not taken.
inline char* copy_data(const uint8_t** pp, const uint8_t* end, char* w, const char* limit) {
  const uint8_t* p = *pp;
  const uint8_t* q = p;
  bool quoted = false;
  while (q < end && *q != 0 && (quoted || *q != kColon)) {
    if (*q == kQuote) quoted = !quoted;
    ++q;
  }
  w = put_raw(w, limit, p, static_cast<size_t>(q - p));
  *pp = q;
  return w;
}

// The text of a class-1 code b whose operand bytes (all of them there) start at p: a
// number, a line pointer's line number, a function. (The switch is on the code itself,
// not on a property looked up from it: a jump on the byte is resolved the sooner.)
inline char* put_operand(const PieceTable& table, uint8_t b, const uint8_t* p, char* w,
                         const char* limit, LineMap* lines) {
  // With room for a number's text and its scratch the text is written in place;
  // otherwise it is made aside and goes in whole or not at all.
  char tmp[kNumberRoom];
  const bool in_place = static_cast<size_t>(limit - w) >= kNumberRoom;
  char* const t = in_place ? w : tmp;
  size_t n;
  switch (b) {
    case kByteInt:
      n = put_dec(p[0], t);
      break;
    case kLineNumber:
      n = put_dec(u16le(p), t);
      break;
    case kWordInt: {
      const unsigned v = u16le(p);
      t[0] = '-';
      const unsigned minus = v >> 15;
      n = minus + put_dec(minus ? 0x10000u - v : v, t + minus);
      break;
    }
    case kHexWord:
      t[0] = '&';
      t[1] = 'H';
      n = 2 + put_hex(u16le(p), t + 2);
      break;
    case kOctalWord:
      t[0] = '&';
      t[1] = 'O';
      n = 2 + put_octal(u16le(p), t + 2);
      break;
    case kLinePointer: {
      unsigned number;
      if (lines != nullptr && lines->resolve(u16le(p), &number))
        n = put_dec(number, t);
      else
        n = hex_message(t, "(UnknownCode:", kLinePointer);
      break;
    }
    case kSingle:
      n = format_single_in_room(p, t);
      break;
    case kDouble:
      n = format_double_in_room(p, t);
      break;
    default:  // kFunction
      n = function_text(table, p[0], t);
      break;
  }
  return in_place ? w + n : put_n(w, limit, tmp, n);
}

// Decodes the body of one program line from *pp, up to and including its 0x00 or up to
// end, appending from w. *pp moves past the last byte taken; returns the new w. Line
// pointers are resolved through `lines`; without it they are unknown codes.
char* decode_body(const PieceTable& table, const uint8_t** pp, const uint8_t* end, char* w,
                  const char* limit, LineMap* lines) {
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
      case ACT_COLON:  // ':', or the apostrophe (3A 8F code) and the rest, or ELSE (3A code)
        if (end - p >= 2 && p[0] == kTokenRem && p[1] == table.apostrophe_code) {
          p += 2;
          w = copy_rest(&p, end, put(w, limit, '\''), limit);
          *pp = p;
          return w;
        }
        if (p < end && p[0] == table.else_code) {
          w = put_n(w, limit, "ELSE", 4);
          ++p;
        } else {
          w = put(w, limit, b);
        }
        break;
      case ACT_REST:
        w = copy_rest(&p, end, put_field(w, limit, pc.text, pc.len), limit);
        *pp = p;
        return w;
      case ACT_DATA:
        w = copy_data(&p, end, put_field(w, limit, pc.text, pc.len), limit);
        break;
      case ACT_PRINT:  // and a space unless one, '#' or a string follows
        w = put_field(w, limit, pc.text, pc.len);
        if (!(p < end && (*p == ' ' || *p == '#' || *p == kQuote))) w = put(w, limit, ' ');
        break;
      case ACT_WHILE:  // and the '+' stored after it dropped
        w = put_field(w, limit, pc.text, pc.len);
        if (p < end && *p == kPlus) ++p;
        break;
      default: {  // ACT_OPERAND
        const size_t used = operand_size(b);
        if (static_cast<size_t>(end - p) < used) {
          p = end;  // cut off: nothing is appended
          break;
        }
        w = put_operand(table, b, p, w, limit, lines);
        p += used;
        break;
      }
    }
  }
  *pp = p;
  return w;
}

}  // namespace

namespace {

const PieceTable& tokens_table(uint8_t os_type) {
  return os_type == OS_MICRO ? kNbasicPieces : kN88Pieces;
}

}  // namespace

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
  char text[kSingleTextMax + 1];
  format_single(b, text);
  append_str(lb, text);
}

void list_basic(Output& out, const uint8_t* data, uint32_t length, uint8_t os_type) {
  if (length == 0) return;
  const uint8_t* p = data;
  const uint8_t* const end = data + length;
  const PieceTable& table = tokens_table(os_type);
  LineMap lines(table, data, end, os_type);
  LineBuffer lb;
  unsigned link;
  unsigned number;
  while (line_header(&p, end, os_type, &link, &number)) {
    char* w = lb.text;
    const char* const limit = lb.text + kLineMaxChars;
    w += put_dec(number, w);
    *w++ = ' ';
    w = decode_body(table, &p, end, w, limit, &lines);
    // The line end always goes in: the text holds at most kLineMaxChars characters
    // and the buffer has room for the two bytes beyond them.
    *w++ = '\r';
    *w++ = '\n';
    lb.len = static_cast<size_t>(w - lb.text);
    out_write(out, lb.text, lb.len);
  }
}

bool links_chain_from(const uint8_t* data, uint32_t length, uint16_t base) {
  uint32_t at = 0;
  unsigned lines = 0;
  while (length - at >= 2) {
    const unsigned link = u16le(data + at);
    if (link == 0 || (base == kMicroTextBase && link == kMicroLinkBias)) return lines > 0;
    if (link < base + at + 5u) return false;  // not past its own header and 0x00
    const uint32_t next = link - base;
    if (next > length) return true;  // past the bytes at hand
    if (data[next - 1] != 0) return false;
    ++lines;
    at = next;
  }
  return lines > 0;
}

bool relink_program(const uint8_t* data, uint32_t length, uint16_t from, uint16_t to, uint8_t* out,
                    uint32_t* out_length) {
  uint32_t at = 0;
  // The chain is checked whole before a byte is written.
  for (;;) {
    if (length - at < 2) return false;
    const unsigned link = u16le(data + at);
    if (link == 0) break;
    if (link < from + at + 5u) return false;
    const uint32_t next = link - from;
    if (next > length || data[next - 1] != 0) return false;
    at = next;
  }
  const uint32_t total = at + 2;
  std::memcpy(out, data, total);
  for (uint32_t p = 0; p + 2 < total;) {
    const uint32_t next = u16le(data + p) - from;
    const auto moved = static_cast<uint16_t>(to + next);
    out[p] = static_cast<uint8_t>(moved);
    out[p + 1] = static_cast<uint8_t>(moved >> 8);
    p = next;
  }
  *out_length = total;
  return true;
}

uint8_t program_dialect(const uint8_t* data, uint32_t length, uint8_t disk_os_type) {
  if (disk_os_type == OS_MICRO) return OS_MICRO;
  return links_chain_from(data, length, kMicroTextBase) ? OS_MICRO : OS_N88;
}

const char* basic_dialect_name(uint8_t os_type) {
  return os_type == OS_MICRO ? "N-BASIC" : "N88-BASIC";
}

bool looks_like_program(const uint8_t* data, uint32_t length, uint8_t os_type) {
  if (length < 2) return false;
  const uint8_t* p = data;
  const uint8_t* const end = data + length;
  unsigned link;
  unsigned number;
  if (!line_header(&p, end, os_type, &link, &number)) {
    link = u16le(data);  // an end mark first: an empty program; else a cut header
    return link == 0 || (os_type == OS_MICRO && link == kMicroLinkBias);
  }
  const PieceTable& table = tokens_table(os_type);
  LineBuffer scratch;
  decode_body(table, &p, end, scratch.text, scratch.text + kLineMaxChars, nullptr);
  // Only a 0x00 stops the decoding short of the end; the end mark or the next line
  // follows it.
  if (end - p < 2) return false;
  // The link is the address of what follows the line, so at least the line's own size
  // past the start of the text (0x8021 for N-BASIC), and the text must fit in memory.
  const unsigned size = static_cast<unsigned>(p - data);
  const unsigned lowest = os_type == OS_MICRO ? kMicroLinkBias + 1 : 0;
  if (link < lowest + size) return false;
  return (link - size) + length <= 0x10000u;
}
