// "00" to "99", for writing decimal numbers two digits at a time (the lister and the
// number formatter), and numbers as words of characters, eight to a word.
#pragma once

#include <cstdint>
#include <cstring>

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

inline constexpr DigitPairs kDigitPairs = make_digit_pairs();

// "00" to "99" as the values of 16-bit words whose low byte is the first character.
struct PairWords {
  uint16_t w[100];
};
constexpr PairWords make_pair_words() {
  PairWords p{};
  for (int i = 0; i < 100; ++i) p.w[i] = static_cast<uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
  return p;
}
inline constexpr PairWords kPairWords = make_pair_words();

// The eight decimal digits of v (below 10^8), leading zeros included, as the characters
// of a word, the first in its lowest byte: v / 10^6 in fixed point with 48 bits of
// fraction (the factor rounded up, which gives every digit exactly for every v below
// 10^8), then each further pair of digits the integer part of the fraction times 100.
inline uint64_t digit_word(uint64_t v) {
  constexpr uint64_t kFraction = (uint64_t(1) << 48) - 1;
  uint64_t y = v * 281474977u;  // 2^48 / 10^6, rounded up
  uint64_t w = kPairWords.w[y >> 48];
  y = (y & kFraction) * 100;
  w |= uint64_t(kPairWords.w[y >> 48]) << 16;
  y = (y & kFraction) * 100;
  w |= uint64_t(kPairWords.w[y >> 48]) << 32;
  y = (y & kFraction) * 100;
  return w | uint64_t(kPairWords.w[y >> 48]) << 48;
}

// The word's bytes from p on, the lowest first.
inline void store_word(char* p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  std::memcpy(p, &v, 8);
}

// The count of bits of v up to its highest one (v not zero).
inline int used_bits(uint32_t v) {
#if defined(__GNUC__) || defined(__clang__)
  return 32 - __builtin_clz(v);
#else
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
#endif
}
