// Fuzz target: the BASIC tokenizer over any text.
//
// Input: byte 0 picks the dialect (bit 0: N88 or Micro); the rest is the program text,
// copied into a block of exactly its length so that any read past the end shows.
// A refused text must come with a message and a text line within the text. A tokenized
// program must be whole: links that each give the address of the next line from the
// dialect's text base, lines that end with 0x00, bodies of at most kTokenizedBodyMax
// bytes, rising line numbers, the end mark 00 00 and nothing after it; its links tell
// its dialect. Listed again, it must show no unknown code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "render/render.h"
#include "render/tokenize.h"
#include "volume/volume.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_tokenize: invariant broken: %s\n", what);
    std::abort();
  }
}

bool collect(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

size_t count(const std::string& s, const char* what) {
  size_t c = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++c;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t os_type = (data[0] & 1) ? OS_MICRO : OS_N88;
  const size_t n = size - 1;
  std::unique_ptr<char[]> text(new char[n ? n : 1]);
  if (n) std::memcpy(text.get(), data + 1, n);

  std::string out;
  Output o{&collect, &out, false};
  TokenizeError err;
  const int r = tokenize_program(text.get(), n, os_type, o, err);
  if (r != 0) {
    check(r == 1, "status");
    check(err.message[0] != '\0' && std::strlen(err.message) < sizeof err.message, "message");
    unsigned lines = 1;
    for (size_t i = 0; i < n; ++i) lines += text[i] == '\n';
    check(err.line <= lines, "the faulty line is in the text");
    return 0;
  }

  const auto* p = reinterpret_cast<const uint8_t*>(out.data());
  const size_t len = out.size();
  const unsigned base = os_type == OS_MICRO ? kMicroTextBase : kN88TextBase;
  size_t at = 0;
  unsigned last = 0;
  bool first = true;
  for (;;) {
    check(at + 2 <= len, "the end mark is there");
    const unsigned link = p[at] | p[at + 1] << 8;
    if (link == 0) break;
    check(at + 4 <= len, "a line header");
    const unsigned number = p[at + 2] | p[at + 3] << 8;
    check(number <= 65529 && (first || number > last), "line numbers rise");
    first = false;
    last = number;
    // The link is the address of the next line: the byte before it ends this one.
    check(link > base + at + 4 && link - base <= len, "the link points after its line");
    const size_t next = link - base;
    check(p[next - 1] == 0, "a line ends with 0x00");
    check(next - at - 5 <= kTokenizedBodyMax, "a body within the line buffer");
    at = next;
  }
  check(at + 2 == len, "nothing after the end mark");
  // Its links tell its dialect, as a program found on a disk that does not say.
  if (!first)
    check(program_dialect(p, static_cast<uint32_t>(len), OS_N88) == os_type, "the program's links tell its dialect");

  std::string listing;
  Output lo{&collect, &listing, false};
  list_basic(lo, p, static_cast<uint32_t>(len), os_type);
  // Any "(Unknown" in the listing is text copied from the program's strings or comments.
  check(count(listing, "(Unknown") <= count(std::string(text.get(), n), "(Unknown"),
        "the program lists without unknown codes");
  return 0;
}
