// make_corpus: a folder of full 2D N88-DISK BASIC images for the command-line benchmarks.
//
//     make_corpus [-n COUNT] [-s SEED] [-m PERCENT] DIR
//
// Writes DIR/disk0000.d88 ... (COUNT images, default 1000; 348,848 bytes each). The same
// seed always gives the same bytes, and image i depends only on the seed and i, so the first
// 100 images of a corpus of 1,000 are a corpus of 100. PERCENT (default 30) is the share of
// machine-language files; the other files are BASIC and ASCII, 4 to 3. Listing a disk reads
// the first cluster of every machine-language file, so this share sets how many tracks of
// each image `toruvo ls` visits.
//
// Each disk holds 32 to 48 files (about 40) filling 55 % to 92 % of its 156 data clusters:
//   - tokenized BASIC programs (attribute 0x80): keywords, 0xFF functions, line numbers,
//     one-digit, one-byte and two-byte integers, hexadecimal and single-precision constants,
//     strings with half-width katakana and Shift-JIS, REM, the apostrophe, DATA, IF/THEN/ELSE,
//     WHILE/WEND, PRINT forms;
//   - ASCII files (attribute 0x00): texts and ASCII-saved listings ending with a 0x1A mark;
//   - machine-language files (attribute 0x01) with their 4-byte address header.
// Sizes run from one sector to about 20 clusters; most chains are laid out in runs from a
// random place on the disk, some are scattered over it. A few directory entries are deleted
// (first byte 0x00) and the unused clusters hold old data, as on a disk that has been used.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/builder/d88_builder.h"

namespace {

using d88::Bytes;

constexpr unsigned kDataClusters = 156;  // 160 less the IPL track and the directory track
constexpr size_t kMaxFileClusters = 20;

// splitmix64: small, fast and the same on every system and library.
struct Rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  // lo .. hi, both included.
  int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }
  bool chance(unsigned percent) { return below(100) < percent; }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  uint8_t byte() { return static_cast<uint8_t>(next()); }
};

void put(Bytes& b, uint8_t v) { b.push_back(v); }
void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put_text(Bytes& b, const char* s) {
  while (*s) b.push_back(static_cast<uint8_t>(*s++));
}

// --- Text pieces shared by BASIC strings, comments and ASCII files ---

const char* const kWords[] = {"SCORE", "HI",    "STAGE", "PLAYER", "ENEMY", "LEVEL", "GAME",  "OVER",
                              "START", "PUSH",  "SPACE", "KEY",    "DATA",  "LOAD",  "SAVE",  "DISK",
                              "MAP",   "ROOM",  "ITEM",  "LIFE",   "TIME",  "BONUS", "READY", "PAUSE",
                              "music", "sound", "test",  "main",   "init",  "loop",  "draw",  "wait"};
// Half-width katakana words (Shift-JIS single bytes 0xA6..0xDF).
const char* const kKana[] = {"\xb9\xde\xb0\xd1",      // ｹﾞｰﾑ
                             "\xbd\xc0\xb0\xc4",      // ｽﾀｰﾄ
                             "\xc3\xde\xb0\xc0",      // ﾃﾞｰﾀ
                             "\xb6\xde\xd2\xdd",      // ｶﾞﾒﾝ
                             "\xba\xdd\xc6\xc1\xca",  // ｺﾝﾆﾁﾊ
                             "\xb1\xb2\xb3\xb4\xb5",  // ｱｲｳｴｵ
                             "\xcc\xdf\xdb\xb8\xde\xd7\xd1"};  // ﾌﾟﾛｸﾞﾗﾑ
// Shift-JIS double-byte words.
const char* const kKanji[] = {"\x83Q\x81[\x83\x80",          // ゲーム
                              "\x93\xbe\x93_",               // 得点
                              "\x8e\x9e\x8a\xd4",            // 時間
                              "\x83v\x83\x8d\x83O\x83\x89\x83\x80",  // プログラム
                              "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd"};  // こんにちは

template <size_t N>
const char* pick(Rng& rng, const char* const (&list)[N]) {
  return list[rng.below(static_cast<uint32_t>(N))];
}

