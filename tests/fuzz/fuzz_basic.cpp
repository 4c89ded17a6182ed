// Fuzz target: the tokenized-BASIC lister over arbitrary bytes and lengths.
//
// Input: byte 0 picks the dialect (low two bits: N88, Micro, and the two values no mount
// gives, 0 and 3); the rest is the program, copied into a block of exactly its length so
// that any read past the end shows. Every output line is checked: at most 1023 characters
// and a line end, and never a NUL byte.
//
// The first four program bytes also go through format_single, whose text must be the C
// library's "%f" of the same MBF value with the trailing zeros removed; and the whole
// program, cut into pieces, through append_str and append_chr.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/render.h"
#include "volume/volume.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_basic: invariant broken: %s\n", what);
    std::abort();
  }
}

struct Written {
  size_t lines;
  size_t bytes;
};

bool line_write(void* ctx, const uint8_t* data, size_t n) {
  auto* w = static_cast<Written*>(ctx);
  check(n > 0, "empty write");
  check(n <= kLineMaxChars + 2, "output line longer than 1023 characters and its end");
  check(std::memchr(data, 0, n) == nullptr, "NUL byte in the listing");
  w->lines++;
  w->bytes += n;
  return true;
}

// The "%f" text of an MBF single, trailing zeros removed, by the C library.
void reference_single(const uint8_t b[4], char* out, size_t cap) {
  double v = 0.0;
  if (b[3] != 0) {
    const uint32_t m = 0x800000u | (uint32_t(b[2] & 0x7F) << 16) | (uint32_t(b[1]) << 8) | b[0];
    v = std::ldexp(static_cast<double>(m), int(b[3]) - 128 - 24);
    if (b[2] & 0x80) v = -v;
  }
  int n = std::snprintf(out, cap, "%f", v);
  size_t len = n < 0 ? 0 : static_cast<size_t>(n);
  while (len > 0 && out[len - 1] == '0') --len;
  out[len] = '\0';
}

void check_single(const uint8_t b[4]) {
  std::unique_ptr<char[]> text(new char[48]);  // the least a caller must give
  size_t len = format_single(b, text.get());
  check(len <= 47 && text[len] == '\0' && std::strlen(text.get()) == len, "format_single length");
  char ref[80];
  reference_single(b, ref, sizeof ref);
  if (std::strcmp(text.get(), ref) != 0) {
    std::fprintf(stderr, "format_single %02x %02x %02x %02x: \"%s\", %%f gives \"%s\"\n", b[0], b[1],
                 b[2], b[3], text.get(), ref);
    std::abort();
  }
  LineBuffer lb;
  lb.len = 0;
  single_to_text(lb, b);
  check(lb.len == len && std::memcmp(lb.text, text.get(), len) == 0, "single_to_text");
}

// append_str and append_chr under the whole-or-nothing rule, with pieces cut from the
// input: each byte gives the length of the next piece (0..63).
void check_appends(const uint8_t* p, size_t n) {
  LineBuffer lb;
  lb.len = 0;
  for (size_t i = 0; i < n;) {
    const size_t want = p[i++] % 64;
    char piece[64];
    size_t k = 0;
    for (; k < want && i < n; ++k, ++i) piece[k] = p[i] != 0 ? static_cast<char>(p[i]) : 'x';
    piece[k] = '\0';
    const size_t before = lb.len;
    append_str(lb, piece);
    if (before + k <= kLineMaxChars)
      check(lb.len == before + k && std::memcmp(lb.text + before, piece, k) == 0, "append_str dropped a piece that fits");
    else
      check(lb.len == before, "append_str took part of a piece");
    const size_t mid = lb.len;
    append_chr(lb, 'c');
    check(lb.len == (mid < kLineMaxChars ? mid + 1 : mid), "append_chr");
    check(lb.len <= kLineMaxChars, "line buffer beyond 1023 characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint8_t kDialects[4] = {OS_N88, OS_MICRO, 0, 3};
  const uint8_t os_type = kDialects[data[0] & 3];
  const uint32_t length = static_cast<uint32_t>(size - 1);
  std::unique_ptr<uint8_t[]> program(new uint8_t[length]);
  if (length != 0) std::memcpy(program.get(), data + 1, length);

  Written w{0, 0};
  Output out{line_write, &w, false};
  list_basic(out, program.get(), length, os_type);
  check(!out.failed, "a successful write marked failed");
  if (length == 0) check(w.lines == 0, "output for an empty program");

  if (length >= 4) check_single(program.get());
  check_appends(program.get(), length);
  return 0;
}
