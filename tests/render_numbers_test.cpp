// Numeric constants as the machine's LIST writes them: the table of payloads and texts,
// line pointers, and every single and double payload within its bytes and longest form.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "render/render.h"
#include "tests/render_test_util.h"

namespace {

struct Vector {
  uint8_t code;
  const char* payload;  // hex, file order
  const char* text;
};

// Stored constants and their listed text. The marked rows come from a program listed by
// a real PC-8001; the others follow from the machine's formatting rules.
const Vector kVectors[] = {
    {0x1C, "d204", "1234"},  // listed by a PC-8001
    {0x0C, "3412", "&H1234"},  // listed by a PC-8001
    {0x0B, "9c02", "&O1234"},  // listed by a PC-8001
    {0x1D, "eb511a8b", "1234.56"},  // listed by a PC-8001
    {0x1F, "0000000000441a8b", "1234.125#"},  // listed by a PC-8001
    {0x11, "", "0"},  // listed by a PC-8001
    {0x1A, "", "9"},  // listed by a PC-8001
    {0x0E, "5000", "80"},  // listed by a PC-8001
    {0x1D, "0e5727a2", "1.123E+10"},  // listed by a PC-8001
    {0x1D, "4af3765f", "1.123E-10"},  // listed by a PC-8001
    {0x1F, "2cfa103fbdc962e4", "1.123D+30"},  // listed by a PC-8001
    {0x1F, "1eef6a509837361d", "1.123D-30"},  // listed by a PC-8001
    {0x1D, "00000000", "0!"},
    {0x1D, "00000080", ".5"},
    {0x1D, "0000007f", ".25"},
    {0x1D, "cdcc4c7d", ".1"},
    {0x1D, "0ad7237a", ".01"},
    {0x1D, "6e120377", ".001"},
    {0x1D, "16b75173", ".0001"},
    {0x1D, "abc52770", ".00001"},
    {0x1D, "bc37066d", ".000001"},
    {0x1D, "93bf5669", ".0000001"},
    {0x1D, "76cc2b66", "1E-08"},
    {0x1D, "b00f216a", "1.5E-07"},
    {0x1D, "abc5276d", "1.25E-06"},
    {0x1D, "fde65b5f", "1E-10"},
    {0x1D, "00004081", "1.5"},
    {0x1D, "00004884", "12.5"},
    {0x1D, "00004887", "100!"},
    {0x1D, "00004887", "100!"},
    {0x1D, "cf0f4982", "3.14159"},
    {0x1D, "de0f4982", "3.14159"},
    {0x1D, "ded67c7d", ".123457"},
    {0x1D, "c3d67c7d", ".123457"},
    {0x1D, "0ad72378", ".0025"},
    {0x1D, "00207191", "123456!"},
    {0x1D, "f0237494", "999999!"},
    {0x1D, "f8237494", "1E+06"},
    {0x1D, "00247494", "1E+06"},
    {0x1D, "38b41695", "1.23457E+06"},
    {0x1D, "28b41695", "1.23457E+06"},
    {0x1D, "78b41695", "1.23458E+06"},
    {0x1D, "d8b31695", "1.23456E+06"},
    {0x1D, "40207191", "123457!"},
    {0x1D, "7f961898", "1E+07"},
    {0x1D, "80961898", "1E+07"},
    {0x1D, "00000090", "32768!"},
    {0x1D, "00401c90", "40000!"},
    {0x1D, "00000091", "65536!"},
    {0x1D, "00000099", "1.67772E+07"},
    {0x1D, "9c7616ff", "1E+38"},
    {0x1D, "f1ff7fff", "1.70141E+38"},
    {0x1D, "f8f47ecf", "6.02E+23"},
    {0x1D, "00247494", "1E+06"},
    {0x1D, "ddc75902", "1E-38"},
    {0x1F, "0000000000000000", "0#"},
    {0x1F, "0000000000000080", ".5#"},
    {0x1F, "cdcccccccccc4c7d", ".1#"},
    {0x1F, "0000000000000081", "1#"},
    {0x1F, "0000000000004887", "100#"},
    {0x1F, "000000004e613c98", "12345678#"},
    {0x1F, "0000000000000099", "16777216#"},
    {0x1F, "e8ead85251061e81", "1.2345678#"},
    {0x1F, "bc6821a2da0f4982", "3.141592653589793#"},
    {0x1F, "a77918d3a54d5bb9", "1.234567890123457D+17"},
    {0x1F, "0000a031a95f63b2", "1000000000000000#"},
    {0x1F, "fcff03bfc91b0eb6", "9999999999999999#"},
    {0x1F, "000004bfc91b0eb6", "1D+16"},
    {0x1F, "142ead7551712fb6", "1.234567890123457D+16"},
    {0x1F, "df4f8d976e120377", ".001#"},
    {0x1F, "df4f8d976e120377", ".001#"},
    {0x1F, "adb03af77c1d104f", ".000000000000001#"},
    {0x1F, "0309d8723b2c584f", ".0000000000000015#"},
    {0x1F, "4882408cfd42314f", "1.23D-15"},
    {0x1F, "e24dc4be9495664b", "1D-16"},
    {0x1F, "000000000000007f", ".25#"},
    {0x1F, "8b0db550997616ff", "1D+38"},
    {0x1F, "23c753eddcc75902", "1D-38"},
    {0x1F, "666666663eb41695", "1234567.8#"},
    {0x0C, "ffff", "&HFFFF"},
    {0x0C, "0000", "&H0"},
    {0x0C, "cdab", "&HABCD"},
    {0x0B, "ffff", "&O177777"},
    {0x0B, "0000", "&O0"},
    {0x0B, "0800", "&O10"},
    {0x0F, "0a", "10"},
    {0x0F, "ff", "255"},
    {0x1C, "0001", "256"},
    {0x1C, "ff7f", "32767"},
    {0x1C, "0080", "-32768"},
    {0x0E, "f9ff", "65529"},
    {0x0E, "0000", "0"},
    {0x1D, "0000c081", "-1.5"},
    {0x1D, "ffff7fff", "1.70141E+38"},
    {0x1D, "000000ff", "8.50706E+37"},
    {0x1F, "0000000000000000", "0#"},
    // Doubles below 65536 that the machine multiplies by 10^10 more than once.
    {0x1F, "0000003913020010", "9.630259535638768D-35"},
    {0x1F, "8d13000000000018", "2.465190328816004D-32"},
    {0x1F, "000000a70000001d", "7.888609665671233D-31"},
    {0x1F, "000000dc2e000022", "2.52436899793747D-29"},
    {0x1F, "0000004200870023", "5.069509991979112D-29"},
    {0x1F, "0000be000064ba43", "-3.157580009435839D-19"},
    {0x1F, "06560000b000005f", "5.820888215883007D-11"},
    {0x1F, "4a45659d7b00c608", "-5.818752467375625D-37"},
    {0x1F, "7701ca570e905466", "1.237277866199636D-08"},
    {0x1F, "493a8df07fbd3458", "6.4211829970236D-13"},
    {0x1F, "6daa743aa1037c55", "1.119167775783899D-13"},
};

TEST(BasicNumbers, VectorsListAsTheMachineListsThem) {
  for (const Vector& v : kVectors) {
    Bytes body{v.code};
    append(body, from_hex(v.payload));
    for (uint8_t os : {OS_N88, OS_MICRO}) {
      Bytes data = basic_line(10, body);
      put16(data, 0);
      EXPECT_EQ(run_lister(data, os).all, std::string("10 ") + v.text + "\r\n")
          << std::hex << unsigned(v.code) << " " << v.payload << " os " << unsigned(os);
    }
    // The formatters alone give the same text and its length.
    const Bytes pay = from_hex(v.payload);
    char text[32];
    if (v.code == 0x1D) {
      EXPECT_EQ(format_single(pay.data(), text), strlen(v.text));
      EXPECT_STREQ(text, v.text);
    } else if (v.code == 0x1F) {
      EXPECT_EQ(format_double(pay.data(), text), strlen(v.text));
      EXPECT_STREQ(text, v.text);
    }
  }
}

TEST(BasicNumbers, SignBitWritesAMinus) {
  const struct {
    Bytes payload;
    const char* text;
  } cases[] = {
      {{0xCD, 0xCC, 0xCC, 0x7D}, "-.1"},
      {{0x00, 0x00, 0x80, 0x90}, "-32768!"},
      {{0x00, 0x00, 0x80, 0x00}, "0!"},  // exponent 0 is zero, whatever the rest
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x81}, "-1#"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "0#"},
  };
  for (const auto& c : cases) {
    char text[32];
    if (c.payload.size() == 4)
      format_single(c.payload.data(), text);
    else
      format_double(c.payload.data(), text);
    EXPECT_STREQ(text, c.text);
  }
}

