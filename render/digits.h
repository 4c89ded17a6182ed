// "00" to "99", for writing decimal numbers two digits at a time (the lister and the
// number formatter).
#pragma once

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
