// The inflater of the web page's archives: ZIP and gzip members' deflated data is inflated
// by the page's fflate (its streaming Inflate, fed in pieces and stopped as soon as the
// room given is full, so that a member that unpacks to more than it may costs no more work
// than the room), for image/archive.cpp.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

EM_JS(int, web_inflate_raw, (const uint8_t* src, size_t n, uint8_t* out, size_t cap, size_t* got), {
  const input = HEAPU8.subarray(src, src + n);
  let made = 0, bad = 0;
  const full = {};
  const inflater = new globalThis.fflate.Inflate((chunk) => {
    const room = cap - made;
    HEAPU8.set(chunk.subarray(0, Math.min(room, chunk.length)), out + made);
    made += Math.min(room, chunk.length);
    if (made >= cap) throw full;
  });
  try {
    const piece = 65536;
    if (n === 0) inflater.push(new Uint8Array(0), true);
    for (let i = 0; i < n; i += piece) inflater.push(input.subarray(i, Math.min(n, i + piece)), i + piece >= n);
  } catch (e) {
    if (e !== full) bad = 1;
  }
  HEAPU32[got >> 2] = made;
  return bad;
});

extern "C" int host_inflate_raw(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got) {
  return web_inflate_raw(in, n, out, cap, got);
}
