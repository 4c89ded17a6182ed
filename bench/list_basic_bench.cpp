// Speed of the BASIC lister: generated programs of more than 64 KB of tokens, listed into
// a writer that drops the bytes. Reports bytes of tokenized input per second.
//
//   BM_ListBasic           a typical N88 program (every kind of body byte)
//   BM_ListBasicMicro      the same bodies in a Micro Disk Basic program (N-BASIC's table)
//   BM_ListBasicConstants  a program dense in numeric constants: singles and doubles of
//                          every form among integers, &H and &O words
//   BM_ListBasicConstantsWide  the same with singles and doubles from 10^-16 to 10^16
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "render/render.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Line bodies that between them hold every kind of body byte: keywords, letters and
// punctuation, each numeric constant, 0xFF functions, strings with half-width katakana
// and raw tokens, REM, the apostrophe, DATA, IF/THEN/ELSE, WHILE/WEND, PRINT forms,
// inner line breaks and the codes without a rendering.
const Bytes kBodies[] = {
    {0x8F, 0x20, 0xBB, 0xDD, 0xCC, 0xDF, 0xD9, 0x20, 0xCC, 0xDF, 0xDB, 0xB8, 0xDE, 0xD7, 0xD1},  // REM text
    {0x9D, 0x20, 0x0F, 0x50, 0x2C, 0x0F, 0x19, 0x3A, 0xCE, 0x3A, 0x9E, 0x20, 0x0F, 0x50},          // CONSOLE 80,25:CLS:WIDTH 80
    {0x86, 0x20, 0x41, 0x28, 0x1C, 0xE8, 0x03, 0x29, 0x2C, 0x42, 0x24, 0x28, 0x0F, 0x64, 0x29},    // DIM A(1000),B$(100)
    {0x82, 0x20, 0x49, 0xF1, 0x12, 0x20, 0xDC, 0x20, 0x0F, 0x64, 0x20, 0xDF, 0x20, 0x13},          // FOR I=1 TO 100 STEP 2
    {0x41, 0x28, 0x49, 0x29, 0xF1, 0xFF, 0x85, 0x28, 0xFF, 0x88, 0x28, 0x12, 0x29, 0xF5, 0x1D,
     0x00, 0x00, 0x48, 0x87, 0x29, 0x3A, 0x83, 0x20, 0x49},                                        // A(I)=INT(RND(1)*100.):NEXT I
    {0x8B, 0x20, 0x41, 0xF0, 0x1D, 0xCD, 0xCC, 0x4C, 0x7D, 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00,
     0x20, 0x3A, 0x9F, 0x20, 0x0E, 0xC8, 0x00},                                                    // IF A>.1 THEN 100 ELSE 200
    {0x91, 0x22, 0xB5, 0xDD, 0xB6, 0xDE, 0xB8, 0x20, 0x91, 0x81, 0x22, 0x3B, 0x41, 0x24, 0x3B,
     0x22, 0x20, 0x22},                                                                            // PRINT"...";A$;" "
    {0x91, 0x23, 0x12, 0x2C, 0xFF, 0x93, 0x28, 0x41, 0x29, 0xF3, 0xFF, 0x96, 0x28, 0x0F, 0x0D, 0x29},  // PRINT#1,STR$(A)+CHR$(13)
    {0xAF, 0xF3, 0x20, 0x4B, 0xF2, 0x1C, 0x10, 0x27, 0x3A, 0x4B, 0xF1, 0x4B, 0xF3, 0x12, 0x3A, 0xB0},  // WHILE K<10000:K=K+1:WEND
    {0x98, 0x20, 0x0C, 0x00, 0xC0, 0x2C, 0x0C, 0xFF, 0x00, 0x3A, 0x41, 0xF1, 0xFF, 0x97, 0x28, 0x0C,
     0x01, 0xC0, 0x29},                                                                            // POKE &HC000,&HFF:A=PEEK(&HC001)
    {0x84, 0x20, 0x31, 0x2C, 0x32, 0x2C, 0x33, 0x2C, 0xB1, 0xB2, 0xB3, 0x2C, 0x3A, 0x91, 0x20, 0x22, 0x58, 0x22},  // DATA ...
    {0x8D, 0x20, 0x0E, 0xE8, 0x03, 0x3A, 0x8F, 0xE9, 0x20, 0xBB, 0xCC, 0xDE, 0xDB, 0xB0, 0xC1, 0xDD, 0x91},  // GOSUB 1000 ' ...
    {0xD6, 0x20, 0x0F, 0x0A, 0x2C, 0x15, 0x3A, 0x91, 0x20, 0xDE, 0x0F, 0x14, 0x29, 0x3B, 0x22, 0x41, 0x22,
     0x0A, 0x20, 0x20, 0x91, 0xE2, 0x13, 0x29},                                                    // LOCATE 10,4:PRINT TAB(20);"A" / PRINT SPC(2)
    {0x41, 0xF1, 0x1D, 0x00, 0x50, 0x43, 0x91, 0xF4, 0x1D, 0x00, 0x00, 0xC0, 0x81, 0xF6, 0x14, 0xF7,
     0x13, 0xFE, 0x17, 0xFD, 0x18},                                                                // A=100000.-(-1.5)/3^2\6 MOD 7
    {0x1B, 0x1E, 0x9F, 0xE9, 0x5C, 0x61, 0xFF, 0xAA, 0x3C, 0x80, 0x93},                           // codes without a rendering
    {0x41, 0x24, 0xF1, 0xFF, 0x81, 0x28, 0x42, 0x24, 0x2C, 0x13, 0x29, 0xF3, 0xFF, 0x83, 0x28, 0x42,
     0x24, 0x2C, 0x14, 0x2C, 0x12, 0x29, 0xF3, 0xFF, 0x82, 0x28, 0x42, 0x24, 0x2C, 0x12, 0x29},    // A$=LEFT$(..)+MID$(..)+RIGHT$(..)
    {0xC0, 0x3A, 0xBB, 0x20, 0x23, 0x12, 0x2C, 0x22, 0x44, 0x41, 0x54, 0x41, 0x22, 0x2C, 0x0F, 0x80},  // CLOSE:OPEN #1,"DATA",128
    {0x8E},                                                                                         // RETURN
};