// A few words: mostly ASCII, now and then katakana or kanji.
void put_words(Rng& rng, Bytes& b, int count) {
  for (int i = 0; i < count; ++i) {
    if (i) put(b, ' ');
    unsigned k = rng.below(100);
    put_text(b, k < 70 ? pick(rng, kWords) : k < 88 ? pick(rng, kKana) : pick(rng, kKanji));
  }
}

// --- Tokenized BASIC ---

constexpr uint8_t kEnd = 0x81, kFor = 0x82, kNext = 0x83, kData = 0x84, kInput = 0x85, kDim = 0x86,
                  kGoto = 0x89, kIf = 0x8B, kGosub = 0x8D, kReturn = 0x8E, kRem = 0x8F, kPrint = 0x91,
                  kOn = 0x95, kPoke = 0x98, kOut = 0x9A, kLprint = 0x9B, kElse = 0x9F, kLine = 0xAE,
                  kWhile = 0xAF, kWend = 0xB0, kColor = 0xCB, kCls = 0xCE, kPset = 0xCF, kScreen = 0xD3,
                  kLocate = 0xD6, kBeep = 0xD7, kTo = 0xDC, kThen = 0xDD, kStep = 0xDF, kGt = 0xF0,
                  kEq = 0xF1, kLt = 0xF2, kPlus = 0xF3, kMinus = 0xF4, kAnd = 0xF8, kOr = 0xF9,
                  kApostrophe = 0xE9;
// Arithmetic operators: + - * / ^ MOD and the integer division sign.
const uint8_t kOps[] = {0xF3, 0xF3, 0xF4, 0xF4, 0xF5, 0xF5, 0xF6, 0xF7, 0xFD, 0xFE};
// Functions after 0xFF: LEFT$ .. MKD$ and a few of the 0xD0 group.
const uint8_t kFuncs[] = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8C, 0x92, 0x93,
                          0x94, 0x95, 0x96, 0x97, 0x9A, 0x9C, 0x9F, 0xA3, 0xD3, 0xD4, 0xD9, 0xDC};

struct Program {
  Rng& rng;
  uint16_t first_line;
  uint16_t step;
  unsigned lines_expected;
  Bytes body;

  uint16_t some_line() {
    unsigned n = first_line + step * rng.below(lines_expected ? lines_expected : 1);
    return static_cast<uint16_t>(std::min(n, 65529u));
  }
};

// An MBF single-precision constant for v (v != 0).
void put_single(Bytes& b, double v) {
  int exp = 0;
  double m = std::frexp(std::fabs(v), &exp);  // 0.5 <= m < 1
  auto bits = static_cast<uint32_t>(std::lround(m * 16777216.0));
  if (bits >= 16777216u) {  // rounded up to 1.0
    bits >>= 1;
    ++exp;
  }
  bits &= 0x7FFFFF;  // the leading 1 is implied
  put(b, 0x1D);
  put(b, static_cast<uint8_t>(bits & 0xFF));
  put(b, static_cast<uint8_t>((bits >> 8) & 0xFF));
  put(b, static_cast<uint8_t>(((bits >> 16) & 0x7F) | (v < 0 ? 0x80 : 0x00)));
  put(b, static_cast<uint8_t>(std::clamp(exp + 128, 1, 255)));
}

void put_number(Program& p) {
  Bytes& b = p.body;
  unsigned k = p.rng.below(100);
  if (k < 35) {
    put(b, static_cast<uint8_t>(0x11 + p.rng.below(10)));  // digit 0..9
  } else if (k < 60) {
    put(b, 0x0F);
    put(b, static_cast<uint8_t>(p.rng.range(10, 255)));
  } else if (k < 75) {
    put(b, 0x1C);
    put16(b, static_cast<unsigned>(p.rng.range(256, 32767)));
  } else if (k < 90) {
    double v = p.rng.chance(50) ? p.rng.range(1, 4000) / 8.0 : p.rng.range(1, 99999) / 100.0;
    put_single(b, p.rng.chance(15) ? -v : v);
  } else {
    put(b, 0x0C);
    put16(b, static_cast<unsigned>(p.rng.next() & 0xFFFF));
  }
}

