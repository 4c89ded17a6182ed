// What a file of the disk becomes on the host: its view mode, its host file name and the
// bytes written for a view.
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/render.h"

char choose_view_mode(char request, const CatalogEntry& entry) {
  if (request == VIEW_TEXT || request == VIEW_BINARY) return request;
  return (entry.type == TYPE_BASIC || entry.type == TYPE_ASCII) ? VIEW_TEXT : VIEW_BINARY;
}

void fix_file_name(char* s) {
  for (; *s != '\0'; ++s)
    if (host_name_refuses(static_cast<unsigned char>(*s))) *s = '_';
}

void entry_file_name(const CatalogEntry& entry, char out[10]) {
  memcpy(out, entry.clean_name, 9);
  out[9] = '\0';
  fix_file_name(out);
}

void safe_host_name(const char* name, char out[12]) {
  std::string plain(name, strnlen(name, 10));
  make_host_name_plain(plain);
  memcpy(out, plain.c_str(), plain.size() + 1);
}

void write_view_file(Output& out, const CatalogEntry& entry, char mode,
                     const uint8_t* content, uint8_t os_type, bool keep_header,
                     uint8_t dialect, HeaderSkip skip) {
  const uint32_t size = entry.size_bytes;

  // 1. Machine language: the bytes the address header announces, after the header.
  if (entry.kind == ATTR_MACHINE && !keep_header && (os_type != OS_MICRO || skip == SKIP_BY_ATTR)) {
    int64_t count = int64_t(entry.end_addr) - int64_t(entry.start_addr) + 1;
    const int64_t avail = size > kMachineHeaderSize ? int64_t(size) - kMachineHeaderSize : 0;
    if (count > avail) count = avail;
    if (count > 0) out_write(out, content + kMachineHeaderSize, static_cast<size_t>(count));
    return;
  }
  // 2. A BASIC program shown as text: its listing.
  if (entry.type == TYPE_BASIC && mode == VIEW_TEXT) {
    if (dialect != OS_N88 && dialect != OS_MICRO) dialect = program_dialect(content, size, os_type);
    list_basic(out, content, size, dialect);
    return;
  }
  // 3. ASCII text, in either mode: up to the first end-of-file mark.
  if (entry.type == TYPE_ASCII) {
    if (size == 0) return;
    const void* eof = memchr(content, kAsciiEnd, size);
    const size_t n = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - content) : size;
    out_write(out, content, n);
    return;
  }
  // 4. Everything else: all bytes unchanged.
  if (size != 0) out_write(out, content, size);
}

namespace {

// How many bytes a body code takes with its operand (0 for the codes that open a run: a
// string, REM and DATA), built at compile time so the walk costs a load per byte.
struct BodySteps {
  uint8_t step[256];
};
constexpr BodySteps make_body_steps() {
  BodySteps t{};
  for (unsigned b = 0; b < 256; ++b) t.step[b] = 1;
  t.step[kOctalWord] = t.step[kHexWord] = t.step[kLinePointer] = t.step[kLineNumber] = t.step[kWordInt] = 3;
  t.step[kByteInt] = t.step[kFunction] = 2;
  t.step[kSingle] = 5;
  t.step[kDouble] = 9;
  t.step[kQuote] = t.step[kTokenRem] = t.step[kTokenData] = 0;
  t.step[0] = 0;  // the line's end
  return t;
}
constexpr BodySteps kBodySteps = make_body_steps();

// The bytes Marks sorts out are exactly those the table does not give one byte.
constexpr bool marked(unsigned b) {
  return b == 0x00 || (b >= kOctalWord && b <= kByteInt) || b == kWordInt || b == kSingle || b == kDouble ||
         b == kQuote || b == kTokenData || b == kTokenRem || b == kFunction;
}
constexpr bool marks_match_steps() {
  for (unsigned b = 0; b < 256; ++b)
    if (marked(b) != (kBodySteps.step[b] != 1)) return false;
  return true;
}
static_assert(marks_match_steps(), "Marks must sort out the bytes that are not one byte long");
static_assert(kSingle == kWordInt + 1, "Marks takes 0x1C and 0x1D as one range");

// The first position from p on (below size) holding `stop` or 0x00; size when none.
uint32_t skip_to(const uint8_t* c, uint32_t p, uint32_t size, uint8_t stop) {
  while (p < size && c[p] != 0 && c[p] != stop) ++p;
  return p;
}

// Where the bytes of a body that are not one byte long lie (the codes with an operand,
// those that open a run, and 0x00): a walk looks them up here instead of testing every
// byte. With SSE2 a stretch of 32 bytes is sorted at once into a mask of them; otherwise
// (and for the last bytes of the program) byte by byte. Either way next() is the first
// position from p on whose byte is not one byte long, or size.
class Marks {
 public:
  Marks(const uint8_t* c, uint32_t size) : c_(c), size_(size) {}
  const uint8_t* bytes() const { return c_; }
  uint32_t size() const { return size_; }
  uint32_t next(uint32_t p) {
#if defined(__SSE2__)
    for (;;) {
      if (p >= base_ && p - base_ < kSpan) {
        const uint32_t m = mask_ >> (p - base_);
        if (m != 0) return p + static_cast<uint32_t>(__builtin_ctz(m));
        p = base_ + kSpan;
      }
      if (p >= size_ || size_ - p < kSpan) break;
      base_ = p;
      mask_ = marks16(c_ + p) | marks16(c_ + p + 16) << 16;
    }
#endif
    while (p < size_ && kBodySteps.step[c_[p]] == 1) ++p;
    return p;
  }

