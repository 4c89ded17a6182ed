/*
 * Writes the tab-separated index kept in a folder of extracted files, reads it back, and turns a
 * file of that folder into the bytes a disk stores. For writing, index_begin comes first with the
 * heading and the disk's line, then index_add appends one line a file, whose form view_form can
 * settle by a trial run of index_disk_bytes. For reading, read_index fills a DiskIndex, index_find
 * looks up a host name in it, and index_disk_bytes rebuilds the stored bytes from the form and
 * type found there. Names travel as hexadecimal, so no byte of them can break a field or a line.
 */
#include "cli/index.h"

#include <cstdio>
#include <cstring>

#include "cli/disks.h"
#include "cli/session.h"
#include "host/host_path.h"
#include "render/tokenize.h"

namespace {

// Each of these lines begins with '#', so read_index passes over them. The columns must follow the
// order in which index_begin and index_add write.
const char kHeading[] =
    "#toruvo-index 1\n"
    "#disk\tLAYOUT\tDIALECT\tNAME_HEX\tNAME\n"
    "#file\tHOST\tNAME_HEX\tTYPE\tATTR\tLOAD\tEXEC\tFORM\n";

void put_hex(std::string& out, const uint8_t* b, size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
}

// High byte first on any host, as read_hex16 expects: 0xC100 becomes "C100".
void put_hex16(std::string& out, unsigned v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  put_hex(out, b, 2);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// n bytes from 2n hexadecimal digits; false when the text is not that.
bool read_hex(const std::string& s, uint8_t* out, size_t n) {
  // The exact length refuses an odd digit too many. A bad digit further on leaves out partly
  // filled, so callers use it only on true.
  if (s.size() != 2 * n) return false;
  for (size_t i = 0; i < n; ++i) {
    const int hi = hex_digit(s[2 * i]), lo = hex_digit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool read_hex16(const std::string& s, uint16_t& v) {
  uint8_t b[2];
  if (!read_hex(s, b, 2)) return false;
  v = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}

// Empty fields are kept, and a line without a tab gives one field, so f[0] can be read for any
// line.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> f;
  size_t at = 0;
  for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) f.push_back(line.substr(at, tab - at));
  f.push_back(line.substr(at));
  return f;
}

}  // namespace

void index_begin(std::string& out, const Volume& vol, const DiskHeader& h) {
  out += kHeading;
  out += "disk\t";
  out += vol_layout(vol).name;
  out += vol.os_type == OS_MICRO ? "\tMICRO\t" : "\tN88\t";
  put_hex(out, reinterpret_cast<const uint8_t*>(h.name), std::strlen(h.name));
  out += '\t';
  // The readable name is for people; a tab or line end in it would split the line, hence the
  // spaces.
  std::string name = disk_name_utf8(h);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  out += name + "\n";
}

void index_add(std::string& out, const std::string& host, const CatalogEntry& e, uint8_t os_type, char form) {
  out += "file\t" + host + "\t";
  uint8_t name[9];
  std::memcpy(name, e.name, 9);
  put_hex(out, name, 9);
  out += '\t';
  out += type_letter(e.type);
  out += '\t';
  put_hex(out, &e.attr, 1);
  out += '\t';
  // Micro Disk Basic: the directory's addresses (0xFFFF marks BASIC); N88: the header's.
  const bool micro_basic = os_type == OS_MICRO && e.type == TYPE_BASIC;
  put_hex16(out, micro_basic ? 0xFFFF : e.start_addr);
  out += '\t';
  put_hex16(out, micro_basic ? 0xFFFF : e.exec_addr);
  out += form == FORM_SECTORS ? "\tsectors\n" : form == FORM_VIEW ? "\tview\n" : form == FORM_VIEW_ONLY ? "\tview-only\n" : "\traw\n";
}

// FORM_VIEW only when the view, converted back, equals the stored bytes; a listing that does not
// tokenize, or tokenizes differently, is FORM_VIEW_ONLY.
char view_form(const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const std::string& view) {
  IndexFile f;
  f.type = type_letter(e.type);
  f.load = e.start_addr;
  f.form = FORM_VIEW;
  std::vector<uint8_t> made;
  std::string why;
  if (index_disk_bytes(f, os_type, std::vector<uint8_t>(view.begin(), view.end()), made, why) != 0)
    return FORM_VIEW_ONLY;
  const uint32_t n = entry_length(e, content, os_type);
  const bool same = made.size() == n && (n == 0 || std::memcmp(made.data(), content, n) == 0);
  return same ? FORM_VIEW : FORM_VIEW_ONLY;
}

// Returns 0 when read (an empty file gives an empty index), 1 when there is no index, 2 after
// showing an error.
int read_index(const std::string& dir, DiskIndex& idx) {
  const std::string path = path_join(dir, kIndexName);
  if (!host_exists(HostPath(path))) return 1;
  std::string text;
  int err = 0;
  const HostError got = host_read_whole(HostPath(path), text, &err);
  if (got != HOST_OK && got != HOST_ERR_EMPTY) {
    const Message why = host_failure(got, err);
    cli_error(MSG_CLI_ABOUT, {path}, &why);
    return 2;
  }
  idx = DiskIndex();
  unsigned number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split_tabs(line);
    bool good = false;
    if (f[0] == "disk" && f.size() >= 4) {
      idx.has_disk = true;
      idx.layout = f[1];
      idx.os_type = f[2] == "MICRO" ? OS_MICRO : OS_N88;
      uint8_t name[kDiskNameSize];
      const size_t n = f[3].size() / 2;
      // The size test must precede read_hex, which writes n bytes into name. Five digits give n =
      // 2, and read_hex then refuses them.
      good = (f[2] == "MICRO" || f[2] == "N88") && n <= kDiskNameSize && read_hex(f[3], name, n);
      if (good) idx.disk_name.assign(reinterpret_cast<const char*>(name), n);
    } else if (f[0] == "file" && f.size() == 8) {
      IndexFile r;
      r.host = f[1];
      // A host name is a file of the index's own folder, never a path out of it.
      const bool plain = !r.host.empty() && r.host != "." && r.host != ".." &&
                         r.host.find_first_of("/\\") == std::string::npos;
      good = plain && read_hex(f[2], r.name, 9) && f[3].size() == 1 && read_hex(f[4], &r.attr, 1) &&
             read_hex16(f[5], r.load) && read_hex16(f[6], r.exec) &&
             (f[7] == "raw" || f[7] == "sectors" || f[7] == "view" || f[7] == "view-only");
      r.type = f[3].empty() ? '?' : f[3][0];
      r.form = f[7] == "sectors" ? FORM_SECTORS : f[7] == "view" ? FORM_VIEW : f[7] == "view-only" ? FORM_VIEW_ONLY : FORM_RAW;
      if (good) idx.files.push_back(r);
    }
    if (!good) {
      cli_error(MSG_CLI_INDEX_BAD_LINE, {path, number});
      return 2;
    }
  }
  return 0;
}

