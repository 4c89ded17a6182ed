// Fuzz target: the tokenized-BASIC lister over arbitrary bytes and lengths.
//
// Input: byte 0 picks the dialect (low two bits: N88, Micro, and the two values no mount
// gives, 0 and 3), and so the token table (N88-BASIC's or N-BASIC's); the rest is the
// program, copied into a block of exactly its length so that any read past the end shows.
// Every output line is checked: at most 1023 characters and a line end, and never a NUL
// byte.
//
// The first four and the first eight program bytes also go through format_single and
// format_double, each from a block of exactly its payload's size, whose texts must hold
// only a number's characters within the longest form; and the whole program, cut into
// pieces, through append_str and append_chr. looks_like_program and program_dialect read
// the same bytes.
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

// A number's text: its length, its NUL, and only the characters of the form.
void check_number_text(const char* text, size_t len, size_t max, const char* allowed, const char* what) {
  check(len <= max && text[len] == '\0' && std::strlen(text) == len, what);
  for (size_t i = 0; i < len; ++i) check(std::strchr(allowed, text[i]) != nullptr, what);
}

void check_numbers(const uint8_t* p, size_t n) {
  if (n >= 4) {
    std::unique_ptr<uint8_t[]> b(new uint8_t[4]);
    std::memcpy(b.get(), p, 4);
    std::unique_ptr<char[]> text(new char[kSingleTextMax + 1]);  // the least a caller gives
    const size_t len = format_single(b.get(), text.get());
    check_number_text(text.get(), len, kSingleTextMax, "0123456789.-+E!", "format_single");
    LineBuffer lb;
    lb.len = 0;
    single_to_text(lb, b.get());
    check(lb.len == len && std::memcmp(lb.text, text.get(), len) == 0, "single_to_text");
  }
  if (n >= 8) {
    std::unique_ptr<uint8_t[]> b(new uint8_t[8]);
    std::memcpy(b.get(), p, 8);
    std::unique_ptr<char[]> text(new char[kDoubleTextMax + 1]);
    const size_t len = format_double(b.get(), text.get());
    check_number_text(text.get(), len, kDoubleTextMax, "0123456789.-+D#", "format_double");
  }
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
  // What `toruvo list` takes for a program lists at least its first line, unless it is
  // empty (an end mark first).
  if (looks_like_program(program.get(), length, os_type)) {
    const unsigned first = program[0] | (program[1] << 8);
    const bool empty = first == 0 || (os_type == OS_MICRO && first == 0x8020);
    check(empty ? w.lines == 0 : w.lines >= 1, "a program by looks_like_program lists no line");
  }

  // The dialect of a program on a disk that does not say reads only the program's bytes.
  const uint8_t dialect = program_dialect(program.get(), length, os_type);
  check(dialect == OS_N88 || dialect == OS_MICRO, "a program's dialect is one of the two");
  check(os_type != OS_MICRO || dialect == OS_MICRO, "a Micro disk's programs are N-BASIC");

  check_numbers(program.get(), length);
  check_appends(program.get(), length);
  return 0;
}
