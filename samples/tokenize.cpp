// A small BASIC tokenizer for the sample disks. The keyword texts come from the lister's own
// tables (render/tokens.cpp), so a listing of what this writes gives the source back.
//
// How a body is crunched, outside strings and comments:
//   - the longest keyword of token_table or function_table (0xFF and the function code)
//     that starts at the position, letters compared in upper case; the operators
//     > = < + - * / ^ \ are keywords too (0xF0..0xFE);
//   - ELSE is stored as 3A 9F, the apostrophe comment as 3A 8F E9, ? as PRINT (0x91), and
//     WHILE as AF F3 (the machine keeps a '+' token after it);
//   - REM, DATA and the apostrophe take the rest of the line unchanged; a string is copied
//     unchanged up to its closing quote;
//   - numbers: after GOTO, GOSUB, THEN, ELSE, RESTORE, RUN, RESUME, RETURN, DELETE, RENUM,
//     AUTO, LLIST and EDIT (and the commas and spaces that follow them) a line number
//     0x0E nn nn; otherwise 0..9 as 0x11..0x1A, 10..255 as 0x0F nn, 256..32767 as
//     0x1C nn nn, and larger integers or numbers with a point as 0x1D and 4 MBF bytes;
//     &H and up to 4 hex digits as 0x0C nn nn;
//   - a letter that starts no keyword is a name: it is copied, and the digits and points
//     right after it belong to the name;
//   - lower-case letters are raised to upper case. Characters that the lister has no
//     rendering for outside a string ([ ] _ ` { | } ~, bytes from 0x80) are refused, and
//     so are forms this tokenizer does not write (exponents, type suffixes after a
//     number, octal, double precision).
#include "samples/tokenize.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/render.h"

