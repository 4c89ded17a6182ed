// Single- and double-precision constants of a tokenized program, in both directions:
// written as the machine's LIST writes them, and read from decimal text as the machine's
// number reader reads them. Both run on the same arithmetic below: a value m * 2^q whose
// mantissa m has the format's width, and the machine's multiplication and division by
// ten, each rounded half up to that width.
//
// The machine does not round the exact binary value to decimal. Its number formatter
// scales the magnitude by repeated multiplications or divisions by ten, each in the
// constant's own precision (the product computed as 4x + x, then doubled; the quotient a
// division), each result rounded half up to the mantissa's width, until it lies just
// below 10^N for N digits (a double below 65536 is first multiplied by 10^10, again and
// again while it stays below 65536); then it adds one half and takes the integer. Those steps are
// reproduced here with integers, so the last digit comes out as the machine's even where
// exact decimal rounding gives another one.
//
// Layout: fixed notation for a first digit between 10^-2 and 10^(N-1), and for small
// numbers whose zeros and digits still fit (".0000001", but "1E-08"); otherwise one
// digit, the rest after a point, and E (single) or D (double) with a sign and two
// exponent digits. No leading zero before the point, no trailing zeros after it. A single
// without '.' or 'E' gets '!'; a double without 'D' or 'E' gets '#'.
#include <cstring>

#include "render/digits.h"
#include "render/render.h"

