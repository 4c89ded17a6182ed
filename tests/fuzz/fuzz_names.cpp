// Fuzz target: the name rules on arbitrary nine-byte disk names.
//
// The first nine input bytes are the name field of a directory entry (shorter inputs are
// padded with NUL, the tenth byte is the NUL the catalogue puts after them). Every result
// goes into a block of exactly the size the function promises to stay within, so a byte
// written past it shows. Checked:
//   clean_name      only trailing spaces go (a name of spaces only stays whole), every
//                   other byte stays or becomes '_' when it is not ASCII or katakana;
//   entry_file_name the cleaned name with the bytes a host refuses replaced, same
//                   length, NUL-terminated within 10 bytes;
//   safe_host_name  a plain file name: not empty, not "." or "..", no trailing dot, no
//                   path separator or other character a host refuses, no device name;
//   sjis_to_utf8    (the whole input, up to 16 bytes) well-formed UTF-8 with a NUL only
//                   where the input has one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "host/text.h"
#include "render/render.h"
#include "volume/names.h"
#include "volume/volume.h"

namespace {

void fail(const char* what, const uint8_t* name) {
  std::fprintf(stderr, "fuzz_names: %s; name bytes:", what);
  for (int i = 0; i < 9; ++i) std::fprintf(stderr, " %02x", name[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

bool displayable(uint8_t b) { return (b >= 0x20 && b <= 0x7F) || (b >= 0xA1 && b <= 0xDF); }

// The control codes, the space and the ten others (volume/names.h host_name_refuses).
bool unsafe(uint8_t b) { return (b < 0x20 || std::strchr(" :*?|\";<>/\\", b) != nullptr) && b != 0; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool stem_is(const char* s, size_t n, const char* word) {
  if (std::strlen(word) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (upper(s[i]) != word[i]) return false;
  return true;
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 (and the console's CONIN$, CONOUT$) before the first
// dot, in any case.
bool is_device(const char* s) {
  const char* dot = std::strchr(s, '.');
  size_t n = dot ? static_cast<size_t>(dot - s) : std::strlen(s);
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (stem_is(s, n, d)) return true;
  if (n == 4 && s[3] >= '1' && s[3] <= '9') return stem_is(s, 3, "COM") || stem_is(s, 3, "LPT");
  return false;
}

// Checks of a host name made by safe_host_name; `plain` when its input came through
// entry_file_name (then no character a host refuses may be left).
void check_host_name(const char* host, bool plain, const uint8_t* name) {
  size_t len = std::strlen(host);  // within the 12-byte block, or ASan stops here
  if (len == 0) fail("empty host name", name);
  if (len > 10) fail("host name longer than 10 bytes", name);
  if (std::strcmp(host, ".") == 0 || std::strcmp(host, "..") == 0) fail("host name . or ..", name);
  if (host[len - 1] == '.') fail("host name ends in a dot", name);
  if (is_device(host)) fail("host name is a device", name);
  if (!plain) return;
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = static_cast<uint8_t>(host[i]);
    if (b < 0x20 || unsafe(b)) fail("host name holds a character a host refuses", name);
  }
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const uint8_t b = p[i];
    size_t len;
    uint32_t u;
    if (b < 0x80) { ++i; continue; }
    if (b >= 0xC2 && b <= 0xDF) { len = 2; u = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; u = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; u = b & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      u = (u << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && u < 0x800) || (len == 4 && u < 0x10000) || u > 0x10FFFF ||
        (u >= 0xD800 && u <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

void check_utf8(const uint8_t* data, size_t size) {
  const size_t n = size < 16 ? size : 16;
  std::unique_ptr<char[]> in(new char[n == 0 ? 1 : n]);
  if (n != 0) std::memcpy(in.get(), data, n);
  std::string out;
  sjis_to_utf8(in.get(), n, out);
  uint8_t shown[9] = {};
  std::memcpy(shown, data, n < 9 ? n : 9);
  if (!valid_utf8(out)) fail("sjis_to_utf8 gave text that is not UTF-8", shown);
  if (std::memchr(data, 0, n) == nullptr && out.find('\0') != std::string::npos)
    fail("sjis_to_utf8 made a NUL", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t raw[9] = {};
  std::memcpy(raw, data, size < 9 ? size : 9);
  check_utf8(data, size);

  // The catalogue's copy: nine bytes and a NUL.
  std::unique_ptr<char[]> name(new char[10]);
  std::memcpy(name.get(), raw, 9);
  name[9] = '\0';
  const size_t name_len = std::strlen(name.get());

  // clean_name, into a block of exactly 10 bytes.
  std::unique_ptr<char[]> disp(new char[10]);
  clean_name(name.get(), disp.get());
  const size_t disp_len = std::strlen(disp.get());
  size_t trimmed = name_len;
  while (trimmed > 0 && name[trimmed - 1] == ' ') --trimmed;
  const size_t want_len = trimmed == 0 ? name_len : trimmed;
  if (disp_len != want_len) fail("clean_name length", raw);
  for (size_t i = 0; i < disp_len; ++i) {
    uint8_t in = static_cast<uint8_t>(name[i]);
    uint8_t out = static_cast<uint8_t>(disp[i]);
    if (!displayable(out)) fail("clean_name left a byte that is not shown", raw);
    if (displayable(in) ? out != in : out != '_') fail("clean_name changed a byte", raw);
  }

  // entry_file_name of the entry the catalogue builds, and of an entry whose clean_name
  // holds the raw bytes (a record not built by the catalogue).
  for (int pass = 0; pass < 2; ++pass) {
    CatalogEntry e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.name, name.get(), 10);
    std::memcpy(e.clean_name, pass == 0 ? disp.get() : name.get(), 10);
    std::unique_ptr<char[]> file(new char[10]);
    std::memset(file.get(), 0x55, 10);
    entry_file_name(e, file.get());
    const size_t file_len = strnlen(file.get(), 10);
    if (file_len > 9) fail("entry_file_name not terminated within 10 bytes", raw);
    if (file_len != std::strlen(e.clean_name)) fail("entry_file_name changed the length", raw);
    for (size_t i = 0; i < file_len; ++i) {
      uint8_t in = static_cast<uint8_t>(e.clean_name[i]);
      uint8_t out = static_cast<uint8_t>(file[i]);
      if (unsafe(out)) fail("entry_file_name left an unsafe character", raw);
      if (unsafe(in) ? out != '_' : out != in) fail("entry_file_name changed a byte", raw);
    }
    std::unique_ptr<char[]> host(new char[12]);
    safe_host_name(file.get(), host.get());
    check_host_name(host.get(), pass == 0, raw);
  }

  // safe_host_name straight on the raw name.
  std::unique_ptr<char[]> host(new char[12]);
  safe_host_name(name.get(), host.get());
  check_host_name(host.get(), false, raw);

  // fix_file_name on the raw name: same length, nothing unsafe left.
  std::unique_ptr<char[]> fixed(new char[10]);
  std::memcpy(fixed.get(), name.get(), 10);
  fix_file_name(fixed.get());
  if (std::strlen(fixed.get()) != name_len) fail("fix_file_name changed the length", raw);
  for (size_t i = 0; i < name_len; ++i)
    if (unsafe(static_cast<uint8_t>(fixed[i]))) fail("fix_file_name left an unsafe character", raw);
  return 0;
}
