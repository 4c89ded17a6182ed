#include "host/text.h"

static void put_utf8(uint32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

static void put_visible(uint8_t b, std::string& out) {
  static const char hex[] = "0123456789ABCDEF";
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

static bool is_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void sjis_to_utf8(const char* in, size_t n, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      put_utf8(0xFF61u + (b - 0xA1u), out);
    } else if (is_lead(b) && i + 1 < n) {
      uint32_t u = sjis_pair_to_unicode(b, p[i + 1]);
      if (u != 0) {
        put_utf8(u, out);
        ++i;
      } else {
        put_visible(b, out);
      }
    } else {
      put_visible(b, out);
    }
  }
}