namespace samples {

namespace {

constexpr uint8_t kLineBreak = 0x0A;
constexpr uint8_t kHexWord = 0x0C;
constexpr uint8_t kLineNumber = 0x0E;
constexpr uint8_t kByteInt = 0x0F;
constexpr uint8_t kDigit0 = 0x11;
constexpr uint8_t kWordInt = 0x1C;
constexpr uint8_t kSingle = 0x1D;
constexpr uint8_t kColon = 0x3A;
constexpr uint8_t kData = 0x84;
constexpr uint8_t kRem = 0x8F;
constexpr uint8_t kPrint = 0x91;
constexpr uint8_t kElse = 0x9F;
constexpr uint8_t kWhile = 0xAF;
constexpr uint8_t kApostrophe = 0xE9;
constexpr uint8_t kPlus = 0xF3;
constexpr uint8_t kFunction = 0xFF;

// Keywords after which a number is a line number.
const uint8_t kLineNumberKeywords[] = {
    0x89,  // GOTO
    0x8D,  // GOSUB
    0xDD,  // THEN
    0x8C,  // RESTORE
    0x8A,  // RUN
    0xA6,  // RESUME
    0x8E,  // RETURN
    0xA7,  // DELETE
    0xA9,  // RENUM
    0xA8,  // AUTO
    0x9C,  // LLIST
    0xA4,  // EDIT
};

bool takes_line_number(uint8_t token) {
  for (uint8_t t : kLineNumberKeywords)
    if (t == token) return true;
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
char upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = upper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Does the keyword text stand at s[i..], letters compared in upper case?
bool keyword_at(const std::string& s, size_t i, const char* text, size_t len) {
  if (s.size() - i < len) return false;
  for (size_t k = 0; k < len; ++k)
    if (upper(s[i + k]) != text[k]) return false;
  return true;
}

// The longest keyword at s[i..]: its code bytes (1, or 2 for a function) and text length.
struct Match {
  size_t len = 0;
  uint8_t code[2] = {0, 0};
  size_t code_len = 0;
};

Match longest_keyword(const std::string& s, size_t i) {
  Match m;
  for (unsigned b = 0; b < 256; ++b) {
    const Token& t = token_table[b];
    if (t.kind == TOKEN_KEYWORD && t.len > m.len && keyword_at(s, i, t.text, t.len)) {
      m.len = t.len;
      m.code[0] = static_cast<uint8_t>(b);
      m.code_len = 1;
    }
    const Token& f = function_table[b];
    if (f.kind == TOKEN_KEYWORD && f.len > m.len && keyword_at(s, i, f.text, f.len)) {
      m.len = f.len;
      m.code[0] = kFunction;
      m.code[1] = static_cast<uint8_t>(b);
      m.code_len = 2;
    }
  }
  // ELSE has no entry of its own: the machine stores it as a colon and 0x9F.
  if (m.len < 4 && keyword_at(s, i, "ELSE", 4)) {
    m.len = 4;
    m.code[0] = kColon;
    m.code[1] = kElse;
    m.code_len = 2;
  }
  return m;
}

std::string quoted(char c) {
  char buf[32];
  if (static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) < 0x7F)
    snprintf(buf, sizeof buf, "'%c'", c);
  else
    snprintf(buf, sizeof buf, "byte 0x%02X", static_cast<unsigned char>(c));
  return buf;
}

// A decimal number at s[i..] (digits, at most one point). Appends its tokens and sets
// next to the position after it. Returns 0, or 1 with err.
int number_at(const std::string& s, size_t i, bool line_number, Bytes& out, size_t& next,
              std::string& err) {
  size_t j = i;
  bool point = false;
  unsigned significant = 0;
  bool leading = true;
  while (j < s.size() && (is_digit(s[j]) || (s[j] == '.' && !point))) {
    if (s[j] == '.') {
      point = true;
    } else if (!(leading && s[j] == '0')) {
      leading = false;
      ++significant;
    }
    ++j;
  }
  const std::string text = s.substr(i, j - i);
  if (j < s.size() && (s[j] == '!' || s[j] == '#' || s[j] == '%')) {
    err = "type suffix after the number " + text + " is not supported";
    return 1;
  }
  if (j + 1 < s.size() && (upper(s[j]) == 'E' || upper(s[j]) == 'D') &&
      (is_digit(s[j + 1]) || s[j + 1] == '+' || s[j + 1] == '-')) {
    err = "exponent form after the number " + text + " is not supported";
    return 1;
  }
  if (significant > 7) {
    err = "the number " + text + " needs double precision, which is not supported";
    return 1;
  }
  next = j;
  if (line_number) {
    if (point || text.size() > 5 || std::strtoul(text.c_str(), nullptr, 10) > 65535) {
      err = "bad line number " + text;
      return 1;
    }
    out.push_back(kLineNumber);
    put16(out, static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)));
    return 0;
  }
  if (!point && text.size() <= 5) {
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    if (v <= 9) {
      out.push_back(static_cast<uint8_t>(kDigit0 + v));
      return 0;
    }
    if (v <= 255) {
      out.push_back(kByteInt);
      out.push_back(static_cast<uint8_t>(v));
      return 0;
    }
    if (v <= 32767) {
      out.push_back(kWordInt);
      put16(out, static_cast<unsigned>(v));
      return 0;
    }
  }
  uint8_t mbf[4];
  if (mbf_single(std::strtod(text.c_str(), nullptr), mbf) != 0) {
    err = "the number " + text + " is out of range";
    return 1;
  }
  out.push_back(kSingle);
  out.insert(out.end(), mbf, mbf + 4);
  return 0;
}

// &H and hex digits at s[i..]. Returns 0, or 1 with err.
int hex_at(const std::string& s, size_t i, Bytes& out, size_t& next, std::string& err) {
  size_t j = i + 2;
  unsigned v = 0;
  while (j < s.size() && hex_value(s[j]) >= 0 && j - (i + 2) < 5) {
    v = v * 16 + static_cast<unsigned>(hex_value(s[j]));
    ++j;
  }
  if (j == i + 2 || j - (i + 2) > 4) {
    err = "bad hexadecimal constant " + s.substr(i, j - i);
    return 1;
  }
  out.push_back(kHexWord);
  put16(out, v);
  next = j;
  return 0;
}

}  // namespace