void put_line_ref(Program& p) {
  put(p.body, 0x0E);
  put16(p.body, p.some_line());
}

void put_var(Program& p) {
  Bytes& b = p.body;
  put(b, static_cast<uint8_t>('A' + p.rng.below(26)));
  if (p.rng.chance(40)) put(b, static_cast<uint8_t>(p.rng.chance(70) ? 'A' + p.rng.below(26) : '0' + p.rng.below(10)));
  unsigned k = p.rng.below(100);
  if (k < 15)
    put(b, '$');
  else if (k < 30)
    put(b, '%');
  else if (k < 38) {  // an array element
    put(b, '(');
    put_number(p);
    put(b, ')');
  }
}

void put_string(Program& p) {
  put(p.body, '"');
  put_words(p.rng, p.body, p.rng.range(1, 4));
  put(p.body, '"');
}

void put_expr(Program& p, int depth);

void put_term(Program& p, int depth) {
  unsigned k = p.rng.below(100);
  if (k < 40) {
    put_number(p);
  } else if (k < 75 || depth > 2) {
    put_var(p);
  } else if (k < 90) {
    put(p.body, 0xFF);
    put(p.body, kFuncs[p.rng.below(sizeof kFuncs)]);
    put(p.body, '(');
    put_expr(p, depth + 1);
    put(p.body, ')');
  } else {
    put(p.body, '(');
    put_expr(p, depth + 1);
    put(p.body, ')');
  }
}

void put_expr(Program& p, int depth) {
  if (p.rng.chance(10)) put(p.body, kMinus);
  put_term(p, depth);
  int more = depth > 1 ? 0 : p.rng.range(0, 3);
  for (int i = 0; i < more; ++i) {
    put(p.body, kOps[p.rng.below(sizeof kOps)]);
    put_term(p, depth);
  }
}

void put_condition(Program& p) {
  put_expr(p, 1);
  const uint8_t rel[][2] = {{kEq, 0}, {kLt, 0}, {kGt, 0}, {kLt, kGt}, {kGt, kEq}, {kLt, kEq}};
  const uint8_t* r = rel[p.rng.below(6)];
  put(p.body, r[0]);
  if (r[1]) put(p.body, r[1]);
  put_expr(p, 1);
  if (p.rng.chance(15)) {
    put(p.body, ' ');
    put(p.body, p.rng.chance(60) ? kAnd : kOr);
    put(p.body, ' ');
    put_var(p);
    put(p.body, kEq);
    put_number(p);
  }
}

void put_print(Program& p, uint8_t keyword) {
  Bytes& b = p.body;
  put(b, keyword);
  unsigned k = p.rng.below(100);
  if (k < 40) {
    put_string(p);  // PRINT"..."
    if (p.rng.chance(40)) {
      put(b, ';');
      put_var(p);
    }
  } else if (k < 55) {
    put(b, ' ');
    put_string(p);
  } else if (k < 65) {
    put(b, '#');
    put(b, 0x12);
    put(b, ',');
    put_var(p);
  } else if (k < 72) {
    // PRINT at the end of a statement: an empty line
  } else {
    put_expr(p, 0);  // PRINT A+1: the lister adds the space
    if (p.rng.chance(30)) {
      put(b, ';');
      put_string(p);
    }
  }
}