// The first match wins; the pointer lasts until idx.files changes.
const IndexFile* index_find(const DiskIndex& idx, const std::string& host) {
  for (const IndexFile& f : idx.files)
    if (f.host == host) return &f;
  return nullptr;
}

// Returns 0 with out made, 1 with why set when tokenizing fails, 2 for a view that cannot be
// turned back.
int index_disk_bytes(const IndexFile& f, uint8_t os_type, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                     std::string& why) {
  if (f.form == FORM_VIEW_ONLY) return 2;
  out = in;
  if (f.form != FORM_VIEW) return 0;
  if (f.type == 'B') {
    std::string tokens;
    Output o = string_output(tokens);
    TokenizeError err;
    if (tokenize_program(reinterpret_cast<const char*>(in.data()), in.size(), os_type, o, err) != 0) {
      why = err.message;
      return 1;
    }
    out.assign(tokens.begin(), tokens.end());
  } else if (f.type == 'A') {
    out.push_back(0x1A);
  } else if (f.type == 'M' && os_type != OS_MICRO) {
    // The header is the load address and the address after the last byte, low bytes first,
    // wrapping at 16 bits: load 0xC000 and 0x100 bytes give 00 C0 00 C1.
    const unsigned end = (f.load + in.size()) & 0xFFFFu;
    out = {static_cast<uint8_t>(f.load & 0xFF), static_cast<uint8_t>(f.load >> 8), static_cast<uint8_t>(end & 0xFF),
           static_cast<uint8_t>(end >> 8)};
    out.insert(out.end(), in.begin(), in.end());
  }
  return 0;
}
