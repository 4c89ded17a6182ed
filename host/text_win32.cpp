/*
 * Converts a CP932 byte pair through the Windows API, giving 0 unless exactly one UTF-16 unit
 * results.
 */
#include <windows.h>

#include "host/text.h"

uint32_t sjis_pair_to_unicode(uint8_t lead, uint8_t trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  wchar_t w[2];
  int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, in, 2, w, 2);
  return n == 1 ? static_cast<uint32_t>(w[0]) : 0;
}