int utf8_to_sjis(const std::string& utf8, std::string& sjis, std::string& err) {
  sjis.clear();
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      sjis.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // U+FF61..U+FF9F is EF BD A1..BF and EF BE 80..9F.
    if (c == 0xEF && i + 2 < utf8.size()) {
      const unsigned c1 = static_cast<unsigned char>(utf8[i + 1]);
      const unsigned c2 = static_cast<unsigned char>(utf8[i + 2]);
      unsigned code = 0;
      if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80)
        code = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
      if (code >= 0xFF61 && code <= 0xFF9F) {
        sjis.push_back(static_cast<char>(0xA1 + (code - 0xFF61)));
        i += 3;
        continue;
      }
    }
    err = "byte " + std::to_string(i) + ": only ASCII and half-width katakana are allowed";
    return 1;
  }
  return 0;
}

int mbf_single(double value, uint8_t out[4]) {
  memset(out, 0, 4);
  if (value == 0.0) return 0;
  const bool negative = value < 0;
  int e = 0;
  const double m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
  uint32_t mant = static_cast<uint32_t>(std::llround(std::ldexp(m, 24)));
  if (mant >= (1u << 24)) {  // rounded up to 1.0
    mant >>= 1;
    ++e;
  }
  const int exponent = e + 128;
  if (exponent < 1 || exponent > 255) return 1;
  out[0] = static_cast<uint8_t>(mant & 0xFF);
  out[1] = static_cast<uint8_t>((mant >> 8) & 0xFF);
  out[2] = static_cast<uint8_t>(((mant >> 16) & 0x7F) | (negative ? 0x80 : 0x00));
  out[3] = static_cast<uint8_t>(exponent);
  return 0;
}

int tokenize_body(const std::string& s, Bytes& out, std::string& err) {
  bool in_name = false;      // the last character copied was part of a variable name
  bool line_number = false;  // a number here is a line number
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const unsigned char uc = static_cast<unsigned char>(c);

    if (c == '"') {  // a string, copied up to and with its closing quote
      size_t j = s.find('"', i + 1);
      j = (j == std::string::npos) ? s.size() : j + 1;
      out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i),
                 s.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
      in_name = line_number = false;
      continue;
    }
    if (c == '\'') {  // the apostrophe comment: the rest of the line as it stands
      out.push_back(kColon);
      out.push_back(kRem);
      out.push_back(kApostrophe);
      out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i + 1), s.end());
      return 0;
    }
    if (c == '\n') {
      out.push_back(kLineBreak);
      ++i;
      in_name = line_number = false;
      continue;
    }
    if (c == ' ' || c == ',') {
      out.push_back(static_cast<uint8_t>(c));
      ++i;
      in_name = false;
      continue;
    }
    if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
      if (in_name) {  // digits and points inside a name
        out.push_back(static_cast<uint8_t>(c));
        ++i;
        continue;
      }
      if (number_at(s, i, line_number, out, i, err) != 0) return 1;
      continue;
    }
    if (c == '&' && i + 1 < s.size() && upper(s[i + 1]) == 'H') {
      if (hex_at(s, i, out, i, err) != 0) return 1;
      in_name = line_number = false;
      continue;
    }
    if (c == '&' && i + 1 < s.size() && (upper(s[i + 1]) == 'O' || is_digit(s[i + 1]))) {
      err = "octal constants are not supported";
      return 1;
    }
    if (c == '?') {
      out.push_back(kPrint);
      ++i;
      in_name = line_number = false;
      continue;
    }

    const Match m = longest_keyword(s, i);
    if (m.len != 0) {
      out.insert(out.end(), m.code, m.code + m.code_len);
      i += m.len;
      in_name = false;
      const uint8_t code = m.code[0];
      line_number = (m.code_len == 1 && takes_line_number(code)) ||
                    (code == kColon && m.code[1] == kElse);
      if (m.code_len == 1 && code == kWhile) out.push_back(kPlus);
      if (m.code_len == 1 && (code == kRem || code == kData)) {
        out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(i), s.end());
        return 0;
      }
      continue;
    }

    if (is_upper(upper(c))) {  // a letter of a name
      out.push_back(static_cast<uint8_t>(upper(c)));
      ++i;
      in_name = true;
      line_number = false;
      continue;
    }
    // What is left stands for itself only if the lister shows it as itself.
    if (uc < 0x80 && token_table[uc].kind == TOKEN_SELF) {
      out.push_back(uc);
      ++i;
      in_name = line_number = false;
      continue;
    }
    err = quoted(c) + " cannot stand outside a string or a comment";
    return 1;
  }
  return 0;
}