// One statement that may be followed by more on the same line.
void put_statement(Program& p) {
  Bytes& b = p.body;
  unsigned k = p.rng.below(100);
  if (k < 18) {
    put_var(p);
    put(b, kEq);
    put_expr(p, 0);
  } else if (k < 34) {
    put_print(p, p.rng.chance(90) ? kPrint : kLprint);
  } else if (k < 44) {
    put(b, kIf);
    put(b, ' ');
    put_condition(p);
    put(b, ' ');
    put(b, kThen);
    put(b, ' ');
    put_line_ref(p);
    if (p.rng.chance(40)) {
      put(b, ' ');
      put(b, ':');
      put(b, kElse);
      put(b, ' ');
      put_line_ref(p);
    }
  } else if (k < 50) {
    put(b, p.rng.chance(50) ? kGoto : kGosub);
    put(b, ' ');
    put_line_ref(p);
  } else if (k < 56) {
    put(b, kFor);
    put(b, ' ');
    put_var(p);
    put(b, kEq);
    put_number(p);
    put(b, ' ');
    put(b, kTo);
    put(b, ' ');
    put_expr(p, 1);
    if (p.rng.chance(25)) {
      put(b, ' ');
      put(b, kStep);
      put(b, ' ');
      put_number(p);
    }
  } else if (k < 61) {
    put(b, kNext);
    if (p.rng.chance(70)) {
      put(b, ' ');
      put_var(p);
    }
  } else if (k < 64) {
    put(b, kWhile);
    if (p.rng.chance(50)) put(b, kPlus);  // a 0xF3 right after WHILE is not listed
    put(b, ' ');
    put_condition(p);
  } else if (k < 66) {
    put(b, kWend);
  } else if (k < 71) {
    put(b, kLocate);
    put(b, ' ');
    put_number(p);
    put(b, ',');
    put_number(p);
  } else if (k < 75) {
    put(b, kPoke);
    put(b, ' ');
    put(b, 0x0C);
    put16(b, static_cast<unsigned>(0xC000 + p.rng.below(0x3000)));
    put(b, ',');
    put_expr(p, 1);
  } else if (k < 78) {
    put(b, kOut);
    put(b, ' ');
    put(b, 0x0C);
    put16(b, p.rng.below(256));
    put(b, ',');
    put_number(p);
  } else if (k < 82) {
    put(b, p.rng.chance(50) ? kLine : kPset);
    put(b, '(');
    put_number(p);
    put(b, ',');
    put_number(p);
    put(b, ')');
    if (p.rng.chance(60)) {
      put(b, kMinus);
      put(b, '(');
      put_expr(p, 1);
      put(b, ',');
      put_expr(p, 1);
      put(b, ')');
    }
    put(b, ',');
    put_number(p);
  } else if (k < 85) {
    put(b, kColor);
    put(b, ' ');
    put_number(p);
    if (p.rng.chance(50)) {
      put(b, ':');
      put(b, kCls);
    }
  } else if (k < 88) {
    put(b, kDim);
    put(b, ' ');
    put(b, static_cast<uint8_t>('A' + p.rng.below(26)));
    put(b, '(');
    put_number(p);
    put(b, ')');
  } else if (k < 91) {
    put(b, kInput);
    put(b, ' ');
    put_string(p);
    put(b, ';');
    put_var(p);
  } else if (k < 93) {
    put(b, kOn);
    put(b, ' ');
    put_var(p);
    put(b, ' ');
    put(b, kGoto);
    put(b, ' ');
    int n = p.rng.range(2, 5);
    for (int i = 0; i < n; ++i) {
      if (i) put(b, ',');
      put_line_ref(p);
    }
  } else if (k < 95) {
    put(b, kScreen);
    put(b, ' ');
    put_number(p);
    put(b, ',');
    put_number(p);
  } else if (k < 97) {
    put(b, kBeep);
  } else if (k < 99) {
    put(b, kReturn);
  } else {
    put(b, kEnd);
  }
}

// The literal rest of a line: REM, the apostrophe or DATA, copied unchanged by the lister.
void put_line_tail(Program& p) {
  Bytes& b = p.body;
  unsigned k = p.rng.below(100);
  if (k < 40) {
    if (!b.empty()) put(b, ':');
    put(b, kRem);
    put(b, ' ');
    put_words(p.rng, b, p.rng.range(1, 6));
  } else if (k < 70) {
    put(b, ':');  // the apostrophe comment: 3A 8F E9
    put(b, kRem);
    put(b, kApostrophe);
    put(b, ' ');
    put_words(p.rng, b, p.rng.range(1, 5));
  } else {
    if (!b.empty()) put(b, ':');
    put(b, kData);
    put(b, ' ');
    int n = p.rng.range(3, 12);
    for (int i = 0; i < n; ++i) {
      if (i) put(b, ',');
      char item[24];
      unsigned kind = p.rng.below(10);
      if (kind < 6)
        std::snprintf(item, sizeof item, "%d", p.rng.range(0, 255));
      else if (kind < 8)
        std::snprintf(item, sizeof item, "&H%02X", p.rng.below(256));
      else
        std::snprintf(item, sizeof item, "%d.%d", p.rng.range(-99, 99), p.rng.range(0, 99));
      put_text(b, item);
    }
  }
}

