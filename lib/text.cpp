/*
 * Turns disk names, numbers and paths into text for the front ends, and reads whole inputs for
 * them. The JSON functions append to the caller's string, so a document is built by calling them
 * in order. read_input and output_is_input tell their own messages through tool_say and return
 * only a bool, so a caller need not report again.
 */
#include "lib/text.h"

#include <cstring>

#include "host/host_path.h"
#include "lib/say.h"

Charset charset_named(const std::string& name) { return name == "sjis" ? Charset::ShiftJis : Charset::Pc88; }

std::string disk_name_utf8(const DiskHeader& h) {
  std::string s;
  sjis_to_utf8(h.name, std::strlen(h.name), s);
  return s;
}

std::string disk_name_text(const DiskHeader& h) {
  std::string bytes(h.name, std::strlen(h.name));
  // Masking before decoding cannot split a character: a Shift-JIS second byte is 0x40 or above and
  // never 0x7F.
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  std::string s;
  sjis_to_utf8(bytes.data(), bytes.size(), s);
  return s;
}

const char* media_name(uint8_t media) {
  // Any other media byte, not just 0x00, gives 2D.
  return media == 0x10 ? "2DD" : media == 0x20 ? "2HD" : "2D";
}

void json_string(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    // A run of printable ASCII that needs no escape goes in whole.
    const size_t from = i;
    while (i < n && p[i] >= 0x20 && p[i] < 0x80 && p[i] != '"' && p[i] != '\\') ++i;
    if (i > from) out.append(s, from, i - from);
    if (i == n) break;
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      out += "\\u00";
      // The high four bits, then the low four: 0x1F gives 1 and f.
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      uint32_t cp = 0;
      const size_t len = utf8_decode(s.data(), n, i, cp);
      if (len != 0) {
        out.append(s, i, len);
        i += len;
      } else {
        // No valid sequence starts here: one U+FFFD stands for this byte alone, and decoding is
        // tried again at the next one.
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
  }
  out += '"';
}

void json_field(std::string& out, const char* key, unsigned v) {
  out += key;
  char buf[12];
  char* p = buf + sizeof buf;
  // Digits come out last first, so they fill buf from its end: 305 stores 5, then 0, then 3.
  // Testing v after the step makes 0 come out as one digit.
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

#ifdef _WIN32
static const char kSeparators[] = "/\\";
static const char kSeparator = '\\';
#else
static const char kSeparators[] = "/";
static const char kSeparator = '/';
#endif

// strchr also finds the string's closing NUL, so without the first test a NUL would count as a
// separator.
bool path_separator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }

std::string path_join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return path_separator(dir.back()) ? dir + name : dir + kSeparator + name;
}

// A path that ends in a separator gives an empty name.
std::string path_file_name(const std::string& path) {
  size_t start = path.size();
  while (start > 0 && path[start - 1] != '/' && (kSeparator != '\\' || path[start - 1] != '\\')) --start;
  return path.substr(start);
}

static bool gather(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

// The Output holds only the address of s, so s must outlive it.
Output string_output(std::string& s) { return Output{gather, &s, false}; }

Message host_failure(HostError r, int sys_error) {
  switch (r) {
    case HOST_ERR_NOT_FILE: return make_message(MSG_REASON_NOT_REGULAR);
    case HOST_ERR_TOO_LARGE: return make_message(MSG_REASON_TOO_LARGE, {kHostInputLimitMiB});
    case HOST_ERR_EMPTY: return make_message(MSG_REASON_EMPTY);
    case HOST_ERR_BUSY: return make_message(MSG_REASON_BUSY);
    case HOST_ERR_READ_BACK: return make_message(MSG_REASON_READ_BACK);
    case HOST_ERR_NO_MEMORY: return make_message(MSG_REASON_NO_MEMORY);
    case HOST_ERR_INTERRUPTED: return make_message(MSG_REASON_INTERRUPTED);
    default: return make_message(MSG_REASON_SYSTEM, {sys_error});
  }
}

bool read_input(const std::string& arg, std::string& out) {
  // Tested before the read, so that a closed standard input gets its own message rather than a
  // read error.
  if (arg == "-" && host_stdin_closed()) {
    tool_say(MSG_CLI_STDIN_CLOSED);
    return false;
  }
  int err = 0;
  const HostError r = arg == "-" ? host_read_whole(nullptr, out, &err) : host_read_whole(HostPath(arg), out, &err);
  if (r == HOST_OK) return true;
  const std::string what = arg == "-" ? msg_text(make_message(MSG_WORD_STDIN), say_lang()) : arg;
  if (r == HOST_ERR_NOT_FILE) {
    tool_say(MSG_CLI_IS_FOLDER, {what});
  } else {
    const Message why = host_failure(r, err);
    tool_say(MSG_CLI_ABOUT, {what}, &why);
  }
  return false;
}

// Compares the identity of the files, not the spelling of the paths. If either id cannot be had,
// the answer is false and nothing is told.
bool output_is_input(const std::string& output, const std::string& input) {
  if (output.empty() || output == "-" || input.empty() || input == "-") return false;
  HostFileId out_id, in_id;
  if (!host_file_id(HostPath(output), &out_id) || !host_file_id(HostPath(input), &in_id) || !(out_id == in_id))
    return false;
  tool_say(MSG_CLI_OUTPUT_IS_INPUT, {output, input});
  return true;
}
