// Two-byte Shift-JIS characters in the browser: the page's own decoder for "shift_jis",
// which reads code page 932 (the NEC and IBM rows included), as the other systems' host
// layers do.
#include <emscripten.h>

#include "host/text.h"

// clang-format off
EM_JS(int, web_sjis_pair, (int lead, int trail), {
  if (!Module.sjisDecoder) Module.sjisDecoder = new TextDecoder("shift_jis", {fatal: true});
  try {
    const s = Module.sjisDecoder.decode(new Uint8Array([lead, trail]));
    const u = s.codePointAt(0);
    return s.length === (u > 0xFFFF ? 2 : 1) ? u : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on

uint32_t sjis_pair_to_unicode(uint8_t lead, uint8_t trail) {
  return static_cast<uint32_t>(web_sjis_pair(lead, trail));
}