namespace {

// The value m * 2^q with the mantissa m normalised to `width` bits.
struct Binary {
  uint64_t m;
  int q;
};

inline int bit_length(uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return v == 0 ? 0 : 64 - __builtin_clzll(v);
#else
  int n = 0;
  if (v >> 32) {
    v >>= 32;
    n += 32;
  }
  if (v >> 16) {
    v >>= 16;
    n += 16;
  }
  if (v >> 8) {
    v >>= 8;
    n += 8;
  }
  if (v >> 4) {
    v >>= 4;
    n += 4;
  }
  static const uint8_t kLen[16] = {0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
  return n + kLen[v];
#endif
}

// v * 2^q (v > 0, below 2^64) rounded half up to `width` bits.
inline Binary normalise(uint64_t v, int q, int width) {
  const int len = bit_length(v);
  if (len > width) {
    const int s = len - width;
    v = (v + (uint64_t(1) << (s - 1))) >> s;
    q += s;
    if (v >> width) {  // rounded up to the next power of two
      v >>= 1;
      ++q;
    }
  } else if (len < width) {
    v <<= (width - len);
    q -= width - len;
  }
  return Binary{v, q};
}

// Rounds v * 2^q, of width + s bits (s >= 1), half up to width bits.
template <int width>
inline Binary round_off(uint64_t v, int q, int s) {
  v = (v + (uint64_t(1) << (s - 1))) >> s;
  q += s;
  if (v >> width) {  // rounded up to the next power of two
    v >>= 1;
    ++q;
  }
  return Binary{v, q};
}

// x * 10 as the machine computes it: 4x + x rounded, then doubled (exact). 5m has
// width + 2 or width + 3 bits.
template <int width>
inline Binary times_ten(Binary x) {
  const uint64_t v = x.m * 5;  // below 2^59
  Binary r = round_off<width>(v, x.q, 2 + static_cast<int>(v >> (width + 2)));
  r.q += 1;
  return r;
}

// x / 10 rounded half up. Rounding half up needs only the first bit below the kept ones,
// so a truncated quotient with enough extra bits rounds the same as the exact one:
// (m * 2^7) / 10 has width + 3 or width + 4 bits.
template <int width>
inline Binary divided_by_ten(Binary x) {
  const uint64_t v = (x.m << 7) / 10;  // m below 2^56: no overflow
  return round_off<width>(v, x.q - 7, 3 + static_cast<int>(v >> (width + 3)));
}

// x * 10^10 rounded half up (doubles only): m * 9765625 * 2^10. The product has up to 80
// bits; its lowest 16 lie below the rounding bit (at least 22 bits are dropped), so they
// are left out before rounding.
inline Binary times_ten_to_the_tenth(Binary x, int width) {
  const uint64_t c = 9765625;  // 5^10
  const uint64_t hi = (x.m >> 32) * c;           // below 2^48
  const uint64_t lo = (x.m & 0xFFFFFFFFu) * c;   // below 2^56
  const uint64_t v = (hi << 16) + (lo >> 16);    // (m * c) >> 16, below 2^64
  return normalise(v, x.q + 16 + 10, width);
}

// The sign of x - a / 2^t, for 0 < a < 2^63.
inline int compare(Binary x, uint64_t a, int t) {
  const int d = x.q + t;  // compare m * 2^d with a
  if (d >= 0) {
    if (bit_length(x.m) + d > 63) return 1;
    const uint64_t v = x.m << d;
    return v < a ? -1 : v > a ? 1 : 0;
  }
  const int s = -d;  // compare m with a * 2^s
  if (bit_length(a) + s > 63) return -1;  // a * 2^s is at least 2^63, beyond any m
  const uint64_t v = a << s;
  return x.m < v ? -1 : x.m > v ? 1 : 0;
}

struct Precision {
  int width;          // mantissa bits, the hidden one included
  int digits;         // significant digits written
  uint64_t low_num;   // scaling range [low, high), as numerator / 2^low_shift
  int low_shift;
  uint64_t high_num;  // and numerator / 2
  int small_limit;    // a small number goes in fixed notation when digits + zeros < this
  char exp_letter;
  char suffix;
  // Bit lengths of the integer parts of low and high: a value below 2^(low_bits - 1) is
  // below low, one of 2^low_bits or more is not, and likewise for high. Only a value
  // between needs the exact comparison.
  int low_bits;
  int high_bits;
};

constexpr int const_bit_length(uint64_t v) { return v == 0 ? 0 : 1 + const_bit_length(v >> 1); }

constexpr Precision make_precision(int width, int digits, uint64_t low_num, int low_shift,
                                   uint64_t high_num, int small_limit, char exp_letter,
                                   char suffix) {
  return Precision{width, digits, low_num, low_shift, high_num, small_limit, exp_letter, suffix,
                   const_bit_length(low_num >> low_shift), const_bit_length(high_num >> 1)};
}

constexpr uint64_t power_of_ten(int n) { return n == 0 ? 1 : 10 * power_of_ten(n - 1); }

static_assert(kSingleDigits >= 2 && kSingleDigits <= kDoubleDigits, "digit counts");

// Singles: [10^(N-1) - 7/128, 10^N - 1/2), for six digits [99999.9453125, 999999.5).
// Doubles: [999999999999999.515625, 9999999999999999.5).
constexpr Precision kSinglePrecision =
    make_precision(24, kSingleDigits, power_of_ten(kSingleDigits - 1) * 128 - 7, 7,
                   power_of_ten(kSingleDigits) * 2 - 1, 9, 'E', '!');
constexpr Precision kDoublePrecision =
    make_precision(56, kDoubleDigits, 63999999999999969u, 6, 19999999999999999u, 18, 'D', '#');


// The decimal digits of v (below 10^8) as eight bytes of the values 0 to 9, the first
// digit in the lowest byte: the two halves of four digits, then their pairs, then the
// digits, each split for all lanes of the word at once by multiplications.
inline uint64_t eight_digits(uint32_t v) {
  const uint64_t merged = uint64_t(v / 10000) | (uint64_t(v % 10000) << 32);
  const uint64_t hundreds_hi = ((merged * 10486) >> 20) & ((uint64_t(0x7F) << 32) | 0x7F);  // /100
  const uint64_t pairs = ((merged - 100 * hundreds_hi) << 16) + hundreds_hi;  // 4 lanes of 0..99
  uint64_t tens = (pairs * 103) >> 10;                                        // /10
  tens &= (uint64_t(0xF) << 48) | (uint64_t(0xF) << 32) | (uint64_t(0xF) << 16) | 0xF;
  return tens + ((pairs - 10 * tens) << 8);
}

// Sixteen characters in two words, the first in the lowest byte of lo.
struct Chars16 {
  uint64_t lo, hi;
};

// The characters from the k-th on (0 < k < 16), zero bytes after them.
inline Chars16 from_char(Chars16 c, int k) {
  if (k >= 8) return Chars16{c.hi >> (8 * (k - 8)), 0};
  return Chars16{(c.lo >> (8 * k)) | (c.hi << (64 - 8 * k)), c.hi >> (8 * k)};
}

inline void store8(char* p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

inline void store16(char* p, Chars16 c) {
  store8(p, c.lo);
  store8(p + 8, c.hi);
}

constexpr uint64_t kZeros = 0x3030303030303030u;  // "00000000"

// Both precisions' payloads: the mantissa bytes little-endian, the exponent byte last.
template <size_t n, const Precision& pr>
size_t format_mbf(const uint8_t* b, char* out) {
  const uint8_t exponent = b[n - 1];
  if (exponent == 0) {
    out[0] = '0';
    out[1] = pr.suffix;
    out[2] = '\0';
    return 2;
  }
  uint64_t m = 0;
  for (size_t i = n - 1; i-- > 0;) m = (m << 8) | b[i];
  const bool negative = (b[n - 2] & 0x80) != 0;
  m |= uint64_t(1) << (pr.width - 1);  // the hidden leading one in place of the sign
  Binary x{m, int(exponent) - 128 - pr.width};

  int power = 0;  // |value| = x * 10^power
  // x lies in [2^(top - 1), 2^top).
  while (pr.width == kDoublePrecision.width && x.q + pr.width <= 16) {  // below 65536
    x = times_ten_to_the_tenth(x, pr.width);
    power -= 10;
  }
  // Up while below the range, down while at or above it, until it lies within.
  auto below = [](Binary v) {
    const int top = v.q + pr.width;
    return top < pr.low_bits || (top == pr.low_bits && compare(v, pr.low_num, pr.low_shift) < 0);
  };
  auto above = [](Binary v) {
    const int top = v.q + pr.width;
    return top > pr.high_bits || (top == pr.high_bits && compare(v, pr.high_num, 1) >= 0);
  };
  for (;;) {
    for (; below(x); --power) x = times_ten<pr.width>(x);
    if (!above(x)) break;
    for (; above(x); ++power) x = divided_by_ten<pr.width>(x);
  }
  // Add one half and truncate: x lies below 2^54 with a full mantissa, so q < 0.
  const int s = -x.q;
  const uint64_t whole = (x.m + (uint64_t(1) << (s - 1))) >> s;

  // The N digits as characters, then '0' up to 16, built in registers: each piece of the
  // text below is stored whole and never read back.
  uint64_t first8, next8;  // digits 0..7 and 8..15, each 0 to 9
  if (pr.digits <= 8) {
    first8 = eight_digits(static_cast<uint32_t>(whole * power_of_ten(8 - pr.digits)));
    next8 = 0;
  } else {
    const uint64_t split = power_of_ten(pr.digits - 8);
    first8 = eight_digits(static_cast<uint32_t>(whole / split));
    next8 = eight_digits(static_cast<uint32_t>((whole % split) * power_of_ten(16 - pr.digits)));
  }
  // Trailing zeros dropped: the digits up to the highest byte that is not 0.
  const int nd = next8 != 0 ? 8 + (bit_length(next8) + 7) / 8 : (bit_length(first8) + 7) / 8;
  const Chars16 digits{first8 + kZeros, next8 + kZeros};
  const int e = power + pr.digits - 1;  // decimal exponent of the first digit

  // The text is laid out with fixed 16-byte stores (out has kNumberRoom bytes); what lies
  // past its end is scratch.
  char* w = out;
  *w = '-';
  w += negative;
  const bool fixed = (e >= -2 && e <= pr.digits - 1) ||
                     (e < 0 && -e < 16 && nd - e < pr.small_limit);
  int len;
  bool mark;  // the type suffix
  if (fixed && e >= 0) {
    store16(w, digits);  // the integer part: digits 0..e, zeros included
    if (e + 1 < 16) store16(w + e + 2, from_char(digits, e + 1));
    w[e + 1] = '.';
    const bool point = nd > e + 1;
    len = point ? nd + 1 : e + 1;
    mark = pr.suffix == '#' || !point;
  } else if (fixed) {  // -15 <= e < 0: a point, -e - 1 zeros, the digits
    w[0] = '.';
    store16(w + 1, Chars16{kZeros, kZeros});
    store16(w - e, digits);
    len = nd - e;
    mark = pr.suffix == '#';
  } else {
    w[0] = static_cast<char>(digits.lo & 0xFF);
    w[1] = '.';
    store16(w + 2, from_char(digits, 1));
    len = nd > 1 ? nd + 1 : 1;
    const int a = e < 0 ? -e : e;  // at most 39
    w[len] = pr.exp_letter;
    w[len + 1] = e < 0 ? '-' : '+';
    w[len + 2] = static_cast<char>('0' + a / 10);
    w[len + 3] = static_cast<char>('0' + a % 10);
    len += 4;
    mark = false;
  }
  w[len] = pr.suffix;
  len += mark;
  w[len] = '\0';
  return static_cast<size_t>(w - out) + static_cast<size_t>(len);
}

// ---------------------------------------------------------------------------------------
// Reading: decimal text to MBF

// x + d for a digit d (x not zero), rounded half up.
template <int width>
inline Binary plus_digit(Binary x, unsigned d) {
  if (d == 0) return x;
  if (x.q <= 0) return normalise(x.m + (uint64_t(d) << -x.q), x.q, width);
  if (x.q < 5) return normalise((x.m << x.q) + d, 0, width);
  return x;  // d is below half of the last place
}

// The machine's reading of the digits of text[0..n) (other characters skipped) times
// 10^exponent10 in `width` mantissa bits, into out (width / 8 + 1 bytes). Returns 1 when
// the value is too large.
template <int width>
int read_mbf(const char* text, size_t n, long exponent10, uint8_t* out) {
  // The MBF exponent byte of x: value = (m / 2^width) * 2^(byte - 128).
  auto exponent_byte = [](const Binary& x) { return long(x.q) + width + 128; };
  // The digits as an integer: exact while below 2^width, where the machine's steps lose
  // nothing; any further digit takes a rounded multiplication and addition.
  uint64_t v = 0;
  size_t k = 0;
  for (; k < n; ++k) {
    const unsigned d = static_cast<unsigned>(text[k] - '0');
    if (d > 9) continue;
    const uint64_t next = v * 10 + d;
    if ((next >> width) != 0) break;
    v = next;
  }
  bool zero = v == 0;
  Binary x{0, 0};
  if (!zero) x = normalise(v, 0, width);
  for (; k < n && !zero; ++k) {
    const unsigned d = static_cast<unsigned>(text[k] - '0');
    if (d > 9) continue;
    x = plus_digit<width>(times_ten<width>(x), d);
    if (exponent_byte(x) > 255) return 1;
  }
  for (; exponent10 > 0 && !zero; --exponent10) {
    x = times_ten<width>(x);
    if (exponent_byte(x) > 255) return 1;
  }
  for (; exponent10 < 0 && !zero; ++exponent10) {
    x = divided_by_ten<width>(x);
    if (exponent_byte(x) < 1) zero = true;  // below the smallest number: 0
  }
  constexpr unsigned nbytes = width / 8;
  if (zero) {
    std::memset(out, 0, nbytes + 1);
    return 0;
  }
  const uint64_t m = x.m & ~(uint64_t(1) << (width - 1));  // the top bit is the sign: +
  for (unsigned i = 0; i < nbytes; ++i) out[i] = static_cast<uint8_t>(m >> (8 * i));
  out[nbytes] = static_cast<uint8_t>(exponent_byte(x));
  return 0;
}

}  // namespace

int decimal_to_mbf(const char* digits, size_t ndigits, long exponent10, unsigned width,
                   uint8_t* out) {
  return width == 8 ? read_mbf<56>(digits, ndigits, exponent10, out)
                    : read_mbf<24>(digits, ndigits, exponent10, out);
}

size_t format_single_in_room(const uint8_t b[4], char* out) {
  return format_mbf<4, kSinglePrecision>(b, out);
}

size_t format_double_in_room(const uint8_t b[8], char* out) {
  return format_mbf<8, kDoublePrecision>(b, out);
}

size_t format_single(const uint8_t b[4], char* out) {
  char room[kNumberRoom];
  const size_t n = format_single_in_room(b, room);
  std::memcpy(out, room, n + 1);
  return n;
}

size_t format_double(const uint8_t b[8], char* out) {
  char room[kNumberRoom];
  const size_t n = format_double_in_room(b, room);
  std::memcpy(out, room, n + 1);
  return n;
}
