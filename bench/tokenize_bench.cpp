// Speed of the BASIC tokenizer: the text of a program as large as the machine's text area
// holds (just under 64 KB of tokens), tokenized into a writer that drops the bytes.
// Reports bytes of text per second: a typical program, one dense in numeric constants,
// and a Micro (N-BASIC) program.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/tokenize.h"

namespace {

// Each entry lacks a line number, which make_text puts in front. Bytes above 0x7F are written as
// hex escapes; an escape takes in every hex digit after it, so a letter A to F or a digit must not
// follow one directly.
const char* const kTypical[] = {
    "CLEAR 300,&HBFFF:DEFINT I-N",
    "WIDTH 80,25:SCREEN 0,0:KEY OFF:COLOR 7:CLS 3",
    "ON ERROR GOTO 900",
    "DIM M$(6),SC(10)",
    "RESTORE 800:FOR I=1 TO 6:READ M$(I):NEXT I",
    "CLS 3:LOCATE 10,2:PRINT \"\xE8\xE9\xEA\xEB \xC4\xD9\xB0\xB3\xDE\xAB \xBB\xDD\xCC\xDF\xD9\"",
    "FOR I=1 TO 6:LOCATE 12,3+I:PRINT USING \"#. &\";I;M$(I):NEXT",
    "IF N<1 OR N>6 THEN 80",
    "ON N GOSUB 200,300,400,500,600,750",
    "K$=INKEY$:IF K$=\"\" THEN 140",
    "IF K$=\"Y\" OR K$=\"y\" THEN 80 ELSE GOTO 990",
    "'--- \xB6\xBD\xDE\xB1\xC3 ---",
    "RANDOMIZE VAL(RIGHT$(TIME$,2))",
    "X=INT(RND(1)*100)+1:T=0:G=0",
    "WHILE G<>X",
    "INPUT \"\xB6\xBD\xDE (1-100) \";G:T=T+1",
    "IF G<X THEN PRINT \"\xD3\xAF\xC4\" ELSE IF G>X THEN PRINT \"\xC1\xB2\"",
    "WEND",
    "CLS 3:PI=3.14:R=.1 ' \xCA\xDD\xB9\xB2",
    "X=320+150*COS(A):Y=100+60*SIN(A)/1.5",
    "LINE (0,180)-(639,180),4:RETURN",
    "OPEN \"SCORE\" FOR OUTPUT AS #1",
    "FOR I=1 TO 10:SC(I)=INT(RND(1)*1000):PRINT#1,SC(I):NEXT I",
    "B$=STR$(L\\3)+STR$(L MOD 3)+STR$(2^10)+STR$(-1.5*ABS(-2.5))",
    "POKE &HC00C,ASC(\"J\"):A=USR(0):RETURN",
    "DATA \xB6\xBD\xDE\xB1\xC3 \xB9\xDE\xB0\xD1,\xB4\xDD \xC9 \xB4,ABC",
    "PRINT \"\xB4\xD7\xB0\";ERR;\"\xB7\xDE\xAE\xB3\";ERL:RESUME 990",
};

const char* const kMicro[] = {
    "WIDTH 40,20:PRINT CHR$(12);:X=INT(RND(1)*50)+1:T=0",
    "INPUT \"\xB6\xBD\xDE\";G:T=T+1",
    "IF G<X THEN PRINT \"\xD3\xAF\xC4\" ELSE PRINT \"\xC1\xB2\"",
    "PRINT T;\"\xB6\xB2\":IF T<=5 THEN PRINT \"!\" ' 5\xB6\xB2",
    "LOCATE 0,10:FILES 1:MOUNT 1:KILL \"F\"",
};

// Lines such as A=1234.56*B+.001-3.14159E+08:C#=1.2345678#/65536!+&HFF+&O17+1000.
std::vector<std::string> constant_lines() {
  // The fixed seed gives the same draws on every run, so timings of one build compare the same
  // text.
  std::mt19937 rng(8801);
  std::vector<std::string> lines;
  for (int n = 0; n < 64; ++n) {
    std::string s(1, static_cast<char>('A' + n % 26));
    s += "=";
    for (int k = 0; k < 10; ++k) {
      if (k > 0) s += k % 5 == 0 ? ":X=" : k % 2 ? "*" : "+";
      switch (rng() % 8) {
        case 0: s += std::to_string(rng() % 1000000) + "." + std::to_string(rng() % 100); break;
        case 1: s += "." + std::to_string(rng() % 100000) + "E-0" + std::to_string(rng() % 10); break;
        case 2: s += std::to_string(rng() % 100000) + "!"; break;
        case 3: s += std::to_string(rng() % 100000000) + "." + std::to_string(rng() % 10000) + "#"; break;
        case 4: {
          char buf[16];
          snprintf(buf, sizeof buf, "&H%X", static_cast<unsigned>(rng() % 0x10000));
          s += buf;
          break;
        }
        case 5: {
          char buf[16];
          // The longest result, &O177777, takes 9 bytes with its terminator, so 16 are enough.
          snprintf(buf, sizeof buf, "&O%o", static_cast<unsigned>(rng() % 0x10000));
          s += buf;
          break;
        }
        case 6: s += std::to_string(rng() % 32768); break;
        default: s += std::to_string(rng() % 10); break;
      }
    }
    lines.push_back(s);
  }
  return lines;
}

// The lines in turn, numbered 1, 2, ..., as many as the text area takes (checked every
// 64 lines).
template <typename Lines>
std::string make_text(const Lines& lines, size_t count, uint8_t os_type) {
  std::string text, good;
  for (unsigned number = 1; number <= 65529; ++number) {
    text += std::to_string(number) + " " + lines[number % count] + "\r\n";
    // Each check tokenizes the whole text from its start, so checking every line would make
    // building far slower. The result therefore holds a multiple of 64 lines.
    if (number % 64 != 0) continue;
    Output none{[](void*, const uint8_t*, size_t) { return true; }, nullptr, false};
    TokenizeError err;
    // Any error ends the growth, not just a full text area. A table line the tokenizer rejects
    // fails the first check already, and the result is then empty.
    if (tokenize_program(text.data(), text.size(), os_type, none, err) != 0) break;
    good = text;
  }
  return good;
}

// ctx must point to a size_t, which gathers the token bytes across calls.
bool null_write(void* ctx, const uint8_t*, size_t n) {
  *static_cast<size_t*>(ctx) += n;
  return true;
}

void run(benchmark::State& state, const std::string& text, uint8_t os_type) {
  size_t written = 0;
  Output out{&null_write, &written, false};
  TokenizeError err;
  for (auto _ : state) {
    // Reset on each pass, so the tokens counter shows the size of one program and not a running
    // sum.
    written = 0;
    if (tokenize_program(text.data(), text.size(), os_type, out, err) != 0) {
      state.SkipWithError(err.message);
      // SkipWithError does not leave the loop by itself.
      break;
    }
    benchmark::DoNotOptimize(written);
  }
  // Widened before multiplying; 1000 iterations over 200000 bytes count as 200000000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["tokens"] = static_cast<double>(written);
}

void BM_Tokenize(benchmark::State& state) {
  // The library calls this function several times, for calibration and repetitions. The static
  // text is built once, outside the timed loop.
  static const std::string text = make_text(kTypical, sizeof kTypical / sizeof kTypical[0], OS_N88);
  run(state, text, OS_N88);
}
void BM_TokenizeConstants(benchmark::State& state) {
  static const std::vector<std::string> lines = constant_lines();
  static const std::string text = make_text(lines, lines.size(), OS_N88);
  run(state, text, OS_N88);
}
void BM_TokenizeMicro(benchmark::State& state) {
  // Built and timed with the same os_type, since the text was accepted only under that one.
  static const std::string text = make_text(kMicro, sizeof kMicro / sizeof kMicro[0], OS_MICRO);
  run(state, text, OS_MICRO);
}

}  // namespace

// Five repetitions, of which only aggregates such as mean, median and deviation are printed.
BENCHMARK(BM_Tokenize)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TokenizeConstants)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TokenizeMicro)->Repetitions(5)->ReportAggregatesOnly(true);
