#include "volume/names.h"
#include "volume/volume.h"

#include <cstring>
#include <vector>

#include "host/text.h"

namespace {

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
  const void* nul = std::memchr(name9, '\0', kNameBytes);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - name9) : kNameBytes;
}

// The forms of one name that a user may type, UTF-8.
struct Forms {
  std::string stored, shown, dotted, sjis;
};

Forms forms_of(const char* name9) {
  Forms f;
  const size_t n = name_length(name9);
  pc88_to_utf8(name9, n, f.stored);
  // As `ls` shows it: trailing spaces trimmed (a name of spaces only stays whole), control
  // codes as '_'.
  std::string shown(name9, n);
  size_t end = shown.find_last_not_of(' ');
  if (end != std::string::npos) shown.resize(end + 1);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  pc88_to_utf8(shown.data(), shown.size(), f.shown);
  f.dotted = dotted_text(name9);
  // The Windows program's form, as `ls --charset sjis` shows it too: the cleaned name
  // (fix_disp_name) read as Shift-JIS.
  char clean[kNameBytes + 1];
  std::memcpy(clean, name9, n);
  clean[n] = '\0';
  fix_disp_name(clean);
  sjis_to_utf8(clean, std::strlen(clean), f.sjis);
  return f;
}

// Where the class `[...]` that opens at p[at] ends (the index of its `]`), or npos when the
// `[` opens none. A `]` first in the class (after `!` or `^`) is one of its characters.
size_t class_end(const std::string& p, size_t at) {
  size_t i = at + 1;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) ++i;
  if (i < p.size() && p[i] == ']') ++i;
  const size_t close = p.find(']', i);
  return close;
}

// Whether the character c (a code point, ASCII folded) is one of the class p[at..end].
bool in_class(const std::string& p, size_t at, size_t end, unsigned c) {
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
    if (i + 1 < end && p[i] == '-') i += 1 + char_at(p, i + 1, hi);
    if (c >= lo && c <= hi) found = true;
  }
  return found != negated;
}

bool match_from(const std::string& p, size_t pi, const std::string& t, size_t ti) {
  while (pi < p.size()) {
    if (p[pi] == '*') {
      while (pi < p.size() && p[pi] == '*') ++pi;
      if (pi == p.size()) return true;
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
      if (pn == 1 ? fold(p[pi]) != fold(t[ti]) : p.compare(pi, pn, t, ti, tn) != 0) return false;
      pi += pn;
    }
    ti += tn;
  }
  return ti == t.size();
}

}  // namespace

std::string dotted_name(const char* name9) {
  const size_t n = name_length(name9);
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
  std::string d = dotted_name(name9);
  for (char& c : d)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  std::string out;
  pc88_to_utf8(d.data(), d.size(), out);
  return out;
}

bool is_name_pattern(const std::string& text) {
  if (text.find_first_of("*?") != std::string::npos) return true;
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
  if (text.size() > 1 && text[0] == '#' && text.find_first_not_of("0123456789", 1) == std::string::npos) {
    unsigned long row = 0;
    for (size_t i = 1; i < text.size() && row <= count; ++i) row = row * 10 + static_cast<unsigned>(text[i] - '0');
    if (row >= count) return ENTRY_NONE;
    hits.rows[hits.count++] = static_cast<unsigned>(row);
    return ENTRY_FOUND;
  }
  if (text.empty()) return ENTRY_NONE;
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
    if (hits.count == 1) return ENTRY_FOUND;
    if (hits.count > 1) return ENTRY_AMBIGUOUS;
  }
  if (!is_name_pattern(text)) return ENTRY_NONE;
  hits.pattern = true;
  for (unsigned i = 0; i < n; ++i)
    if (name_pattern_matches(text, forms[i].dotted)) hits.rows[hits.count++] = i;
  return hits.count ? ENTRY_FOUND : ENTRY_NONE;
}
