/*
 * Turns the nine raw directory bytes of a name into its text forms, turns typed text back into
 * such bytes, and finds catalogue rows by comparing typed text with those forms. Trimming and
 * joining work on the raw bytes, before conversion to UTF-8, so dotted_name can feed both
 * dotted_text and host_file_name. A lookup builds the forms of the rows it searches once, tries
 * them from exact to case-blind, and only then falls back on the recursive pattern matcher.
 * Nothing is kept between calls: the set of host names already given belongs to the caller.
 */
#include "volume/names.h"
#include "volume/volume.h"

#include <cstring>
#include <vector>

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of a multi-byte UTF-8 sequence
// pass through unchanged.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The character at s[i]: its length, and its code point in c (ASCII folded; a byte that
// begins no UTF-8 sequence is a character of its own, its code the byte).
size_t char_at(const std::string& s, size_t i, unsigned& c) {
  uint32_t cp = 0;
  const size_t n = utf8_decode(s.data(), s.size(), i, cp);
  // Lengths 0 and 1 both fall through to the single-byte case, so the result is at least 1 and a
  // caller stepping by it always advances. i must be below s.size().
  if (n > 1) {
    c = cp;
    return n;
  }
  c = static_cast<unsigned char>(fold(s[i]));
  return 1;
}

size_t sequence_length(const std::string& s, size_t i) {
  unsigned c;
  return char_at(s, i, c);
}

// The nine name bytes up to a NUL.
size_t name_length(const char* name9) {
  // The search is bounded to nine bytes because a full name has no NUL after it.
  const void* nul = std::memchr(name9, '\0', kNameBytes);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - name9) : kNameBytes;
}

// The forms of one name that a user may type, UTF-8.
struct Forms {
  std::string stored, shown, dotted, sjis;
};

// For the bytes "hw    bas", stored and shown are both "hw    bas" and dotted is "hw.bas". For
// "DEMO" padded to nine, stored keeps the five spaces while shown and dotted are "DEMO".
Forms forms_of(const char* name9) {
  Forms f;
  const size_t n = name_length(name9);
  pc88_to_utf8(name9, n, f.stored);
  f.shown = name_text(name9, Charset::Pc88);
  f.dotted = dotted_text(name9);
  f.sjis = name_text(name9, Charset::ShiftJis);  // the Windows program's form, as `ls --charset sjis` shows it
  return f;
}

// Where the class `[...]` that opens at p[at] ends (the index of its `]`), or npos when the
// `[` opens none. A `]` first in the class (after `!` or `^`) is one of its characters.
size_t class_end(const std::string& p, size_t at) {
  size_t i = at + 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  // Stepping over a leading `]` makes the search find the next one: "[]a]" closes at index 3,
  // while "[]" has no close and is no class.
  if (i < p.size() && p[i] == ']') ++i;
  const size_t close = p.find(']', i);
  return close;
}

// Whether the character c (a code point, ASCII folded) is one of the class p[at..end].
bool in_class(const std::string& p, size_t at, size_t end, unsigned c) {
  // end must come from class_end for the same at; that guarantees a character after the `[`, so
  // p[i] can be read here.
  size_t i = at + 1;
  const bool negated = p[i] == '!' || p[i] == '^';
  if (negated) ++i;
  bool found = false;
  bool first = true;
  while (i < end && (first || p[i] != ']')) {
    first = false;
    unsigned lo;
    i += char_at(p, i, lo);
    unsigned hi = lo;
    // A `-` makes a range only when a character follows it inside the class, so in "[A-]" it
    // stands for itself. Both bounds are folded like c: "[a-c]" becomes 0x41 to 0x43 and takes 'b'
    // as 0x42. A range whose bounds are reversed matches nothing.
    if (i + 1 < end && p[i] == '-') i += 1 + char_at(p, i + 1, hi);
    if (c >= lo && c <= hi) found = true;
  }
  return found != negated;
}