 private:
#if defined(__SSE2__)
  static constexpr uint32_t kSpan = 32;
  // Bit i set when byte i of the 16 at q is not one byte long: 0x00, 0x0B..0x0F, 0x1C,
  // 0x1D, 0x1F, the quote, DATA, REM and 0xFF (make_body_steps).
  static uint32_t marks16(const uint8_t* q) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    auto is = [&x](int v) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(v))); };
    // A range lo..lo+n: x - lo, taken unsigned, no more than n.
    auto within = [&x](int lo, int n) {
      const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
      return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(n))), d);
    };
    const __m128i m = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is(0x00), within(kOctalWord, kByteInt - kOctalWord)),
                     _mm_or_si128(within(kWordInt, kSingle - kWordInt), is(kDouble))),
        _mm_or_si128(_mm_or_si128(is(kQuote), is(kTokenData)), _mm_or_si128(is(kTokenRem), is(kFunction))));
    return static_cast<uint32_t>(_mm_movemask_epi8(m));
  }
  uint32_t base_ = 0xFFFFFFFFu, mask_ = 0;  // the marks of base_ .. base_ + kSpan - 1; none yet
#endif
  const uint8_t* c_;
  uint32_t size_;
};

// Where a program's 0x00 bytes lie, 64 bytes at a time from its start, for the lines taken
// in order: next(p) is the first 0x00 from p on, or size.
class Zeros {
 public:
  Zeros(const uint8_t* c, uint32_t size) : c_(c), size_(size) {}
  uint32_t next(uint32_t p) {
    while (p < size_) {
      const uint32_t blk = p >> 6;
      if (blk != blk_) {
        blk_ = blk;
        mask_ = sort(blk);
      }
      const uint64_t m = mask_ & (~uint64_t{0} << (p & 63));
      if (m != 0) return (blk << 6) + static_cast<uint32_t>(__builtin_ctzll(m));
      p = (blk + 1) << 6;
    }
    return size_;
  }

 private:
  uint64_t sort(uint32_t blk) const {
    const uint32_t lo = blk << 6;
#if defined(__SSE2__)
    if (size_ - lo >= 64) {
      const __m128i z = _mm_setzero_si128();
      uint64_t m = 0;
      for (unsigned k = 0; k < 64; k += 16)
        m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(
                 _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c_ + lo + k)), z))))
             << k;
      return m;
    }
#endif
    uint64_t m = 0;
    const uint32_t n = size_ - lo < 64 ? size_ - lo : 64;
    for (uint32_t k = 0; k < n; ++k)
      if (c_[lo + k] == 0) m |= uint64_t{1} << k;
    return m;
  }
  const uint8_t* c_;
  uint32_t size_;
  uint32_t blk_ = 0xFFFFFFFFu;
  uint64_t mask_ = 0;
};