// A whole tokenized program of at most `target` bytes (or of one line, when even that is
// longer), with its end marker.
Bytes basic_program(Rng& rng, size_t target) {
  Program p{rng, 0, 10, 0, {}};
  p.first_line = static_cast<uint16_t>(rng.chance(30) ? 1000 : rng.chance(50) ? 100 : 10);
  p.step = static_cast<uint16_t>(rng.chance(80) ? 10 : rng.chance(50) ? 5 : 20);
  p.lines_expected = static_cast<unsigned>(target / 30 + 1);
  const unsigned base = 0x0001 + rng.below(0x100);  // where the program text starts in memory
  Bytes out;
  out.reserve(target);
  unsigned number = p.first_line;
  for (;;) {
    p.body.clear();
    if (rng.chance(12)) {
      put_line_tail(p);  // a comment or DATA line
    } else {
      int statements = rng.range(1, 4);
      for (int i = 0; i < statements; ++i) {
        if (i) put(p.body, rng.chance(2) ? 0x0A : ':');  // now and then a line break
        put_statement(p);
      }
      if (rng.chance(15)) put_line_tail(p);
    }
    size_t next = out.size() + 4 + p.body.size() + 1;
    if (!out.empty() && next + 2 > target) break;
    unsigned link = (base + static_cast<unsigned>(next)) & 0xFFFF;
    put16(out, link ? link : 1);
    put16(out, std::min(number, 65529u));
    out.insert(out.end(), p.body.begin(), p.body.end());
    put(out, 0x00);
    number += p.step;
  }
  put16(out, 0x0000);  // end of program
  return out;
}

// --- ASCII files ---

// Text lines, or an ASCII-saved BASIC listing, CRLF, closed by 0x1A. Padded to whole sectors
// with 0x1A or zeros, as the saving program left them.
Bytes ascii_file(Rng& rng, size_t target) {
  Bytes b;
  b.reserve(target + 256);
  bool listing = rng.chance(40);
  unsigned number = 10;
  size_t limit = target > 100 ? target - 100 : 1;
  while (b.size() < limit) {
    if (listing) {
      char head[16];
      std::snprintf(head, sizeof head, "%u ", number);
      put_text(b, head);
      number += 10;
      unsigned k = rng.below(4);
      put_text(b, k == 0 ? "PRINT \"" : k == 1 ? "REM " : k == 2 ? "A$=\"" : "DATA ");
      put_words(rng, b, rng.range(1, 6));
      if (k == 0 || k == 2) put(b, '"');
    } else {
      put_words(rng, b, rng.range(0, 12));
    }
    put(b, '\r');
    put(b, '\n');
  }
  put(b, 0x1A);
  uint8_t pad = rng.chance(50) ? 0x1A : 0x00;
  while (b.size() % d88::kSectorSize) put(b, pad);
  return b;
}

// --- Machine-language files ---

// Z80-looking code: calls and jumps with addresses, loads, zeros, anything.
Bytes machine_file(Rng& rng, size_t target) {
  size_t body_size = target > 4 ? target - 4 : 1;
  Bytes body;
  body.reserve(body_size + 3);
  while (body.size() < body_size) {
    unsigned k = rng.below(100);
    if (k < 15) {
      body.push_back(0x00);
    } else if (k < 25) {
      body.push_back(rng.chance(50) ? 0xCD : 0xC3);
      put16(body, static_cast<unsigned>(0x8000 + rng.below(0x6000)));
    } else if (k < 35) {
      body.push_back(0x3E);  // LD A,n
      body.push_back(rng.byte());
    } else {
      body.push_back(rng.byte());
    }
  }
  body.resize(body_size);
  unsigned highest = 0xFFFF - static_cast<unsigned>(body_size);
  unsigned lowest = std::min(0x8000u, highest);
  auto load = static_cast<uint16_t>((lowest + rng.below(highest - lowest + 1)) & 0xFF00);
  return d88::n88_machine_file(load, body);
}

// --- One disk ---

