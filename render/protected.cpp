// Protected BASIC programs: N88-BASIC's `SAVE "NAME",P` stores the tokenized program
// scrambled byte by byte, so that the machine will not list it.
//
// Byte i of the file (counting from 0) is scrambled with two keys of the BASIC ROM, of 11
// and 13 bytes, used only through their XOR over 11 x 13 = 143 positions (kKey):
//   stored = ((plain - (13 - i mod 13)) XOR kKey[i mod 143]) + (11 - i mod 11)   (mod 256)
//   plain  = ((stored - (11 - i mod 11)) XOR kKey[i mod 143]) + (13 - i mod 13)  (mod 256)
// The plain bytes are the program exactly as `SAVE "NAME"` writes it.
#include "render/render.h"

namespace {

// The combined key, recovered from a real PC-8801 by saving a known program with ,P
// (credited in licenses/README).
constexpr uint8_t kKey[kProtectKeySize] = {
    0xC0, 0xCF, 0xCC, 0x85, 0x62, 0x81, 0x0C, 0x42, 0xC3, 0x04, 0xE5, 0xE6, 0xCD, 0x11, 0x75, 0xB6, 0x90, 0xE4,
    0x97, 0x35, 0xED, 0xB2, 0xFC, 0x6E, 0x37, 0x77, 0x6B, 0x60, 0x30, 0x86, 0xDD, 0x38, 0x44, 0x15, 0x39, 0x2D,
    0xD4, 0x4D, 0x62, 0xED, 0x76, 0x09, 0x29, 0xAC, 0xC0, 0xCF, 0xC4, 0x83, 0x57, 0xC1, 0xCB, 0x74, 0xD4, 0xD9,
    0x78, 0xD1, 0x27, 0x11, 0x75, 0xBE, 0x96, 0xD1, 0xD7, 0xF2, 0xDB, 0xA5, 0x21, 0xF3, 0x00, 0x9D, 0x6B, 0x60,
    0x38, 0x80, 0xE8, 0x78, 0x83, 0x23, 0x2E, 0xF0, 0x49, 0x7A, 0x88, 0xED, 0x76, 0x01, 0x2F, 0x99, 0x80, 0x08,
    0xF2, 0x94, 0x8A, 0x5C, 0xFC, 0x9E, 0xD4, 0xD9, 0x70, 0xD7, 0x12, 0x51, 0xB2, 0x88, 0x81, 0x0C, 0x4A, 0xC5,
    0x31, 0xA5, 0x21, 0xFB, 0x06, 0xA8, 0x2B, 0xA7, 0x0E, 0x97, 0x35, 0xE5, 0xB4, 0xC9, 0x2E, 0xF0, 0x41, 0x7C,
    0xBD, 0xAD, 0xB1, 0x37, 0x38, 0x44, 0x1D, 0x3F, 0x18, 0x94, 0x8A, 0x54, 0xFA, 0xAB, 0x94, 0x1E, 0x46,
};
constexpr unsigned kKey11 = 11, kKey13 = 13;
static_assert(kKey11 * kKey13 == kProtectKeySize);

}  // namespace

namespace {

// The three terms of each of the 143 positions, made when the tool is compiled: the key's
// byte and the two offsets (11 - i mod 11 and 13 - i mod 13), so that a block of 143 bytes
// is one loop of byte operations without a division or a wrap of its own.
struct Terms {
  uint8_t key[kProtectKeySize];
  uint8_t off11[kProtectKeySize];
  uint8_t off13[kProtectKeySize];
};

constexpr Terms make_terms() {
  Terms t{};
  for (unsigned i = 0; i < kProtectKeySize; ++i) {
    t.key[i] = kKey[i];
    t.off11[i] = static_cast<uint8_t>(kKey11 - i % kKey11);
    t.off13[i] = static_cast<uint8_t>(kKey13 - i % kKey13);
  }
  return t;
}

constexpr Terms kTerms = make_terms();

// data[i] = ((data[i] - before[k]) ^ key[k]) + after[k] with k = i mod 143.
void scramble(uint8_t* data, size_t n, const uint8_t* before, const uint8_t* after) {
  while (n > 0) {
    const size_t m = n < kProtectKeySize ? n : kProtectKeySize;
    for (size_t k = 0; k < m; ++k)
      data[k] = static_cast<uint8_t>(static_cast<uint8_t>(data[k] - before[k]) ^ kTerms.key[k]) + after[k];
    data += m;
    n -= m;
  }
}

}  // namespace

void unprotect_program(uint8_t* data, size_t n) { scramble(data, n, kTerms.off11, kTerms.off13); }

void protect_program(uint8_t* data, size_t n) { scramble(data, n, kTerms.off13, kTerms.off11); }

void program_content(const CatalogEntry& entry, uint8_t* content, size_t n) {
  if (entry_protected(entry)) unprotect_program(content, n);
}