// The machine's scaling steps give a last digit other than exact decimal rounding for a
// few percent of singles: these two are 75035.046875 and 3.956394...
TEST(BasicNumbers, DigitsComeFromTheMachinesOwnSteps) {
  const struct {
    Bytes payload;
    const char* text;
  } cases[] = {
      {{0x86, 0x8D, 0x12, 0x91}, "75035.1"},
      {{0x91, 0x35, 0x7D, 0x82}, "3.9564"},
  };
  for (const auto& c : cases) {
    char text[32];
    format_single(c.payload.data(), text);
    EXPECT_STREQ(text, c.text);
  }
}

// The text of every payload holds only the characters of a number, in at most the longest
// form; the payload sits at the very end of a heap block of its size, so a read past it
// is caught by the address sanitizer.
void check_payload(const Bytes& payload) {
  auto copy = exact_copy(payload);
  char text[64];
  memset(text, 'x', sizeof text);
  const bool single = payload.size() == 4;
  const size_t n = single ? format_single(copy.get(), text) : format_double(copy.get(), text);
  ASSERT_LE(n, single ? kSingleTextMax : kDoubleTextMax);
  ASSERT_EQ(text[n], '\0');
  ASSERT_EQ(strlen(text), n);
  const char* allowed = single ? "0123456789.-+E!" : "0123456789.-+D#";
  for (size_t i = 0; i < n; ++i) ASSERT_NE(strchr(allowed, text[i]), nullptr) << text;
  for (size_t i = n + 1; i < sizeof text; ++i) ASSERT_EQ(text[i], 'x') << text;
  // At most the digit count of significant digits.
  size_t digits = 0;
  const char* p = text;
  while (*p == '-' || *p == '.' || *p == '0') ++p;
  for (; *p != '\0' && *p != 'E' && *p != 'D' && *p != '!' && *p != '#'; ++p) {
    if (*p != '.') ++digits;
  }
  ASSERT_LE(digits, size_t(single ? kSingleDigits : kDoubleDigits)) << text;
}