enum Kind { BASIC, ASCII, MACHINE };

std::string file_name(Rng& rng, Kind kind, std::set<std::string>& taken) {
  static const char* const kStems[] = {"GAME", "DEMO", "MUSIC", "SPACE", "DATA", "TOOL", "MAP", "CHR",
                                       "BGM",  "MON",  "ASM",   "SRC",   "SAVE", "STG",  "MENU", "OPEN",
                                       "PIC",  "FONT", "DRV",   "TEST",  "LIB",  "SUB",  "MAIN", "SYS"};
  for (;;) {
    std::string stem;
    if (rng.chance(10)) {
      stem = pick(rng, kKana);
      if (stem.size() > 6) stem.resize(6);
    } else {
      stem = pick(rng, kStems);
      if (rng.chance(70)) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%u", rng.below(rng.chance(50) ? 10 : 100));
        stem += digits;
      }
      if (stem.size() > 6) stem.resize(6);
    }
    stem.resize(6, ' ');
    const char* ext = "   ";
    if (rng.chance(60)) {
      static const char* const kExt[3][3] = {{"BAS", "N88", "   "}, {"TXT", "DOC", "ASC"}, {"BIN", "OBJ", "COM"}};
      ext = kExt[kind][rng.below(3)];
    }
    std::string name = stem + ext;
    if (taken.insert(name).second) return name;
  }
}

struct DiskStats {
  unsigned files = 0;
  unsigned machine = 0;
  unsigned clusters = 0;
};

