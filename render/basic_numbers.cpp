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

// x * 10 as the machine computes it: 4x + x rounded half up, then doubled (exact). 5m
// has width + 2 or width + 3 bits; both roundings are made and the one of the product's
// length kept. Neither carries into a further bit: 5m, a multiple of five, is never
// within 2 of 2^(width + 2) for the widths here (24 and 56), nor within 4 of
// 2^(width + 3), being below 5 * 2^width.
template <int width>
inline Binary times_ten(Binary x) {
  static_assert(width == 24 || width == 56, "the widths of single and double precision");
  const uint64_t v = x.m * 5;  // below 2^59
  const int longer = static_cast<int>(v >> (width + 2));  // 0 or 1
  const uint64_t r2 = (v + 2) >> 2;
  const uint64_t r3 = (v + 4) >> 3;
  return Binary{longer ? r3 : r2, x.q + 3 + longer};
}

// x / 10 rounded half up. Rounding half up needs only the first bit below the kept ones,
// so a truncated quotient with enough extra bits rounds the same as the exact one:
// (m * 2^7) / 10 has width + 3 or width + 4 bits. No rounding carries into a further
// bit: the quotient steps by 12 or 13 from one mantissa to the next and reaches
// 2^(width + 3) exactly at m = 10 * 2^(width - 4), so it is never within 4 below it,
// and with width + 4 bits it stays below 1.6 * 2^(width + 3).
template <int width>
inline Binary divided_by_ten(Binary x) {
  const uint64_t v = (x.m << 7) / 10;  // m below 2^56: no overflow
  const int longer = static_cast<int>(v >> (width + 3));  // 0 or 1
  const uint64_t r3 = (v + 4) >> 3;
  const uint64_t r4 = (v + 8) >> 4;
  return Binary{longer ? r4 : r3, x.q - 4 + longer};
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


// The machine's scaling range [low, high) as values m * 2^q of a full mantissa: the
// scaling goes on while x < low (or x >= high), and with the mantissa normalised that
// is the order of (q, m).
struct Bound {
  uint64_t m;
  int q;
};

constexpr Bound make_bound(uint64_t num, int shift, int width) {
  const int len = const_bit_length(num);
  return len <= width ? Bound{num << (width - len), -shift - (width - len)}
                      : Bound{num >> (len - width), -shift + (len - width)};  // not taken
}

template <const Precision& pr>
struct Bounds {
  static constexpr Bound low = make_bound(pr.low_num, pr.low_shift, pr.width);
  static constexpr Bound high = make_bound(pr.high_num, 1, pr.width);
  // Both are exact in the format's width.
  static_assert(const_bit_length(pr.low_num) <= pr.width, "low bound within the mantissa");
  static_assert(const_bit_length(pr.high_num) <= pr.width, "high bound within the mantissa");
};

inline bool below(Binary x, Bound b) { return (x.q < b.q) | ((x.q == b.q) & (x.m < b.m)); }

// Powers of ten that fit 64 bits.
constexpr uint64_t kPowersOfTen[20] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u, 100000000u, 1000000000u,
    10000000000u, 100000000000u, 1000000000000u, 10000000000000u, 100000000000000u,
    1000000000000000u, 10000000000000000u, 100000000000000000u, 1000000000000000000u,
    10000000000000000000u};

// The count of decimal digits of v (1 <= v < 10^19).
inline int decimal_length(uint64_t v) {
  const int t = (bit_length(v) * 1233) >> 12;  // log10(2) ~ 1233 / 4096: t or t + 1 digits
  return t + (v >= kPowersOfTen[t]);
}

constexpr uint64_t kCharZeros = 0x3030303030303030u;  // "00000000"
constexpr uint64_t kPointZeros = 0x303030303030302Eu;  // ".0000000"

// The count of characters up to the last that is not '0', of a word of digits that are
// not all '0'.
inline int chars_used(uint64_t digits) {
#if defined(__GNUC__) || defined(__clang__)
  return (64 - __builtin_clzll(digits ^ kCharZeros) + 7) / 8;
#else
  return (bit_length(digits ^ kCharZeros) + 7) / 8;
#endif
}

// The n - 1 mantissa bytes of a payload, little-endian (the sign bit included).
template <size_t n>
inline uint64_t load_mantissa(const uint8_t* b) {
  uint64_t m = 0;
  if constexpr (n == 4 || n == 8) {
    uint64_t word;
    if constexpr (n == 4) {
      uint32_t w32;
      std::memcpy(&w32, b, 4);
      word = w32;
    } else {
      std::memcpy(&word, b, 8);
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word) >> (64 - 8 * n);
#endif
    m = word & ((uint64_t(1) << (8 * (n - 1))) - 1);  // the exponent byte dropped
  } else {
    for (size_t i = n - 1; i-- > 0;) m = (m << 8) | b[i];
  }
  return m;
}