// True only when the rest of the pattern from pi uses up the whole rest of the text from ti. The
// loop handles one pattern item at a time; a `*` hands the remainder to a recursive call for each
// place where its run could end.
bool match_from(const std::string& p, size_t pi, const std::string& t, size_t ti) {
  while (pi < p.size()) {
    if (p[pi] == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
      // k moves by whole characters, so a `*` never ends inside a UTF-8 sequence. k == t.size() is
      // tried too, for a remainder that matches empty text; the step of 1 then ends the loop. With
      // "*.bas" on "hw.bas", k = 0 and 1 fail and k = 2 matches.
      for (size_t k = ti; k <= t.size(); k += k < t.size() ? sequence_length(t, k) : 1)
        if (match_from(p, pi, t, k)) return true;
      return false;
    }
    if (ti >= t.size()) return false;
    unsigned tc;
    const size_t tn = char_at(t, ti, tc);
    size_t close = std::string::npos;
    if (p[pi] == '?') {
      ++pi;
    } else if (p[pi] == '[' && (close = class_end(p, pi)) != std::string::npos) {
      if (!in_class(p, pi, close, tc)) return false;
      pi = close + 1;
    } else {
      const size_t pn = sequence_length(p, pi);
      if (pn != tn) return false;
      // Single bytes compare without ASCII case, longer sequences byte for byte.
      if (pn == 1 ? fold(p[pi]) != fold(t[ti]) : p.compare(pi, pn, t, ti, tn) != 0) return false;
      pi += pn;
    }
    ti += tn;
  }
  return ti == t.size();
}

}  // namespace

void clean_name(const char* name9, char out[10]) {
  size_t n = 0;
  while (n < kNameBytes && name9[n] != '\0') ++n;
  size_t end = n;
  while (end > 0 && name9[end - 1] == ' ') --end;
  // When every byte was a space, end is 0 and n keeps the full length, so the listed name does not
  // become empty.
  if (end > 0) n = end;  // a name of spaces only stays whole
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(name9[i]);
    out[i] = b < 0x20 || (b >= 0x80 && b <= 0xA0) || b >= 0xE0 ? '_' : static_cast<char>(b);
  }
  // Runs through index 9, so out is terminated even when all nine name bytes are used.
  for (size_t i = n; i <= kNameBytes; ++i) out[i] = '\0';
}

std::string clean_text(const char* name9, Charset cs) {
  char clean[kNameBytes + 1];
  clean_name(name9, clean);
  std::string out;
  to_utf8(cs, clean, std::strlen(clean), out);
  return out;
}

std::string machine_text(const char* bytes, size_t n) {
  // Control codes are replaced on a copy before the conversion, while one byte is still one
  // character. A NUL within the n bytes becomes '_' as well.
  std::string s(bytes, n);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  std::string out;
  pc88_to_utf8(s.data(), s.size(), out);
  return out;
}

std::string name_text(const char* name9, Charset cs) {
  if (cs == Charset::ShiftJis) return clean_text(name9, cs);
  size_t n = name_length(name9);
  size_t end = n;
  while (end > 0 && name9[end - 1] == ' ') --end;
  if (end > 0) n = end;  // a name of spaces only stays whole
  return machine_text(name9, n);
}

std::string dotted_name(const char* name9) {
  const size_t n = name_length(name9);
  // The name is split at byte 6 before trimming, so each part loses only its own padding: "hw
  // bas" gives base 2 and ext 3, hence "hw.bas". A NUL within the first six bytes leaves ext at 0
  // and no dot is added.
  size_t base = n < kBaseBytes ? n : kBaseBytes;
  size_t ext = n > kBaseBytes ? n - kBaseBytes : 0;
  while (base > 0 && name9[base - 1] == ' ') --base;
  while (ext > 0 && name9[kBaseBytes + ext - 1] == ' ') --ext;
  std::string out(name9, base);
  if (ext > 0) {
    out += '.';
    out.append(name9 + kBaseBytes, ext);
  }
  return out;
}

std::string dotted_text(const char* name9) {
  const std::string d = dotted_name(name9);
  return machine_text(d.data(), d.size());
}

std::string host_file_name(const char* name9, bool ascii_only) {
  const std::string dotted = dotted_name(name9);
  std::string out;
  for (char c : dotted) {
    const auto b = static_cast<unsigned char>(c);
    // This test has to precede the ASCII branch, where host_name_refuses would turn 0x5C into '_'.
    // With ascii_only it falls through to exactly that.
    if (b == 0x5C && !ascii_only) {
      pc88_to_utf8(&c, 1, out);  // the machine's yen sign, not a path separator
    } else if (b < 0x80) {
      out += host_name_refuses(b) || b == 0x7F ? '_' : c;
    } else if (ascii_only || kPc88Charset[b] <= 0x20) {
      out += '_';  // a blank of the machine's set would be a space
    } else {
      pc88_to_utf8(&c, 1, out);
    }
  }
  // make_host_name_plain's steps, the dots first: a name that is a device name only with its
  // trailing dots ("CON.") is a plain file once they are '_'.
  if (out.empty()) out = "_";
  for (size_t i = out.size(); i > 0 && out[i - 1] == '.'; --i) out[i - 1] = '_';
  const size_t dot = out.find('.');
  // Only the part before the first dot is tested, so "NUL.BAS" becomes "_NUL.BAS".
  if (is_device_name(out.data(), dot == std::string::npos ? out.size() : dot)) out.insert(0, "_");
  return out;
}

