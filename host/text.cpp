#include "host/text.h"

#include <cstring>
#include <unordered_map>

// Does not check u: surrogates and values above 0x10FFFF are encoded as they come. U+FF71 takes
// the three-byte branch and gives EF BD B1.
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

// Not reversible: the result is four ASCII characters, which from_utf8 reads back as those four
// bytes.
static void put_visible(uint8_t b, std::string& out) {
  static const char hex[] = "0123456789ABCDEF";
  out += "\\x";
  out += hex[b >> 4];
  out += hex[b & 15];
}

// The gap between the two ranges holds the single-byte katakana 0xA1-0xDF.
static bool is_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

void sjis_to_utf8(const char* in, size_t n, std::string& out) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      // 0xB1 gives 0xFF61 + 0x10 = U+FF71.
      put_utf8(0xFF61u + (b - 0xA1u), out);
    } else if (is_lead(b) && i + 1 < n) {
      // A lead byte that ends the input never gets here and is shown as \xNN. No state passes
      // between calls, so a text must not be split inside a pair.
      uint32_t u = sjis_pair_to_unicode(b, p[i + 1]);
      if (u != 0) {
        put_utf8(u, out);
        // Skips the trail byte. When the pair has no character, only the lead is used up and the
        // next byte is decoded afresh.
        ++i;
      } else {
        put_visible(b, out);
      }
    } else {
      put_visible(b, out);
    }
  }
}

// The character set of the PC-8801 and PC-8001: the Unicode character each byte shows as
// on the machine's screen. 0x00-0x1F and 0x7F are control codes there; their entries are
// visible stand-ins (U+2400..U+2421, the arrows at 1C-1F). 0x5C is the yen sign; 0x80-0x9F
// and 0xE0-0xF7 are block and box graphics, card suits, and the date and time kanji;
// 0xA0 and 0xF8-0xFF are blank.
const uint16_t kPc88Charset[256] = {
    /* 00 */ 0x2400, 0x2401, 0x2402, 0x2403, 0x2404, 0x2405, 0x2406, 0x2407,
    /* 08 */ 0x2408, 0x2409, 0x240A, 0x240B, 0x240C, 0x240D, 0x240E, 0x240F,
    /* 10 */ 0x2410, 0x2411, 0x2412, 0x2413, 0x2414, 0x2415, 0x2416, 0x2417,
    /* 18 */ 0x2418, 0x2419, 0x241A, 0x241B, 0xFFEB, 0xFFE9, 0xFFEA, 0xFFEC,
    /* 20 */ 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    /* 28 */ 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    /* 30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    /* 38 */ 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    /* 40 */ 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    /* 48 */ 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    /* 50 */ 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    /* 58 */ 0x0058, 0x0059, 0x005A, 0x005B, 0x00A5, 0x005D, 0x005E, 0x005F,
    /* 60 */ 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    /* 68 */ 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    /* 70 */ 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    /* 78 */ 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2421,
    /* 80 */ 0x2581, 0x2582, 0x2583, 0x2584, 0x2585, 0x2586, 0x2587, 0x2588,
    /* 88 */ 0x258F, 0x258E, 0x258D, 0x258C, 0x258B, 0x258A, 0x2589, 0x253C,
    /* 90 */ 0x2534, 0x252C, 0x2524, 0x251C, 0x2594, 0x2500, 0x2502, 0x2595,
    /* 98 */ 0x250C, 0x2510, 0x2514, 0x2518, 0x256D, 0x256E, 0x2570, 0x256F,
    /* A0 */ 0x0020, 0xFF61, 0xFF62, 0xFF63, 0xFF64, 0xFF65, 0xFF66, 0xFF67,
    /* A8 */ 0xFF68, 0xFF69, 0xFF6A, 0xFF6B, 0xFF6C, 0xFF6D, 0xFF6E, 0xFF6F,
    /* B0 */ 0xFF70, 0xFF71, 0xFF72, 0xFF73, 0xFF74, 0xFF75, 0xFF76, 0xFF77,
    /* B8 */ 0xFF78, 0xFF79, 0xFF7A, 0xFF7B, 0xFF7C, 0xFF7D, 0xFF7E, 0xFF7F,
    /* C0 */ 0xFF80, 0xFF81, 0xFF82, 0xFF83, 0xFF84, 0xFF85, 0xFF86, 0xFF87,
    /* C8 */ 0xFF88, 0xFF89, 0xFF8A, 0xFF8B, 0xFF8C, 0xFF8D, 0xFF8E, 0xFF8F,
    /* D0 */ 0xFF90, 0xFF91, 0xFF92, 0xFF93, 0xFF94, 0xFF95, 0xFF96, 0xFF97,
    /* D8 */ 0xFF98, 0xFF99, 0xFF9A, 0xFF9B, 0xFF9C, 0xFF9D, 0xFF9E, 0xFF9F,
    /* E0 */ 0x2550, 0x255E, 0x256A, 0x2561, 0x25E2, 0x25E3, 0x25E5, 0x25E4,
    /* E8 */ 0x2660, 0x2665, 0x2666, 0x2663, 0x25CF, 0x25CB, 0x2571, 0x2572,
    /* F0 */ 0x2573, 0x5186, 0x5E74, 0x6708, 0x65E5, 0x6642, 0x5206, 0x79D2,
    /* F8 */ 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020, 0x0020,
};