TEST(BasicNumbers, EveryPayloadWithinItsBytesAndTheLongestForm) {
  std::mt19937_64 rng(8);
  for (unsigned e = 0; e < 256; ++e) {
    for (int i = 0; i < 200; ++i) {
      uint64_t r = rng();
      if (i == 0) r = 0;
      if (i == 1) r = ~uint64_t(0);
      if (i == 2) r = 0x7FFFFFFFFFFFFFFFu;
      if (i == 3) r = 0x8000000000000000u;
      Bytes s(4), d(8);
      for (int k = 0; k < 3; ++k) s[k] = static_cast<uint8_t>(r >> (8 * k));
      s[3] = static_cast<uint8_t>(e);
      for (int k = 0; k < 7; ++k) d[k] = static_cast<uint8_t>(r >> (8 * k));
      d[7] = static_cast<uint8_t>(e);
      check_payload(s);
      check_payload(d);
      if (HasFatalFailure()) return;
    }
  }
  for (const Vector& v : kVectors) {
    if (v.code == 0x1D || v.code == 0x1F) check_payload(from_hex(v.payload));
  }
}

// Powers of ten and their neighbours, where the form and the digit count turn over.
TEST(BasicNumbers, FormsAroundPowersOfTen) {
  const struct {
    Bytes payload;
    const char* text;
  } cases[] = {
      {{0x00, 0x00, 0x00, 0x81}, "1!"},  // integral: the '!' says single
      {{0x00, 0x00, 0x20, 0x84}, "10!"},
      {{0x00, 0x50, 0x43, 0x91}, "100000!"},
      {{0x00, 0x24, 0x74, 0x94}, "1E+06"},
  };
  for (const auto& c : cases) {
    char text[32];
    format_single(c.payload.data(), text);
    EXPECT_STREQ(text, c.text);
  }
}