int to_single_byte(const std::string& utf8, std::string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = utf8_decode(utf8.data(), utf8.size(), i, cp);
    if (n == 0 || (cp >= 0x80 && (cp < 0xFF61 || cp > 0xFF9F))) return 1;
    // The katakana block maps by a fixed offset: U+FF61 gives 0xA1 and U+FF9F gives 0xA1 + 0x3E =
    // 0xDF. When a later character fails, out still holds those converted before it.
    out += static_cast<char>(cp < 0x80 ? cp : 0xA1 + (cp - 0xFF61));
    i += n;
  }
  return 0;
}

int disk_file_name(const char* text, uint8_t out[9], Message* why) {
  Message none;
  // Lets the failure paths below store their message without testing why each time.
  Message& w = why ? *why : none;
  static const char kRefused[] = "\"*,./:;<>?\\|";
  // The spaces are the padding of both parts, so only typed characters need copying: "hw.bas"
  // gives "hw    bas". out is overwritten even when the name is then refused.
  std::memset(out, ' ', 9);
  // The first dot splits the name. A second one lands in the extension and is refused there as a
  // character: in "A.B.C" the extension "B.C" passes the length check but not kRefused.
  const char* dot = std::strchr(text, '.');
  const size_t base_len = dot ? static_cast<size_t>(dot - text) : std::strlen(text);
  const size_t ext_len = dot ? std::strlen(dot + 1) : 0;
  if (base_len == 0) {
    w = make_message(MSG_NAME_EMPTY);
    return 1;
  }
  if (base_len > 6 || ext_len > 3) {
    w = make_message(MSG_NAME_TOO_LONG);
    return 1;
  }
  for (size_t part = 0; part < 2; ++part) {
    const char* p = part == 0 ? text : (dot ? dot + 1 : "");
    const size_t len = part == 0 ? base_len : ext_len;
    for (size_t i = 0; i < len; ++i) {
      const auto b = static_cast<unsigned char>(p[i]);
      if (b <= 0x20 || b == 0x7F || (b >= 0x80 && b <= 0xA0) || b >= 0xE0 ||
          (b < 0x80 && std::strchr(kRefused, b))) {
        // Printable ASCII is reported as a character, anything else as a byte value.
        if (b > 0x20 && b < 0x7F)
          w = make_message(MSG_NAME_BAD_CHAR, {b});
        else
          w = make_message(MSG_NAME_BAD_BYTE, {b});
        return 1;
      }
      out[(part == 0 ? 0 : 6) + i] = static_cast<uint8_t>(b);
    }
  }
  return 0;
}

int name_from_text(const std::string& utf8, uint8_t out[9], Message* why) {
  std::string bytes;
  // This return leaves both out and *why untouched; only disk_file_name writes them.
  if (to_single_byte(utf8, bytes) != 0) return 2;
  return disk_file_name(bytes.c_str(), out, why);
}

// The control-code test comes first for NUL's sake too, since strchr would find the string's own
// terminator. Bytes from 0x80 up are not refused, which lets UTF-8 text through.
bool host_name_refuses(unsigned char b) { return b < 0x20 || (b < 0x80 && std::strchr(" :*?|\";<>/\\", b)); }

bool is_device_name(const char* s, size_t n) {
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  const auto same_word = [s](size_t len, const char* w) {
    if (std::strlen(w) != len) return false;
    for (size_t i = 0; i < len; ++i)
      if (fold(s[i]) != w[i]) return false;
    return true;
  };
  for (const char* d : kDevices)
    if (same_word(n, d)) return true;
  // The digit must be 1 to 9, so "COM0" is no device here. same_word then looks at the first three
  // characters only.
  if (n == 4 && s[3] >= '1' && s[3] <= '9') return same_word(3, "COM") || same_word(3, "LPT");
  return false;
}