int tokenize_program(const std::string& utf8_source, Dialect dialect, Bytes& out,
                     std::string& err) {
  struct Line {
    unsigned number;
    std::string body;  // Shift-JIS, '\n' between continued parts
    unsigned source_line;
  };
  std::vector<Line> lines;

  unsigned source_line = 0;
  size_t pos = 0;
  while (pos < utf8_source.size()) {
    size_t eol = utf8_source.find('\n', pos);
    if (eol == std::string::npos) eol = utf8_source.size();
    std::string text = utf8_source.substr(pos, eol - pos);
    pos = eol + 1;
    ++source_line;
    if (!text.empty() && text.back() == '\r') text.pop_back();

    std::string sjis;
    if (utf8_to_sjis(text, sjis, err) != 0) {
      err = "line " + std::to_string(source_line) + ": " + err;
      return 1;
    }
    if (sjis.find_first_not_of(' ') == std::string::npos) continue;  // blank

    if (!is_digit(sjis[0])) {  // continues the program line above
      if (lines.empty()) {
        err = "line " + std::to_string(source_line) + ": a program line starts with its number";
        return 1;
      }
      lines.back().body += '\n';
      lines.back().body += sjis;
      continue;
    }
    size_t k = 0;
    unsigned long number = 0;
    while (k < sjis.size() && is_digit(sjis[k]) && number <= 65535) number = number * 10 + unsigned(sjis[k++] - '0');
    if (number > 65535 || (k < sjis.size() && sjis[k] != ' ')) {
      err = "line " + std::to_string(source_line) + ": bad line number";
      return 1;
    }
    if (!lines.empty() && number <= lines.back().number) {
      err = "line " + std::to_string(source_line) + ": line numbers must rise";
      return 1;
    }
    if (k < sjis.size()) ++k;  // the one space after the number
    lines.push_back(Line{static_cast<unsigned>(number), sjis.substr(k), source_line});
  }

  const unsigned base = dialect == Dialect::N88 ? kN88TextBase : kMicroTextBase;
  const uint16_t end_mark = dialect == Dialect::N88 ? kN88EndMark : kMicroEndMark;
  out.clear();
  for (const Line& line : lines) {
    const size_t start = out.size();
    put16(out, 0);  // link, set below
    put16(out, line.number);
    if (tokenize_body(line.body, out, err) != 0) {
      err = "line " + std::to_string(line.source_line) + ": " + err;
      return 1;
    }
    out.push_back(0x00);
    const unsigned long link = base + out.size();
    if (link > 0xFFFF || link == end_mark) {
      err = "the program is too long for the text area";
      return 1;
    }
    out[start] = static_cast<uint8_t>(link & 0xFF);
    out[start + 1] = static_cast<uint8_t>(link >> 8);
  }
  put16(out, end_mark);
  return 0;
}

}  // namespace samples
