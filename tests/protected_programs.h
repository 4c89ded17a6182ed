// N88-BASIC programs for the tests of protected programs (SAVE "NAME",P), tokenized by the
// tool's own tokenizer, and a scrambler written apart from the program's: a plain loop
// over the bytes with the three positions computed afresh for each byte.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "render/render.h"
#include "host/text.h"
#include "render/tokenize.h"

namespace prot {

using Bytes = std::vector<uint8_t>;

// The combined key of the PC-8801's protected saves (11 x 13 = 143 bytes), as recovered
// from a real machine by the key-recovery program below, written out once more here so
// that the program's own table is checked against it.
inline const uint8_t kKey[143] = {
    0xC0, 0xCF, 0xCC, 0x85, 0x62, 0x81, 0x0C, 0x42, 0xC3, 0x04, 0xE5, 0xE6, 0xCD, 0x11, 0x75, 0xB6, 0x90, 0xE4, 0x97,
    0x35, 0xED, 0xB2, 0xFC, 0x6E, 0x37, 0x77, 0x6B, 0x60, 0x30, 0x86, 0xDD, 0x38, 0x44, 0x15, 0x39, 0x2D, 0xD4, 0x4D,
    0x62, 0xED, 0x76, 0x09, 0x29, 0xAC, 0xC0, 0xCF, 0xC4, 0x83, 0x57, 0xC1, 0xCB, 0x74, 0xD4, 0xD9, 0x78, 0xD1, 0x27,
    0x11, 0x75, 0xBE, 0x96, 0xD1, 0xD7, 0xF2, 0xDB, 0xA5, 0x21, 0xF3, 0x00, 0x9D, 0x6B, 0x60, 0x38, 0x80, 0xE8, 0x78,
    0x83, 0x23, 0x2E, 0xF0, 0x49, 0x7A, 0x88, 0xED, 0x76, 0x01, 0x2F, 0x99, 0x80, 0x08, 0xF2, 0x94, 0x8A, 0x5C, 0xFC,
    0x9E, 0xD4, 0xD9, 0x70, 0xD7, 0x12, 0x51, 0xB2, 0x88, 0x81, 0x0C, 0x4A, 0xC5, 0x31, 0xA5, 0x21, 0xFB, 0x06, 0xA8,
    0x2B, 0xA7, 0x0E, 0x97, 0x35, 0xE5, 0xB4, 0xC9, 0x2E, 0xF0, 0x41, 0x7C, 0xBD, 0xAD, 0xB1, 0x37, 0x38, 0x44, 0x1D,
    0x3F, 0x18, 0x94, 0x8A, 0x54, 0xFA, 0xAB, 0x94, 0x1E, 0x46};

// c = (((p - (13 - i mod 13)) XOR K[i mod 143]) + (11 - i mod 11)) mod 256
inline Bytes scramble(const Bytes& plain) {
  Bytes out(plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    int v = plain[i] - (13 - static_cast<int>(i % 13));
    v = ((v % 256) + 256) % 256;
    v ^= kKey[i % 143];
    v = (v + (11 - static_cast<int>(i % 11))) % 256;
    out[i] = static_cast<uint8_t>(v);
  }
  return out;
}

// p = (((c - (11 - i mod 11)) XOR K[i mod 143]) + (13 - i mod 13)) mod 256
inline Bytes unscramble(const Bytes& stored) {
  Bytes out(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    int v = stored[i] - (11 - static_cast<int>(i % 11));
    v = ((v % 256) + 256) % 256;
    v ^= kKey[i % 143];
    v = (v + (13 - static_cast<int>(i % 13))) % 256;
    out[i] = static_cast<uint8_t>(v);
  }
  return out;
}

// A key-recovery program of the kind that found the key on a real PC-8801: it saves
// itself plainly and protected, reads both files' first 143 bytes back and writes the key
// that turns one into the other. Its REM makes it longer than the key.
inline const char kKeyRecovery[] =
    "10 ' RECOVER THE KEY OF SAVE \"NAME\",P FROM A KNOWN PROGRAM\r\n"
    "20 CLEAR 2000:DEFINT A-Z:WIDTH 80:CLS\r\n"
    "30 REM PADDING 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 "
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n"
    "40 SAVE \"PLAIN\":SAVE \"PROT\",P\r\n"
    "50 OPEN \"PLAIN\" FOR INPUT AS #1:PL$=INPUT$(143,1):CLOSE #1\r\n"
    "60 OPEN \"PROT\" FOR INPUT AS #1:XP$=INPUT$(143,1) ' Padding\r\n"
    "70 CLOSE #1:OPEN \"KEY.DAT\" FOR OUTPUT AS #2\r\n"
    "80 FOR I=0 TO 142\r\n"
    "90 C=ASC(MID$(XP$,I+1,1)):P=ASC(MID$(PL$,I+1,1))\r\n"
    "100 K=((C+256-11+(I MOD 11))MOD 256)XOR((P+256-13+(I MOD 13))MOD 256)\r\n"
    "110 PRINT #2,RIGHT$(\"0\"+HEX$(K),2);:IF I MOD 11=10 THEN PRINT #2,\"\"\r\n"
    "120 NEXT I\r\n"
    "130 CLOSE #2:PRINT \"KEY WRITTEN TO KEY.DAT\":END\r\n";

// Lines saved by the machine itself (the tokenizer's real crunch cases), as one program.
inline const char kRealLines[] =
    "10 WIDTH 80:SCREEN,,0:CLS\r\n"
    "20 OPEN\"CK.DAT\" FOR OUTPUT AS #1\r\n"
    "30 FOR J=11 TO 1 STEP -1\r\n"
    "40 IF KP$<>V1$ THEN PRINT\"X\"\r\n"
    "50 PRINT #1,CK$;\r\n"
    "60 NEXT J\r\n"
    "70 LMAX=LEN(A$)\r\n"
    "80 IF A$=\"\" THEN RETURN\r\n"
    "90  CLEAR ,&HE5FF ' check\r\n";

// A program's text in UTF-8 (as `view --utf8` writes it), tokenized for N88-BASIC.
inline Bytes tokenize(const std::string& utf8) {
  std::string text, tokens;
  TextFault fault;
  if (from_utf8(Charset::Pc88, utf8.data(), utf8.size(), text, fault) != 0) return {};
  Output out{[](void* ctx, const uint8_t* d, size_t n) {
               static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(d), n);
               return true;
             },
             &tokens, false};
  TokenizeError err;
  if (tokenize_program(text.data(), text.size(), OS_N88, out, err) != 0) return {};
  return Bytes(tokens.begin(), tokens.end());
}

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The real programs, by name: the sample disk's DEMO, the key-recovery program, the
// machine's own lines.
inline std::vector<std::pair<std::string, Bytes>> programs() {
  return {{"DEMO", tokenize(read_text(std::string(TORUVO_SOURCE_DIR) + "/samples/src/demo.bas"))},
          {"KEYREC", tokenize(kKeyRecovery)},
          {"LINES", tokenize(kRealLines)}};
}

}  // namespace prot