// Both precisions' payloads: the mantissa bytes little-endian, the exponent byte last.
// The digits are held in words, eight characters each (single: one word, double: two),
// and the text is laid out by storing whole words, some over others; the output is
// never read back.
template <size_t n, const Precision& pr>
size_t format_mbf(const uint8_t* b, char* out) {
  constexpr bool kTwoWords = pr.digits > 8;
  static_assert(pr.digits <= 16, "at most two words of digits");
  static_assert(kTwoWords || pr.small_limit <= 9, "a small single's text fits one word");
  const uint8_t exponent = b[n - 1];
  if (exponent == 0) {
    out[0] = '0';
    out[1] = pr.suffix;
    out[2] = '\0';
    return 2;
  }
  uint64_t m = load_mantissa<n>(b);
  const bool negative = (b[n - 2] & 0x80) != 0;
  m |= uint64_t(1) << (pr.width - 1);  // the hidden leading one in place of the sign
  Binary x{m, int(exponent) - 128 - pr.width};

  int power;  // |value| = whole * 10^power, rounded as the machine rounds
  uint64_t whole;
  const int drop = -x.q;
  if (drop > 0 && drop < pr.width && (m & ((uint64_t(1) << drop) - 1)) == 0 &&
      (m >> drop) < power_of_ten(pr.digits)) {
    // A whole number of fewer than N + 1 digits: every step up to N digits multiplies an
    // integer that stays below 10^N, exactly, in any of the machine's orders; its digits
    // are its own.
    const uint64_t v = m >> drop;
    const int len = decimal_length(v);
    whole = v * kPowersOfTen[pr.digits - len];
    power = len - pr.digits;
  } else {
    power = 0;
    while (pr.width == kDoublePrecision.width && x.q + pr.width <= 16) {  // below 65536
      x = times_ten_to_the_tenth(x, pr.width);
      power -= 10;
    }
    while (below(x, Bounds<pr>::low)) {
      x = times_ten<pr.width>(x);
      --power;
    }
    while (!below(x, Bounds<pr>::high)) {
      x = divided_by_ten<pr.width>(x);
      ++power;
    }
    // Add one half and truncate: x lies below 2^54 with a full mantissa, so q < 0.
    const int s = -x.q;
    whole = (x.m + (uint64_t(1) << (s - 1))) >> s;
  }

  // The digits in words: d0 the first eight, d1 the next eight ('0' past the count).
  uint64_t d0, d1 = kCharZeros;
  int nd;  // significant digits, trailing zeros dropped
  if constexpr (kTwoWords) {
    const uint64_t v = whole * kPowersOfTen[16 - pr.digits];
    d0 = digit_word(v / 100000000u);
    d1 = digit_word(v % 100000000u);
    nd = d1 != kCharZeros ? 8 + chars_used(d1) : chars_used(d0);
  } else {
    d0 = digit_word(whole * kPowersOfTen[8 - pr.digits]);
    nd = chars_used(d0);
  }
  const int e = power + pr.digits - 1;  // decimal exponent of the first digit

  // out has kNumberRoom bytes; what lies past the text is scratch.
  char* w = out;
  *w = '-';
  w += negative;
  const bool fixed = (e >= -2 && e <= pr.digits - 1) ||
                     (e < 0 && -e < 16 && nd - e < pr.small_limit);
  int len;
  bool mark;  // the type suffix
  if (fixed && e >= 0) {
    // The integer part digits[0..e], the point, the rest of the digits after it.
    const int s = 8 * (e + 1);  // bits of the integer part
    store_word(w, d0);
    if constexpr (kTwoWords) {
      store_word(w + 8, d1);
      uint64_t r0, r1 = 0;
      if (s < 64) {
        r0 = (d0 >> s) | (d1 << (64 - s));
        r1 = d1 >> s;
      } else {
        r0 = d1 >> ((s - 64) & 63);  // e = 15: nothing after the point
      }
      w[e + 1] = '.';
      store_word(w + e + 2, r0);
      store_word(w + e + 10, r1);
    } else {
      w[e + 1] = '.';
      store_word(w + e + 2, d0 >> s);  // e < 7
    }
    const bool point = nd > e + 1;
    len = point ? nd + 1 : e + 1;
    mark = pr.suffix == '#' || !point;
  } else if (fixed) {  // -15 <= e < 0: a point, -e - 1 zeros, the digits
    store_word(w, kPointZeros);
    if constexpr (kTwoWords) {
      store_word(w + 8, kCharZeros);
      store_word(w - e, d0);
      store_word(w - e + 8, d1);
    } else {
      store_word(w - e, d0);
    }
    len = nd - e;
    mark = pr.suffix == '#';
  } else {
    w[0] = static_cast<char>(d0);
    w[1] = '.';
    store_word(w + 2, (d0 >> 8) | (d1 << 56));
    if constexpr (kTwoWords) store_word(w + 10, d1 >> 8);
    len = nd > 1 ? nd + 1 : 1;
    const int a = e < 0 ? -e : e;  // at most 39
    w[len] = pr.exp_letter;
    w[len + 1] = e < 0 ? '-' : '+';
    std::memcpy(w + len + 2, kDigitPairs.d + 2 * a, 2);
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
