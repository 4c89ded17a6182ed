/*
 * Converts a two-byte CP932 character to one code point through a per-thread iconv descriptor,
 * with 0 for every failure.
 */
#include <iconv.h>

#include "host/text.h"

namespace {

// One conversion descriptor per thread, closed when the thread ends.
struct Cp932 {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  ~Cp932() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

}  // namespace

uint32_t sjis_pair_to_unicode(uint8_t lead, uint8_t trail) {
  static thread_local Cp932 conv;
  iconv_t cd = conv.cd;
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 2, ol = sizeof out;
  // The descriptor outlives the call, so state left by an earlier conversion is reset first.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Of the 8 output bytes, 4 left means exactly one UTF-32 unit was written.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != 4) return 0;
  return static_cast<uint32_t>(out[0]) | (static_cast<uint32_t>(out[1]) << 8) |
         (static_cast<uint32_t>(out[2]) << 16) | (static_cast<uint32_t>(out[3]) << 24);
}