void make_host_name_plain(std::string& name) {
  if (name.empty()) {
    name = "_";
    return;
  }
  // The device test runs before the dots are replaced, unlike in host_file_name: "CON." becomes
  // "_CON_" here and "CON_" there. A name of dots only, such as "..", becomes "__".
  const size_t dot = name.find('.');
  if (is_device_name(name.data(), dot == std::string::npos ? name.size() : dot)) name.insert(0, "_");
  for (size_t i = name.size(); i > 0 && name[i - 1] == '.'; --i) name[i - 1] = '_';
}

std::string distinct_host_name(const std::string& name, std::set<std::string>& taken, bool before_extension) {
  const size_t dot = before_extension ? name.rfind('.') : std::string::npos;
  // A leading dot does not count as starting an extension, so a second ".bas" becomes ".bas~2".
  const size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
  const auto key = [](std::string k) {
    for (char& c : k) c = fold(c);
    return k;
  };
  std::string candidate = name;
  // The insert both tests and records the folded key, while the candidate keeps its own case:
  // after "A.BAS", "a.bas" becomes "a~2.bas". Each try is built from the original name, so
  // suffixes do not pile up.
  for (unsigned n = 2; !taken.insert(key(candidate)).second; ++n)
    candidate = name.substr(0, at) + "~" + std::to_string(n) + name.substr(at);
  return candidate;
}

bool is_name_pattern(const std::string& text) {
  if (text.find_first_of("*?") != std::string::npos) return true;
  // A `[` counts only when class_end finds its `]`; otherwise later ones are tried.
  for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
    if (class_end(text, at) != std::string::npos) return true;
  return false;
}

bool name_pattern_matches(const std::string& pattern, const std::string& text) {
  return match_from(pattern, 0, text, 0);
}

EntryMatch resolve_entry(const char* const* names, unsigned count, const std::string& text, EntryHits& hits) {
  hits.count = 0;
  hits.pattern = false;
  // `#` followed by digits only is taken as a row number and never as a name: a row past the last
  // gives ENTRY_NONE at once. A lone `#` goes on to the name rules.
  if (text.size() > 1 && text[0] == '#' && text.find_first_not_of("0123456789", 1) == std::string::npos) {
    unsigned long row = 0;
    // Reading stops once row exceeds count, so a long run of digits cannot overflow; the result is
    // already out of range.
    for (size_t i = 1; i < text.size() && row <= count; ++i) row = row * 10 + static_cast<unsigned>(text[i] - '0');
    if (row >= count) return ENTRY_NONE;
    hits.rows[hits.count++] = static_cast<unsigned>(row);
    return ENTRY_FOUND;
  }
  if (text.empty()) return ENTRY_NONE;
  // hits.rows has kMaxDirEntries places and each pass adds a row at most once, so this bound keeps
  // the writes below inside the array.
  const unsigned n = count < kMaxDirEntries ? count : kMaxDirEntries;
  std::vector<Forms> forms;
  forms.reserve(n);
  for (unsigned i = 0; i < n; ++i) forms.push_back(forms_of(names[i]));
  // Rules 2 to 5, in order; the first that finds a file decides.
  for (int rule = 2; rule <= 5; ++rule) {
    for (unsigned i = 0; i < n; ++i) {
      const Forms& f = forms[i];
      bool hit = false;
      switch (rule) {
        case 2: hit = f.stored == text || f.shown == text; break;
        case 3: hit = f.dotted == text; break;
        case 4: hit = f.sjis == text; break;
        default:
          hit = same_folded(f.stored, text) || same_folded(f.shown, text) || same_folded(f.dotted, text) ||
                same_folded(f.sjis, text);
      }
      if (hit) hits.rows[hits.count++] = i;
    }
    // Going on to the next rule means the count is still 0, so hits never mixes rules. With files
    // "DEMO" and "demo", the text "demo" finds one file by rule 2, while "Demo" reaches rule 5 and
    // is ambiguous.
    if (hits.count == 1) return ENTRY_FOUND;
    if (hits.count > 1) return ENTRY_AMBIGUOUS;
  }
  // Patterns come last, so a stored name that itself contains `*` or `?` can be found by its exact
  // text first.
  if (!is_name_pattern(text)) return ENTRY_NONE;
  // Set before matching, so it is true even when the pattern finds no file.
  hits.pattern = true;
  for (unsigned i = 0; i < n; ++i)
    if (name_pattern_matches(text, forms[i].dotted)) hits.rows[hits.count++] = i;
  return hits.count ? ENTRY_FOUND : ENTRY_NONE;
}