// An MBF constant of `bytes` bytes (4 or 8) for v > 0, the code byte before it.
void put_mbf(Bytes& out, double v, size_t bytes) {
  out.push_back(bytes == 4 ? 0x1D : 0x1F);
  int e;
  const double f = std::frexp(v, &e);  // v = f * 2^e, 0.5 <= f < 1
  const int bits = bytes == 4 ? 24 : 56;
  uint64_t m = static_cast<uint64_t>(std::ldexp(f, bits));
  m &= ~(uint64_t(1) << (bits - 1));  // the sign bit stands for the hidden one: positive
  for (size_t i = 0; i + 1 < bytes; ++i) out.push_back(static_cast<uint8_t>(m >> (8 * i)));
  out.push_back(static_cast<uint8_t>(e + 128));
}

// A value of 1 to max_digits significant digits whose first digit stands at 10^e, for e
// drawn from [e_lo, e_hi].
double draw_value(std::mt19937& rng, int max_digits, int e_lo, int e_hi) {
  const int d = std::uniform_int_distribution<int>(1, max_digits)(rng);
  const int e = std::uniform_int_distribution<int>(e_lo, e_hi)(rng);
  const double lo = std::pow(10.0, d - 1);
  const double digits = std::floor(lo + std::ldexp(static_cast<double>(rng()), -32) * (9 * lo));
  return digits * std::pow(10.0, e - d + 1);
}