// Every 16-bit operand of the integer codes, in one program: line numbers and the line's
// own number in decimal, &H in upper-case hex, &O in octal, 0x1C signed, 0x0F one byte.
TEST(BasicNumbers, IntegerWordsListEveryValue) {
  Bytes d;
  std::string want;
  char text[64];
  for (unsigned v = 0; v < 0x10000; ++v) {
    Bytes body{0x0E, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), ',',
               0x0C, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), ',',
               0x0B, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), ',',
               0x1C, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), ',',
               0x0F, static_cast<uint8_t>(v)};
    append(d, basic_line(v, body));
    std::snprintf(text, sizeof text, "%u %u,&H%X,&O%o,%d,%u\r\n", v, v, v, v,
                  static_cast<int>(static_cast<int16_t>(v)), v & 0xFF);
    want += text;
  }
  put16(d, 0);
  EXPECT_EQ(run_lister(d, OS_N88).all, want);
}

// The machine's formatter as the rules above tell it, one step at a time, in plain
// integers and strings: the text of a payload of `n` bytes (4 or 8).
#ifdef __SIZEOF_INT128__
std::string machine_text(const uint8_t* b, size_t n) {
  using U = unsigned __int128;
  const bool dbl = n == 8;
  const int width = dbl ? 56 : 24;
  const int digits = dbl ? kDoubleDigits : kSingleDigits;
  if (b[n - 1] == 0) return dbl ? "0#" : "0!";
  U m = 0;
  for (size_t i = n - 1; i-- > 0;) m = (m << 8) | b[i];
  const bool negative = (b[n - 2] & 0x80) != 0;
  m |= U(1) << (width - 1);
  int q = int(b[n - 1]) - 128 - width;
  auto bits = [](U v) {
    int k = 0;
    for (; v != 0; v >>= 1) ++k;
    return k;
  };
  // m * 2^q times f, rounded half up to the width.
  auto times = [&](U f) {
    U v = m * f;
    const int s = bits(v) - width;
    if (s > 0) {
      v = (v + (U(1) << (s - 1))) >> s;
      q += s;
      if (bits(v) > width) {
        v >>= 1;
        ++q;
      }
    }
    m = v;
  };
  auto divide_by_ten = [&]() {  // truncated 16 bits below the kept ones, then rounded half up
    U v = (m << 16) / 10;
    q -= 16;
    const int s = bits(v) - width;
    v = (v + (U(1) << (s - 1))) >> s;
    q += s;
    if (bits(v) > width) {
      v >>= 1;
      ++q;
    }
    m = v;
  };
  // The sign of m * 2^q against num / 2^shift.
  auto below = [&](U num, int shift) {
    const int d = q + shift;
    if (d >= 0) return d < 64 && (m << d) < num;
    return -d >= 64 || m < (num << -d);
  };
  const U low_num = dbl ? U(63999999999999969u) : U(12799993);  // / 2^6, / 2^7
  const int low_shift = dbl ? 6 : 7;
  const U high_num = dbl ? U(19999999999999999u) : U(1999999);  // / 2
  int power = 0;
  while (dbl && below(65536, 0)) {
    times(9765625u * U(1024));  // 10^10
    power -= 10;
  }
  for (;;) {
    if (below(low_num, low_shift)) {
      times(5);  // 4x + x, then doubled exactly
      ++q;
      --power;
    } else if (!below(high_num, 1)) {
      divide_by_ten();
      ++power;
    } else {
      break;
    }
  }
  const uint64_t whole = static_cast<uint64_t>((m + (U(1) << (-q - 1))) >> -q);
  std::string ds = std::to_string(whole);
  const int e = power + digits - 1;
  const size_t keep = ds.find_last_not_of('0') + 1;
  ds.resize(keep);
  const int nd = static_cast<int>(keep);
  std::string t = negative ? "-" : "";
  const bool fixed = (e >= -2 && e <= digits - 1) || (e < 0 && -e < 16 && nd - e < (dbl ? 18 : 9));
  if (fixed && e >= 0) {
    std::string whole_part = ds.substr(0, std::min<size_t>(ds.size(), e + 1));
    whole_part.resize(e + 1, '0');
    t += whole_part;
    if (nd > e + 1) t += "." + ds.substr(e + 1);
    if (dbl || nd <= e + 1) t += dbl ? '#' : '!';
  } else if (fixed) {
    t += "." + std::string(-e - 1, '0') + ds;
    if (dbl) t += '#';
  } else {
    t += ds.substr(0, 1);
    if (nd > 1) t += "." + ds.substr(1);
    char x[16];
    std::snprintf(x, sizeof x, "%c%c%02d", dbl ? 'D' : 'E', e < 0 ? '-' : '+', e < 0 ? -e : e);
    t += x;
  }
  return t;
}
#endif

