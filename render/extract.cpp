// What a file of the disk becomes on the host: its view mode, its host file name and the
// bytes written for a view.
#include <cstring>

#include "render/render.h"

namespace {

constexpr uint8_t kAttrMachine = 1;   // directory attribute of a file with an address header
constexpr uint32_t kMlHeaderSize = 4;  // start and end address, little-endian
constexpr uint8_t kAsciiEof = 0x1A;

bool is_unsafe_char(char c) {
  switch (c) {
    case ' ': case ':': case '*': case '?': case '|': case '"':
    case ';': case '<': case '>': case '/': case '\\':
      return true;
    default:
      return false;
  }
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the n bytes at s equal the upper-case word w, ignoring case.
bool same_word(const char* s, size_t n, const char* w) {
  if (strlen(w) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (upper(s[i]) != w[i]) return false;
  return true;
}

// Windows opens a device for these names, with or without an extension.
bool is_device_name(const char* s, size_t n) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (same_word(s, n, d)) return true;
  if (n == 4 && s[3] >= '1' && s[3] <= '9')
    return same_word(s, 3, "COM") || same_word(s, 3, "LPT");
  return false;
}

}  // namespace

char choose_view_mode(char request, const CatalogEntry& entry) {
  if (request == VIEW_TEXT || request == VIEW_BINARY) return request;
  return (entry.type == TYPE_BASIC || entry.type == TYPE_ASCII) ? VIEW_TEXT : VIEW_BINARY;
}

void fix_file_name(char* s) {
  for (; *s != '\0'; ++s)
    if (is_unsafe_char(*s)) *s = '_';
}

void entry_file_name(const CatalogEntry& entry, char out[10]) {
  memcpy(out, entry.clean_name, 9);
  out[9] = '\0';
  fix_file_name(out);
}

void safe_host_name(const char* name, char out[12]) {
  size_t n = strnlen(name, 10);
  size_t o = 0;
  if (n == 0) {
    out[o++] = '_';
  } else {
    const char* dot = static_cast<const char*>(memchr(name, '.', n));
    const size_t stem = dot ? static_cast<size_t>(dot - name) : n;
    if (is_device_name(name, stem)) out[o++] = '_';
    memcpy(out + o, name, n);
    for (size_t i = n; i > 0 && out[o + i - 1] == '.'; --i) out[o + i - 1] = '_';
    o += n;
  }
  out[o] = '\0';
}

bool is_host_device_name(const char* s, size_t n) { return is_device_name(s, n); }

void write_view_file(Output& out, const CatalogEntry& entry, char mode,
                     const uint8_t* content, uint8_t os_type, bool keep_header) {
  const uint32_t size = entry.size_bytes;

  // 1. Machine language: the bytes the address header announces, after the header.
  if (entry.attr == kAttrMachine && !keep_header) {
    int64_t count = int64_t(entry.end_addr) - int64_t(entry.start_addr) + 1;
    const int64_t avail = size > kMlHeaderSize ? int64_t(size) - kMlHeaderSize : 0;
    if (count > avail) count = avail;
    if (count > 0) out_write(out, content + kMlHeaderSize, static_cast<size_t>(count));
    return;
  }
  // 2. A BASIC program shown as text: its listing.
  if (entry.type == TYPE_BASIC && mode == VIEW_TEXT) {
    list_basic(out, content, size, os_type);
    return;
  }
  // 3. ASCII text, in either mode: up to the first end-of-file mark.
  if (entry.type == TYPE_ASCII) {
    if (size == 0) return;
    const void* eof = memchr(content, kAsciiEof, size);
    const size_t n = eof ? static_cast<size_t>(static_cast<const uint8_t*>(eof) - content) : size;
    out_write(out, content, n);
    return;
  }
  // 4. Everything else: all bytes unchanged.
  if (size != 0) out_write(out, content, size);
}