namespace {

// The UTF-8 bytes of each entry of kPc88Charset, with the control codes as themselves.
struct Utf8Set {
  // Three bytes are enough because the table's 16-bit entries stay below 0x10000. Nothing is
  // NUL-terminated, so len is needed, also for byte 0x00, whose sequence is a single zero byte.
  char bytes[256][3];
  uint8_t len[256];
};

Utf8Set make_pc88_utf8() {
  Utf8Set s{};
  for (unsigned b = 0; b < 256; ++b) {
    std::string u;
    put_utf8(b < 0x20 || b == 0x7F ? b : kPc88Charset[b], u);
    s.len[b] = static_cast<uint8_t>(u.size());
    for (size_t i = 0; i < u.size(); ++i) s.bytes[b][i] = u[i];
  }
  return s;
}

}  // namespace

void pc88_to_utf8(const char* in, size_t n, std::string& out) {
  static const Utf8Set set = make_pc88_utf8();
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  out.reserve(out.size() + n + n / 2);
  // A run of up to 64 bytes at a time, put together here and appended once (each byte is
  // at most three of UTF-8; all three are copied, and only its length counted).
  char buf[3 * 64];
  for (size_t i = 0; i < n;) {
    const size_t end = n - i < 64 ? n : i + 64;
    size_t m = 0;
    for (; i < end; ++i) {
      const char* u = set.bytes[p[i]];
      buf[m] = u[0];
      buf[m + 1] = u[1];
      buf[m + 2] = u[2];
      m += set.len[p[i]];
    }
    out.append(buf, m);
  }
}

void to_utf8(Charset cs, const char* in, size_t n, std::string& out) {
  if (cs == Charset::ShiftJis)
    sjis_to_utf8(in, n, out);
  else
    pc88_to_utf8(in, n, out);
}

namespace {

// The byte of the machine's character set for each character it shows, and of Shift-JIS.
struct Reverse {
  std::unordered_map<uint32_t, uint16_t> map;  // character -> byte, or lead << 8 | trail
};

const Reverse& pc88_reverse() {
  static const Reverse r = [] {
    Reverse m;
    // Blanks are left out because from_utf8 handles U+0020 as ASCII before it consults the map, so
    // a space comes back as 0x20, not as 0xA0 or 0xF8-0xFF.
    for (unsigned b = 0xFF; b >= 0x80; --b)
      if (kPc88Charset[b] != 0x20) m.map[kPc88Charset[b]] = static_cast<uint16_t>(b);
    // The loop above covers only the upper half, so the yen sign needs its own entry. A backslash
    // also gives 0x5C, by the ASCII path.
    m.map[kPc88Charset[0x5C]] = 0x5C;
    // Lets arrow characters in a text stand for these codes, although pc88_to_utf8 writes the
    // control codes themselves.
    for (unsigned b = 0x1C; b <= 0x1F; ++b) m.map[kPc88Charset[b]] = static_cast<uint16_t>(b);
    return m;
  }();
  return r;
}

const Reverse& sjis_reverse() {
  static const Reverse r = [] {
    Reverse m;
    for (unsigned b = 0xA1; b <= 0xDF; ++b) m.map[0xFF61u + (b - 0xA1u)] = static_cast<uint16_t>(b);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!is_lead(static_cast<uint8_t>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const uint32_t u = sjis_pair_to_unicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
        // emplace keeps the first entry, so if several pairs share a character, the lowest pair is
        // the one written back.
        if (u != 0 && u >= 0x80) m.map.emplace(u, static_cast<uint16_t>(lead << 8 | trail));
      }
    }
    return m;
  }();
  return r;
}

}  // namespace

size_t utf8_decode(const char* s, size_t n, size_t i, uint32_t& cp) {
  const auto* p = reinterpret_cast<const uint8_t*>(s);
  const uint8_t c = p[i];
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
  if (len == 0 || i + len > n) return 0;
  cp = c & (len == 2 ? 0x1Fu : len == 3 ? 0x0Fu : 0x07u);
  for (size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (p[i + k] & 0x3Fu);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

int from_utf8(Charset cs, const char* in, size_t n, std::string& out, TextFault& fault) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  const Reverse* rev = nullptr;  // looked up at the first character beyond ASCII
  out.reserve(out.size() + n);
  size_t line = 1, column = 1, i = 0;
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) i = 3;
  while (i < n) {
    if (p[i] < 0x80) {
      // A run of ASCII is itself: copied whole, eight bytes tested at a time; the line
      // and column follow its last line break.
      size_t j = i;
      while (n - j >= 8) {
        uint64_t w;
        std::memcpy(&w, p + j, 8);
        if (w & 0x8080808080808080u) break;
        j += 8;
      }
      while (j < n && p[j] < 0x80) ++j;
      out.append(in + i, j - i);
      const char* nl = static_cast<const char*>(std::memchr(in + i, '\n', j - i));
      if (nl) {
        const char* last = nl;
        for (;;) {
          ++line;
          const char* next = static_cast<const char*>(std::memchr(last + 1, '\n', static_cast<size_t>(in + j - last - 1)));
          if (!next) break;
          last = next;
        }
        column = 1 + static_cast<size_t>(in + j - last - 1);
      } else {
        column += j - i;
      }
      i = j;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = utf8_decode(in, n, i, cp);
    if (len == 0) {
      fault = TextFault{line, column, i, 1, 0, p[i]};
      return 1;
    }
    if (!rev) rev = cs == Charset::ShiftJis ? &sjis_reverse() : &pc88_reverse();
    const auto it = rev->map.find(cp);
    if (it == rev->map.end()) {
      fault = TextFault{line, column, i, len, cp, 0};
      return 1;
    }
    if (it->second > 0xFF) out += static_cast<char>(it->second >> 8);
    out += static_cast<char>(it->second & 0xFF);
    i += len;
    ++column;  // a line break is ASCII
  }
  return 0;
}