// Walks the body of a line from p: the codes with their operands, strings, REM and DATA
// as the lister reads them. Where it stops: at the 0x00 that closes the body; at the first
// code it comes to past `until`; or at size when the bytes end first.
uint32_t body_walk(Marks& marks, uint32_t p, uint32_t until) {
  const uint8_t* c = marks.bytes();
  const uint32_t size = marks.size();
  for (;;) {
    // Most bytes are one byte long (keywords, letters, small numbers): the walk goes from
    // one byte that is not to the next.
    p = marks.next(p);
    if (p >= size) return size;
    if (p > until) return p;
    const uint8_t b = c[p];
    const uint32_t step = kBodySteps.step[b];
    if (step != 0) {
      p = size - p < step ? size : p + step;
    } else if (b == 0) {
      return p;
    } else if (b == kQuote) {
      p = skip_to(c, p + 1, size, kQuote);
      if (p < size && c[p] == kQuote) ++p;
    } else if (b == kTokenRem) {
      p = skip_to(c, p + 1, size, 0);
    } else {  // DATA: its items run to a colon outside quotes
      bool quoted = false;
      for (++p; p < size && c[p] != 0 && (quoted || c[p] != kColon); ++p)
        if (c[p] == kQuote) quoted = !quoted;
    }
  }
}

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

// The longest code of a body, with its operand: a double, 0x1F and 8 bytes.
constexpr uint32_t kLongestCode = 9;

// True when the walk of a body from code s, where it has no 0x00 before e, stops at e,
// known without walking it: e holds a 0x00, which the walk halts at unless a code's
// operand runs over it (every way it moves, a code, a string, REM or DATA, halts at a 0x00
// or before it); and no byte in reach of e is a code long enough to run over it (a code
// at q moves on to q + its length, whatever it is, and none is longer than kLongestCode).
bool lands_on(const uint8_t* c, uint32_t s, uint32_t e) {
  if (c[e] != 0) return false;
  if (e - s < kLongestCode - 1) {
    for (uint32_t q = s; q < e; ++q)
      if (kBodySteps.step[c[q]] > e - q) return false;
    return true;
  }
  // The eight bytes before e, each against its distance from e, without a branch each.
  const uint8_t* t = kBodySteps.step;
  const uint8_t* q = c + e;
  return (static_cast<unsigned>(t[q[-1]] > 1) | (t[q[-2]] > 2) | (t[q[-3]] > 3) | (t[q[-4]] > 4) | (t[q[-5]] > 5) |
          (t[q[-6]] > 6) | (t[q[-7]] > 7) | (t[q[-8]] > 8)) == 0;
}

// Where the body of a line from s ends (the position of its 0x00, or size), when its link
// says `told`: the walk is spared where the bytes prove the link right. Up to the last
// 0x00 before `told` (a constant's operand, if the link is right) the body is walked; from
// there lands_on tells whether the walk would stop at `told`; where it cannot, the rest is
// walked. The result is always the walk's. The 0x00 bytes are found through `zeros`,
// whose lines come in order.
uint32_t body_end(Marks& marks, Zeros& zeros, uint32_t s, uint32_t told) {
  const uint8_t* c = marks.bytes();
  const uint32_t size = marks.size();
  if (told < s || told >= size) return body_walk(marks, s, kNoLimit);
  uint32_t z = zeros.next(s);
  if (z == told) return lands_on(c, s, told) ? told : body_walk(marks, s, kNoLimit);
  if (z > told) return body_walk(marks, s, kNoLimit);
  uint32_t zero = z;
  while ((z = zeros.next(z + 1)) < told) zero = z;
  uint32_t p = body_walk(marks, s, zero);
  if (p >= size || c[p] == 0) return p;
  return p <= told && lands_on(c, p, told) ? told : body_walk(marks, p, kNoLimit);
}

// The position after the 0x00 that ends the line whose body starts at p (body_walk); 0
// when the bytes end first.
uint32_t line_end(Marks& marks, uint32_t p) {
  const uint32_t e = body_walk(marks, p, kNoLimit);
  return e < marks.size() ? e + 1 : 0;
}