// The formatter against that model: random payloads of every exponent, whole numbers,
// numbers of few significant bits, and the neighbours of powers of ten, where the steps'
// rounding and the forms turn over.
TEST(BasicNumbers, TextsFollowTheMachinesStepsForRandomPayloads) {
#ifndef __SIZEOF_INT128__
  GTEST_SKIP() << "the model needs 128-bit integers";
#else
  std::mt19937_64 rng(8801);
  char text[64];
  auto check = [&](uint64_t mantissa, unsigned exponent, size_t n) {
    Bytes b(n);
    for (size_t k = 0; k + 1 < n; ++k) b[k] = static_cast<uint8_t>(mantissa >> (8 * k));
    b[n - 1] = static_cast<uint8_t>(exponent);
    const size_t len = n == 4 ? format_single(b.data(), text) : format_double(b.data(), text);
    ASSERT_EQ(std::string(text, len), machine_text(b.data(), n))
        << std::hex << mantissa << " exponent " << exponent << " bytes " << n;
  };
  for (size_t n : {size_t(4), size_t(8)}) {
    const int width = n == 4 ? 24 : 56;
    const uint64_t bits = (uint64_t(1) << (8 * (n - 1))) - 1;
    for (unsigned e = 1; e < 256; ++e) {
      for (int i = 0; i < 300; ++i) check(rng() & bits, e, n);
      for (int i = 0; i < 40; ++i) {  // few significant bits: whole numbers and halves
        const int keep = static_cast<int>(rng() % width);
        check((rng() & bits) & ~((uint64_t(1) << (width - 1 - keep)) - 1), e, n);
      }
      if (HasFatalFailure()) return;
    }
    // Whole numbers up to past 10^N, and every neighbour of a power of ten's payload.
    for (int i = 0; i < 20000; ++i) {
      const uint64_t v = 1 + rng() % (n == 4 ? 3000000u : 30000000000000000u);
      const int len = 64 - __builtin_clzll(v);
      if (len > width) continue;
      check((v << (width - len)) & bits, 128 + len, n);
      if (HasFatalFailure()) return;
    }
    for (int p = -38; p <= 38; ++p) {
      uint8_t ten[8];
      if (decimal_to_mbf("1", 1, p, static_cast<unsigned>(n), ten) != 0) continue;
      uint64_t m = 0;
      for (size_t k = n - 1; k-- > 0;) m = (m << 8) | ten[k];
      for (int d = -64; d <= 64; ++d) check((m + d) & bits, ten[n - 1], n);
      if (HasFatalFailure()) return;
    }
  }
#endif
}

