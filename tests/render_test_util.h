// Small helpers for the rendering tests: an Output that records what it is given, and
// builders for tokenized program bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "render/render.h"

using Bytes = std::vector<uint8_t>;

// "1D EB 51 1A" for messages.
inline std::string hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

// The bytes of a hex text such as "eb511a8b" or "1D EB 51" (spaces are skipped).
inline Bytes from_hex(const char* h) {
  Bytes b;
  for (const char* p = h; p[0] != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    unsigned v = 0;
    if (p[1] == '\0' || std::sscanf(p, "%2x", &v) != 1) break;
    b.push_back(static_cast<uint8_t>(v));
    p += 2;
  }
  return b;
}

// Records every write: all bytes in order, and each call's bytes apart.
struct Recorder {
  std::string all;
  std::vector<std::string> writes;
  Output out{&Recorder::write, this, false};

  static bool write(void* ctx, const uint8_t* data, size_t n) {
    auto* r = static_cast<Recorder*>(ctx);
    r->all.append(reinterpret_cast<const char*>(data), n);
    r->writes.emplace_back(reinterpret_cast<const char*>(data), n);
    return true;
  }
};

// A copy of the bytes in a heap block of exactly their size, so that a read past the end
// is caught by the address sanitizer.
inline std::unique_ptr<uint8_t[]> exact_copy(const Bytes& b) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[b.empty() ? 1 : b.size()]);
  if (!b.empty()) memcpy(p.get(), b.data(), b.size());
  return p;
}

inline Recorder run_lister(const Bytes& data, uint8_t os_type = OS_N88) {
  Recorder r;
  auto copy = exact_copy(data);
  list_basic(r.out, copy.get(), static_cast<uint32_t>(data.size()), os_type);
  return r;
}

inline void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// One program line: a link word that is not an end mark in either dialect, the line
// number, the body and the closing 0x00.
inline Bytes basic_line(unsigned number, const Bytes& body) {
  Bytes b;
  put16(b, 0x1234);
  put16(b, number);
  b.insert(b.end(), body.begin(), body.end());
  b.push_back(0x00);
  return b;
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string line_text(const LineBuffer& lb) { return std::string(lb.text, lb.len); }