// Picks `need` free clusters: a run from a random free cluster on (wrapping), or, now and
// then, clusters from anywhere in any order. Marks them used.
std::vector<uint8_t> take_clusters(Rng& rng, std::vector<uint8_t>& free_list, size_t need) {
  std::vector<uint8_t> chain;
  if (rng.chance(25)) {
    for (size_t i = 0; i < need; ++i) {
      size_t at = rng.below(static_cast<uint32_t>(free_list.size()));
      chain.push_back(free_list[at]);
      free_list.erase(free_list.begin() + static_cast<std::ptrdiff_t>(at));
    }
  } else {
    size_t at = rng.below(static_cast<uint32_t>(free_list.size()));
    for (size_t i = 0; i < need; ++i) {
      if (at >= free_list.size()) at = 0;
      chain.push_back(free_list[at]);
      free_list.erase(free_list.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return chain;
}

Bytes make_disk(uint64_t seed, unsigned index, unsigned machine_percent, DiskStats& stats) {
  Rng rng{seed ^ (0xD88D88D88ull * (index + 1))};
  rng.next();
  d88::VolumeWriter disk(d88::Dialect::N88);
  char label[17];
  std::snprintf(label, sizeof label, "CORPUS%04u", index);
  disk.disk_name = label;

  // Old data everywhere, then a boot sector of code-like bytes.
  for (unsigned c = 0; c < d88::kDiskClusters; ++c) {
    if (c == d88::kDirCluster || c == d88::kFatCluster) continue;
    uint8_t* p = disk.cluster(c);
    uint8_t fill = rng.chance(60) ? 0xFF : rng.chance(50) ? 0x00 : 0xE5;
    std::memset(p, fill, d88::kClusterSize);
    if (rng.chance(30))
      for (size_t i = 0; i < d88::kClusterSize; ++i) p[i] = rng.byte();
  }
  std::memset(disk.cluster(0), 0, d88::kClusterSize);
  for (size_t i = 0; i < 256; ++i) disk.cluster(0)[i] = rng.chance(20) ? 0x00 : rng.byte();

  const unsigned files = static_cast<unsigned>(rng.range(32, 48));
  const double fill = 0.55 + 0.37 * rng.unit();
  const auto budget = static_cast<unsigned>(kDataClusters * fill);

  // Cluster counts: log-uniform weights scaled to the budget, 1 to 20 clusters each.
  std::vector<double> weight(files);
  double sum = 0;
  for (double& w : weight) sum += (w = std::exp(rng.unit() * std::log(24.0)));
  std::vector<size_t> size_clusters(files);
  unsigned used = 0;
  for (unsigned i = 0; i < files; ++i) {
    size_t n = static_cast<size_t>(weight[i] / sum * budget);
    size_clusters[i] = std::clamp<size_t>(n, 1, kMaxFileClusters);
    used += static_cast<unsigned>(size_clusters[i]);
  }
  while (used > budget) {  // too many: trim the largest
    auto it = std::max_element(size_clusters.begin(), size_clusters.end());
    if (*it == 1) break;
    --*it;
    --used;
  }
  for (unsigned tries = 0; used < budget && tries < 10 * files; ++tries) {
    size_t& n = size_clusters[rng.below(files)];
    if (n < kMaxFileClusters) {
      ++n;
      ++used;
    }
  }

  std::vector<uint8_t> free_list;
  for (unsigned c = 2; c < d88::kDiskClusters; ++c)
    if (c != d88::kDirCluster && c != d88::kFatCluster) free_list.push_back(static_cast<uint8_t>(c));

  std::set<std::string> taken;
  for (unsigned i = 0; i < files; ++i) {
    unsigned k = rng.below(100);
    Kind kind = k < machine_percent                                    ? MACHINE
                : (k - machine_percent) * 7 < (100 - machine_percent) * 4 ? BASIC
                                                                          : ASCII;
    size_t target = (size_clusters[i] - 1) * d88::kClusterSize + 1 + rng.below(d88::kClusterSize);
    if (target < 64) target = 64;
    Bytes bytes = kind == BASIC ? basic_program(rng, target) : kind == ASCII ? ascii_file(rng, target)
                                                                              : machine_file(rng, target);
    size_t need = bytes.empty() ? 1 : (bytes.size() + d88::kClusterSize - 1) / d88::kClusterSize;
    if (need > free_list.size()) break;
    std::string name = file_name(rng, kind, taken);
    if (rng.chance(4)) {  // a deleted entry before this file
      Bytes dead(16, 0x00);
      std::memcpy(&dead[1], name.data() + 1, 8);
      dead[10] = free_list.empty() ? 2 : free_list[0];
      disk.set_dir_raw(disk.free_dir_index(), dead);
    }
    const uint8_t attr = kind == BASIC ? 0x80 : kind == ASCII ? 0x00 : 0x01;
    disk.add_file_at(name, attr, take_clusters(rng, free_list, need), bytes);
    ++stats.files;
    stats.machine += kind == MACHINE;
    stats.clusters += static_cast<unsigned>(need);
  }
  return disk.build();
}

int usage() {
  std::fprintf(stderr, "usage: make_corpus [-n COUNT] [-s SEED] [-m PERCENT] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long count = 1000;
  unsigned long long seed = 8801;
  unsigned long machine_percent = 30;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "-n" || a == "-s" || a == "-m") && i + 1 < argc) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(argv[++i], &end, 10);
      if (!end || *end) return usage();
      if (a == "-n")
        count = static_cast<unsigned long>(v);
      else if (a == "-m")
        machine_percent = static_cast<unsigned long>(v);
      else
        seed = v;
    } else if (!a.empty() && a[0] != '-' && !dir) {
      dir = argv[i];
    } else {
      return usage();
    }
  }
  if (!dir || count == 0 || count > 100000 || machine_percent > 100) return usage();
  if (mkdir(dir, 0777) != 0 && errno != EEXIST) {
    std::perror(dir);
    return 1;
  }
  DiskStats stats;
  for (unsigned long i = 0; i < count; ++i) {
    Bytes image = make_disk(seed, static_cast<unsigned>(i), static_cast<unsigned>(machine_percent), stats);
    if (image.size() != d88::kFull2DSize) {
      std::fprintf(stderr, "make_corpus: image %lu has %zu bytes\n", i, image.size());
      return 1;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/disk%04lu.d88", i);
    std::string path = std::string(dir) + name;
    if (!d88::write_file(path, image)) {
      std::perror(path.c_str());
      return 1;
    }
  }
  std::printf("%lu images in %s: %u files (%.1f a disk, %u machine-language), %.0f %% of the data clusters used\n",
              count, dir, stats.files, static_cast<double>(stats.files) / static_cast<double>(count), stats.machine,
              100.0 * stats.clusters / (static_cast<double>(count) * kDataClusters));
  return 0;
}