// A program saved after it ran holds line pointers: the address of the 0x00 before the
// target line. The links give the load address, so any load address resolves.
TEST(BasicNumbers, LinePointersNameTheLineTheyPointAt) {
  for (unsigned base : {0x8021u, 0x8001u, 0xC000u}) {
    for (uint8_t os : {OS_N88, OS_MICRO}) {
      // 10 GOTO <ptr to 30>: 20 GOSUB <ptr to 10>: 30 END; the pointer for a line at
      // offset o is base + o - 1.
      Bytes l10{0x89, 0x0D, 0, 0};
      Bytes l20{0x8D, 0x0D, 0, 0};
      Bytes l30{0x81};
      const unsigned o20 = 4 + static_cast<unsigned>(l10.size()) + 1;
      const unsigned o30 = o20 + 4 + static_cast<unsigned>(l20.size()) + 1;
      const unsigned oend = o30 + 4 + 1 + 1;
      l10[2] = static_cast<uint8_t>((base + o30 - 1) & 0xFF);
      l10[3] = static_cast<uint8_t>((base + o30 - 1) >> 8);
      l20[2] = static_cast<uint8_t>((base - 1) & 0xFF);
      l20[3] = static_cast<uint8_t>((base - 1) >> 8);
      Bytes d;
      put16(d, base + o20);
      put16(d, 10);
      append(d, l10);
      d.push_back(0);
      put16(d, base + o30);
      put16(d, 20);
      append(d, l20);
      d.push_back(0);
      put16(d, base + oend);
      put16(d, 30);
      append(d, l30);
      d.push_back(0);
      put16(d, 0);
      EXPECT_EQ(run_lister(d, os).all, "10 GOTO30\r\n20 GOSUB10\r\n30 END\r\n") << base;
      // A pointer between lines is no line's: an unknown code, its two bytes taken.
      d[6] = static_cast<uint8_t>(base + o30);
      EXPECT_EQ(run_lister(d, os).writes[0], "10 GOTO(UnknownCode:0d)\r\n") << base;
    }
  }
}

// The row of the machine's table: 0D 9480 lists as 80 in a PC-8001 program at 0x8021.
TEST(BasicNumbers, LinePointerOfTheMachinesTable) {
  // Line 10 fills the text up to 0x8094, where the 0x00 before line 80 stands.
  const unsigned o80 = 0x8095 - 0x8021;
  Bytes body{0x89, 0x0D, 0x94, 0x80, 0x3A, 0x8F};
  while (4 + body.size() + 1 < o80) body.push_back('*');
  Bytes d;
  put16(d, 0x8021 + o80);
  put16(d, 10);
  append(d, body);
  d.push_back(0);
  put16(d, 0x8021 + o80 + 6);
  put16(d, 80);
  d.push_back(0x81);
  d.push_back(0);
  put16(d, 0);
  Recorder r = run_lister(d, OS_MICRO);
  ASSERT_EQ(r.writes.size(), 2u);
  EXPECT_EQ(r.writes[0].substr(0, 13), "10 GOTO80:REM");
  EXPECT_EQ(r.writes[1], "80 END\r\n");
}

}  // namespace