constexpr unsigned kMicroEnd = 0x8020;  // an N-BASIC program's end link: the address before its text

// Where the program's end mark ends: the lines are measured by their bodies (body_walk),
// not by their link words, so a program saved at any address is measured alike. 0 when no
// end mark is found. A line's link word (the address of the next line, from which the
// address the program was saved at follows) only spares walking what it proves
// (body_end).
uint32_t program_end(const uint8_t* c, uint32_t size, uint8_t os_type) {
  Marks marks(c, size);
  Zeros zeros(c, size);
  uint32_t p = 0;
  bool based = false;
  unsigned base = 0;  // the address of the program's first byte, as the links count
  for (;;) {
    if (size - p < 2) return 0;
    const unsigned link = c[p] | (c[p + 1] << 8);
    if (link == 0 || (os_type == OS_MICRO && link == kMicroEnd)) return p + 2;
    if (size - p < 4) return 0;
    const uint32_t told = (link - 1u - base) & 0xFFFFu;  // where the link says the line's 0x00 is
    const uint32_t e = based ? body_end(marks, zeros, p + 4, told) : body_walk(marks, p + 4, kNoLimit);
    if (e >= size) return 0;
    if (!based || e != told) {
      base = (link - (e + 1u)) & 0xFFFFu;
      based = true;
    }
    p = e + 1;  // past the line's 0x00
  }
}

}  // namespace

uint32_t entry_length(const CatalogEntry& entry, const uint8_t* content, uint8_t os_type) {
  const uint32_t size = entry.size_bytes;
  if (size == 0) return 0;
  if (entry.type == TYPE_MACHINE && os_type != OS_MICRO && entry.kind == ATTR_MACHINE) {
    // The catalogue holds the header's addresses: end_addr is the header's end minus 1.
    const uint32_t body = (static_cast<uint32_t>(entry.end_addr) + 1u - entry.start_addr) & 0xFFFFu;
    return kMachineHeaderSize + body < size ? kMachineHeaderSize + body : size;
  }
  if (entry.type == TYPE_ASCII) {
    const void* eof = memchr(content, kAsciiEnd, size);
    return eof ? static_cast<uint32_t>(static_cast<const uint8_t*>(eof) - content) + 1 : size;
  }
  if (entry.type == TYPE_BASIC) {
    const uint32_t end = program_end(content, size, os_type);
    return end ? end : size;
  }
  return size;
}

uint32_t whole_lines(const uint8_t* data, uint32_t length, uint8_t os_type, bool* ended, unsigned* lines) {
  *ended = false;
  if (lines) *lines = 0;
  uint32_t p = 0;
  long base = 0;  // the address the text was saved from, less the first line's offset 0
  Marks marks(data, length);
  for (unsigned line = 0;; ++line) {
    if (length - p < 2) return p;
    const unsigned link = data[p] | (data[p + 1] << 8);
    if (link == 0 || (os_type == OS_MICRO && link == kMicroEnd)) {
      *ended = true;
      return p + 2;
    }
    if (length - p < 4) return p;
    const uint32_t next = line_end(marks, p + 4);
    if (next == 0) return p;
    if (line == 0) base = static_cast<long>(link) - static_cast<long>(next);
    if (static_cast<long>(link) != base + static_cast<long>(next)) return p;
    p = next;
    if (lines) ++*lines;
  }
}

bool looks_protected(const uint8_t* data, uint32_t length) {
  if (length < 2) return false;
  bool stored_ended = false, ended = false;
  unsigned stored = 0, decoded = 0;
  std::vector<uint8_t> plain(data, data + length);
  unprotect_program(plain.data(), plain.size());
  // The decoding of a plain program falls apart within a line or two; only a decoding that
  // runs to an end mark is set against the bytes as they are, which are walked whole then.
  whole_lines(plain.data(), length, OS_N88, &ended, &decoded);
  if (!ended) return false;
  whole_lines(data, length, OS_N88, &stored_ended, &stored);
  // A first line always holds with itself, and bytes after it may read as an end mark: the
  // reading that holds more lines is the file's.
  return (!stored_ended || decoded > stored) && looks_like_program(plain.data(), length, OS_N88);
}