// Bodies such as A=1234.56*B+.001-3.14159E+08:C=1.2345678#*65536!+&HFF+&O17+1000: one
// constant after every two or three bytes, 40 % singles and 20 % doubles, their first
// digit at a power of ten from [e_lo, e_hi]; the rest integers, &H and &O words.
std::vector<Bytes> constant_bodies(int e_lo, int e_hi) {
  std::mt19937 rng(8801);
  std::uniform_int_distribution<int> kind(0, 9), byte(0, 255);
  std::vector<Bytes> bodies;
  for (int n = 0; n < 256; ++n) {
    Bytes b{static_cast<uint8_t>('A' + n % 26), 0xF1};
    for (int k = 0; k < 10; ++k) {
      if (k > 0) b.push_back(static_cast<uint8_t>(k % 5 == 0 ? ':' : k % 2 ? 0xF5 : 0xF3));  // * +
      const int what = kind(rng);
      if (what < 4) {
        put_mbf(b, draw_value(rng, 6, e_lo, e_hi), 4);
      } else if (what < 6) {
        put_mbf(b, draw_value(rng, 16, e_lo, e_hi), 8);
      } else if (what == 6) {
        b.insert(b.end(), {0x1C, static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng) & 0x7F)});
      } else if (what == 7) {
        b.insert(b.end(), {0x0C, static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng))});
      } else if (what == 8) {
        b.insert(b.end(), {0x0B, static_cast<uint8_t>(byte(rng)), static_cast<uint8_t>(byte(rng))});
      } else {
        b.insert(b.end(), {0x0F, static_cast<uint8_t>(byte(rng))});
      }
    }
    bodies.push_back(b);
  }
  return bodies;
}

std::vector<Bytes> typical_bodies() { return std::vector<Bytes>(std::begin(kBodies), std::end(kBodies)); }

Bytes make_program(size_t min_bytes, const std::vector<Bytes>& bodies) {
  Bytes p;
  unsigned number = 10;
  size_t i = 0;
  while (p.size() < min_bytes) {
    const Bytes& body = bodies[i++ % bodies.size()];
    p.push_back(0x01);  // link word: any value but the end marks
    p.push_back(0x90);
    p.push_back(static_cast<uint8_t>(number & 0xFF));
    p.push_back(static_cast<uint8_t>(number >> 8));
    p.insert(p.end(), body.begin(), body.end());
    p.push_back(0x00);
    number = number >= 65530 ? 10 : number + 5;
  }
  p.push_back(0x00);  // end of the program
  p.push_back(0x00);
  return p;
}

bool null_write(void* ctx, const uint8_t*, size_t n) {
  *static_cast<size_t*>(ctx) += n;
  return true;
}

void run(benchmark::State& state, const std::vector<Bytes>& bodies, uint8_t os_type) {
  const Bytes program = make_program(static_cast<size_t>(state.range(0)), bodies);
  size_t written = 0;
  Output out{&null_write, &written, false};
  for (auto _ : state) {
    list_basic(out, program.data(), static_cast<uint32_t>(program.size()), os_type);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(program.size()));
  state.counters["listing_bytes"] = static_cast<double>(written) / static_cast<double>(state.iterations());
}

void BM_ListBasic(benchmark::State& state) { run(state, typical_bodies(), OS_N88); }
void BM_ListBasicMicro(benchmark::State& state) { run(state, typical_bodies(), OS_MICRO); }
// Constants as programs hold them (first digits from 10^-3 to 10^9: .001 to 1.23457E+09),
// and over the whole range the machine lists without an exponent and well beyond it.
void BM_ListBasicConstants(benchmark::State& state) { run(state, constant_bodies(-3, 9), OS_N88); }
void BM_ListBasicConstantsWide(benchmark::State& state) { run(state, constant_bodies(-16, 16), OS_N88); }

}  // namespace

BENCHMARK(BM_ListBasic)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_ListBasicMicro)->Arg(64 * 1024);
BENCHMARK(BM_ListBasicConstants)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(BM_ListBasicConstantsWide)->Arg(64 * 1024);
