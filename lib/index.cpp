#include "lib/index.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "lib/disks.h"
#include "lib/say.h"
#include "lib/text.h"
#include "host/host_path.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "volume/names.h"
#include "volume/write.h"

namespace {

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
  out += form == FORM_SECTORS     ? "\tsectors\n"
         : form == FORM_VIEW      ? "\tview\n"
         : form == FORM_VIEW_ONLY ? "\tview-only\n"
         : form == FORM_UTF8      ? "\tutf8\n"
         : form == FORM_UTF8_SJIS ? "\tutf8-sjis\n"
                                  : "\traw\n";
}

char view_form(const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const char* view, size_t view_size,
               uint32_t& length) {
  auto walked = [&] {
    if (length == kLengthUnwalked) length = entry_length(e, content, os_type);
    return length;
  };
  // What index_make_bytes would make of the view, checked against the disk's bytes without
  // making it. A listing is tokenized against them as it goes, stopping at the first line
  // that differs; the program's length is walked only when all of its lines agree. An
  // ASCII file is its view and the end mark.
  if (e.type == TYPE_BASIC) {
    size_t made = 0;
    return tokenize_gives(view, view_size, os_type, content, e.size_bytes, made) && made == walked() ? FORM_VIEW
                                                                                                     : FORM_VIEW_ONLY;
  }
  if (e.type == TYPE_ASCII)
    return walked() == view_size + 1 && content[view_size] == 0x1A &&
                   (view_size == 0 || std::memcmp(view, content, view_size) == 0)
               ? FORM_VIEW
               : FORM_VIEW_ONLY;
  // Machine language: its view is the body, which an N88 file carries after the address
  // header LOAD and the end give; any other file is its view. Neither is ever empty, and
  // machine language ends within the address space.
  if (view_size == 0) return FORM_VIEW_ONLY;
  const bool machine = e.type == TYPE_MACHINE;
  if (machine && size_t(e.start_addr) + view_size > 0x10000) return FORM_VIEW_ONLY;
  uint8_t head[kMachineHeaderSize];
  size_t head_n = 0;
  if (machine && os_type != OS_MICRO) {
    const unsigned end = (e.start_addr + view_size) & 0xFFFFu;
    head[0] = static_cast<uint8_t>(e.start_addr & 0xFF);
    head[1] = static_cast<uint8_t>(e.start_addr >> 8);
    head[2] = static_cast<uint8_t>(end & 0xFF);
    head[3] = static_cast<uint8_t>(end >> 8);
    head_n = kMachineHeaderSize;
  }
  return walked() == head_n + view_size && std::memcmp(head, content, head_n) == 0 &&
                 std::memcmp(view, content + head_n, view_size) == 0
             ? FORM_VIEW
             : FORM_VIEW_ONLY;
}

int utf8_view_back(char form, const std::string& text, std::string& view, TextFault& fault) {
  std::string bytes;
  if (from_utf8(form == FORM_UTF8_SJIS ? Charset::ShiftJis : Charset::Pc88, text.data(), text.size(), bytes, fault) != 0)
    return 1;
  view.clear();
  view.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) view += '\r';
    view += bytes[i];
  }
  return 0;
}

char utf8_form(char form, const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const std::string& text,
               uint32_t& length) {
  std::string view;
  TextFault fault;
  if (utf8_view_back(form, text, view, fault) != 0) return FORM_VIEW_ONLY;
  return view_form(e, os_type, content, view.data(), view.size(), length) == FORM_VIEW ? form : FORM_VIEW_ONLY;
}

namespace {

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A host name as a message shows it: a NUL in it as '_' (the message cleans the others).
std::string shown_host(std::string s) {
  for (char& c : s)
    if (c == '\0') c = '_';
  return s;
}

// True when a host name of the index is a plain file of its own folder.
bool plain_host_name(const std::string& h) {
  if (h.empty() || h == "." || h == ".." || h == kIndexName) return false;
  for (char c : h) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

// The 9 name bytes are the name put makes of their NAME.EXT form, but for the machine's
// 8-bit characters (katakana and graphics), which disks hold in names and the index
// carries in hexadecimal for that reason. false, with why.
bool sound_name(const uint8_t name[9], Message& why) {
  uint8_t seven[9];
  for (unsigned i = 0; i < 9; ++i) seven[i] = name[i] >= 0x80 ? 'A' : name[i];
  name = seven;
  if (std::memchr(name, 0, 9) != nullptr) {  // which would end the name
    why = make_message(MSG_NAME_BAD_BYTE, {0u});
    return false;
  }
  const std::string text = dotted_name(reinterpret_cast<const char*>(name));
  uint8_t made[9];
  if (disk_file_name(text.c_str(), made, &why) != 0) return false;
  if (std::memcmp(made, name, 9) != 0) {  // a space inside a part
    why = make_message(MSG_NAME_BAD_BYTE, {0x20u});
    return false;
  }
  return true;
}

// The type a directory entry of these fields has in the dialect (as the catalogue reads it:
// an N88 attribute's kind bits, its flags beside them).
char type_of_fields(uint8_t os_type, uint8_t attr, uint16_t load) {
  if (os_type == OS_MICRO) return load == MICRO_BASIC_LOAD ? 'B' : 'M';
  const uint8_t kind = attr_kind(attr);
  return kind == ATTR_ASCII ? 'A' : kind == ATTR_BASIC ? 'B' : kind == ATTR_MACHINE ? 'M' : '?';
}

// The faults of one index, shown as they are found, each naming its line.
struct Faults {
  const std::string& path;
  unsigned count = 0;
  void line(unsigned number, const Message& cause) {
    ++count;
    tool_say(MSG_CLI_INDEX_LINE, {path, number}, &cause);
  }
  void not_record(unsigned number) {
    ++count;
    tool_say(MSG_CLI_INDEX_BAD_LINE, {path, number});
  }
};

}  // namespace

int read_index(const std::string& dir, DiskIndex& idx) {
  idx = DiskIndex();
  idx.dir = dir;
  idx.path = path_join(dir, kIndexName);
  const std::string& path = idx.path;
  HostFolderResult fr = HOST_FOLDER_OK;
  int err = 0;
  HostFolder* folder = host_folder_open_read(HostPath(dir), &fr, &err);
  if (!folder) {
    if (fr == HOST_FOLDER_FAILED && host_error_missing(err)) return 1;
    if (fr == HOST_FOLDER_NOT_FOLDER)
      tool_say(MSG_CLI_NOT_A_FOLDER, {dir});
    else
      tool_say(MSG_CLI_FILE_ERROR, {dir, err});
    return 2;
  }
  idx.folder.reset(folder, host_folder_close);
  std::string text;
  switch (host_folder_read(folder, HostPath(kIndexName), text, &err)) {
    case HOST_FOLDER_OK: break;
    case HOST_FOLDER_LINK: tool_say(MSG_CLI_INDEX_SYMLINK, {path}); return 2;
    case HOST_FOLDER_IS_FOLDER: tool_say(MSG_CLI_IS_FOLDER, {path}); return 2;
    case HOST_FOLDER_NOT_FILE: tool_say(MSG_CLI_INDEX_NOT_FILE, {path}); return 2;
    case HOST_FOLDER_TOO_LARGE: {
      const Message why = make_message(MSG_REASON_TOO_LARGE, {kHostInputLimitMiB});
      tool_say(MSG_CLI_ABOUT, {path}, &why);
      return 2;
    }
    default:
      if (host_error_missing(err)) return 1;
      tool_say(MSG_CLI_FILE_ERROR, {path, err});
      return 2;
  }
  Faults faults{path};
  unsigned disk_line = 0;
  std::vector<size_t> before_disk;  // files listed before the disk record, checked after it
  auto agrees = [&](const IndexFile& r) {
    if (type_of_fields(idx.os_type, r.attr, r.load) == r.type) return;
    const char attr[3] = {"0123456789ABCDEF"[r.attr >> 4], "0123456789ABCDEF"[r.attr & 15], '\0'};
    faults.line(r.line, make_message(MSG_INDEX_TYPE_ATTR, {std::string(1, r.type), attr, dialect_name(idx.os_type)}));
  };
  unsigned number = 0;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\r') != std::string::npos) {
      faults.line(number, make_message(MSG_INDEX_CR_ALONE));
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split_tabs(line);
    if (f[0] == "disk" && (f.size() == 4 || f.size() == 5) && (f[2] == "MICRO" || f[2] == "N88") &&
        f[3].size() % 2 == 0) {
      uint8_t name[64];
      const size_t n = f[3].size() / 2;
      if (n > sizeof name || !read_hex(f[3], name, n)) {
        faults.not_record(number);
        continue;
      }
      if (disk_line != 0) {
        faults.line(number, make_message(MSG_INDEX_DISK_TWICE, {disk_line}));
        continue;
      }
      disk_line = number;
      idx.has_disk = true;
      idx.layout = upper_ascii(f[1]);
      idx.os_type = f[2] == "MICRO" ? OS_MICRO : OS_N88;
      const DiskLayout* lay = find_layout(idx.layout.c_str());
      if (!lay || (idx.os_type == OS_MICRO && lay != &kLayouts[LAYOUT_2D]))
        faults.line(number, make_message(MSG_INDEX_LAYOUT, {f[1], f[2]}));
      if (n > kDiskNameSize - 1 || std::memchr(name, 0, n) != nullptr)
        faults.line(number, make_message(MSG_INDEX_DISK_NAME));
      else
        idx.disk_name.assign(reinterpret_cast<const char*>(name), n);
      for (size_t k : before_disk) agrees(idx.files[k]);
      before_disk.clear();
      continue;
    }
    IndexFile r;
    if (!(f[0] == "file" && f.size() == 8 && read_hex(f[2], r.name, 9) && f[3].size() == 1 &&
          read_hex(f[4], &r.attr, 1) && read_hex16(f[5], r.load) && read_hex16(f[6], r.exec) &&
          (f[7] == "raw" || f[7] == "sectors" || f[7] == "view" || f[7] == "view-only" || f[7] == "utf8" ||
           f[7] == "utf8-sjis"))) {
      faults.not_record(number);
      continue;
    }
    r.host = f[1];
    r.type = f[3][0];
    r.form = f[7] == "sectors"     ? FORM_SECTORS
             : f[7] == "view"      ? FORM_VIEW
             : f[7] == "view-only" ? FORM_VIEW_ONLY
             : f[7] == "utf8"      ? FORM_UTF8
             : f[7] == "utf8-sjis" ? FORM_UTF8_SJIS
                                   : FORM_RAW;
    r.line = number;
    // A host name is a file of the index's own folder, never a path out of it.
    if (!plain_host_name(r.host)) {
      faults.line(number, make_message(MSG_INDEX_HOST_NAME, {shown_host(r.host)}));
      continue;
    }
    Message why;
    if (!sound_name(r.name, why)) {
      const std::string cause = msg_text(why, say_lang());
      char name[10];
      std::memcpy(name, r.name, 9);
      name[9] = '\0';
      faults.line(number, make_message(MSG_INDEX_NAME, {dotted_text(name), cause}));
      continue;
    }
    const auto seen = idx.by_host.find(r.host);
    if (seen != idx.by_host.end()) {
      faults.line(number, make_message(MSG_INDEX_HOST_TWICE, {r.host, idx.files[seen->second].line}));
      continue;
    }
    idx.by_host.emplace(r.host, idx.files.size());
    idx.files.push_back(r);
    if (disk_line != 0)
      agrees(idx.files.back());
    else
      before_disk.push_back(idx.files.size() - 1);
  }
  if (disk_line == 0 && faults.count == 0) {
    tool_say(MSG_CLI_INDEX_NO_DISK, {path});
    faults.count = 1;
  }
  return faults.count != 0 ? 2 : 0;
}

const IndexFile* index_find(const DiskIndex& idx, const std::string& host) {
  const auto i = idx.by_host.find(host);
  return i == idx.by_host.end() ? nullptr : &idx.files[i->second];
}

void index_refuse(const DiskIndex& idx, const IndexFile& f, const Message& cause) {
  tool_say(MSG_CLI_INDEX_LINE, {idx.path, f.line}, &cause);
}

namespace {

// Reads the file `host` of the index's folder, never through a symbolic link. true, or
// false with the fault (naming `path`) given to `fault`.
bool read_in_folder(const DiskIndex& idx, const std::string& host, const std::string& path, std::string& out,
                    const std::function<void(const Message&)>& fault) {
  int err = 0;
  switch (host_folder_read(idx.folder.get(), HostPath(host), out, &err)) {
    case HOST_FOLDER_OK: return true;
    case HOST_FOLDER_LINK: fault(make_message(MSG_CLI_INDEX_SYMLINK, {path})); break;
    case HOST_FOLDER_IS_FOLDER: fault(make_message(MSG_CLI_IS_FOLDER, {path})); break;
    case HOST_FOLDER_NOT_FILE: fault(make_message(MSG_CLI_INDEX_NOT_FILE, {path})); break;
    case HOST_FOLDER_TOO_LARGE: {
      const std::string why = msg_text(make_message(MSG_REASON_TOO_LARGE, {kHostInputLimitMiB}), say_lang());
      fault(make_message(MSG_CLI_PATH_REASON, {path, why}));
      break;
    }
    default: fault(make_message(MSG_CLI_FILE_ERROR, {path, err})); break;
  }
  return false;
}

}  // namespace

bool index_read_file(const DiskIndex& idx, const IndexFile& f, std::string& out) {
  return read_in_folder(idx, f.host, path_join(idx.dir, f.host), out, [&](const Message& why) { index_refuse(idx, f, why); });
}

bool index_names_link(const DiskIndex& idx, const std::string& path) {
  HostFileId here, reached;
  const bool named = host_folder_file_id(idx.folder.get(), HostPath(path_file_name(path)), &here);
  const bool reaches = host_file_id(HostPath(path), &reached);
  // Windows gives no id for a name that is a link (a reparse point); POSIX gives the link's
  // own, which is not the file it leads to, or no file when it leads nowhere.
  if (!named) return reaches;
  return !reaches || !(here == reached);
}

bool index_read_unlisted(const DiskIndex& idx, const std::string& path, std::string& out) {
  return read_in_folder(idx, path_file_name(path), path, out, [](const Message& why) { tool_say(why); });
}

int index_make_bytes(const IndexFile& f, const std::string& path, uint8_t os_type, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out, const std::function<void(const Message&)>& fault) {
  if (f.form == FORM_VIEW_ONLY) return 2;
  auto refuse = [&](uint16_t id, std::initializer_list<MsgArg> args) {
    fault(make_message(id, args));
    return 1;
  };
  if (f.form == FORM_UTF8 || f.form == FORM_UTF8_SJIS) {
    // The text extract --utf8 wrote: the machine's bytes again, then as its view.
    std::string view;
    TextFault bad;
    if (utf8_view_back(f.form, std::string(in.begin(), in.end()), view, bad) != 0)
      return refuse(MSG_CLI_UTF8_NOT_MACHINE, {path, bad.line, bad.column});
    IndexFile v = f;
    v.form = FORM_VIEW;
    return index_make_bytes(v, path, os_type, std::vector<uint8_t>(view.begin(), view.end()), out, fault);
  }
  out = in;
  const bool micro = os_type == OS_MICRO;
  if (f.form == FORM_VIEW) {
    if (f.type == 'B') {
      std::string tokens;
      Output o = string_output(tokens);
      TokenizeError err;
      if (tokenize_program(reinterpret_cast<const char*>(in.data()), in.size(), os_type, o, err) != 0)
        return refuse(MSG_CLI_TOKENIZE_FAILED, {path, err.message});
      out.assign(tokens.begin(), tokens.end());
    } else if (f.type == 'A') {
      out.push_back(0x1A);
    } else if (f.type == 'M') {
      if (in.empty()) return refuse(MSG_CLI_FILE_EMPTY, {path});
      if (size_t(f.load) + in.size() > 0x10000) return refuse(MSG_CLI_PAST_FFFF, {path, in.size()});
      if (!micro) {
        const unsigned end = (f.load + in.size()) & 0xFFFFu;
        out = {static_cast<uint8_t>(f.load & 0xFF), static_cast<uint8_t>(f.load >> 8), static_cast<uint8_t>(end & 0xFF),
               static_cast<uint8_t>(end >> 8)};
        out.insert(out.end(), in.begin(), in.end());
      }
    }
  } else if (f.type == 'B') {
    // A program as the machine saves it is a run of lines, each ending in 0x00.
    if (!in.empty() && in[0] >= '0' && in[0] <= '9' && std::memchr(in.data(), 0, in.size()) == nullptr)
      return refuse(MSG_CLI_BASIC_TEXT, {path});
  } else if (f.type == 'M' && !micro) {
    // The address header the file carries: it names the bytes that follow (all of them in
    // the raw form, at most all in the sectors form), within the address space, at LOAD.
    uint16_t load = 0;
    unsigned named = 0;
    const int r = read_machine_header(in.data(), in.size(), load, named);
    if (r == 1) return refuse(MSG_CLI_NO_ADDR_HEADER, {path});
    const size_t body = in.size() - kMachineHeaderSize;
    if (r == 2 && (f.form == FORM_RAW || named > body)) return refuse(MSG_CLI_ADDR_HEADER_SIZE, {path, named, body});
    if (size_t(load) + named > 0x10000) return refuse(MSG_CLI_PAST_FFFF, {path, named});
    if (load != f.load) {
      char given[5];
      std::snprintf(given, sizeof given, "%04X", f.load);
      return refuse(MSG_INDEX_LOAD_HEADER, {given, load});
    }
  } else if (f.type == 'M' && f.form == FORM_RAW && size_t(f.load) + in.size() > 0x10000) {
    return refuse(MSG_CLI_PAST_FFFF, {path, in.size()});
  }
  if (out.empty()) return refuse(MSG_CLI_FILE_EMPTY, {path});
  return 0;
}

int index_disk_bytes(const DiskIndex& idx, const IndexFile& f, uint8_t os_type, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out) {
  const std::string path = path_join(idx.dir, f.host);
  const int r = index_make_bytes(f, path, os_type, in, out, [&](const Message& m) { index_refuse(idx, f, m); });
  if (r == 2) index_refuse(idx, f, make_message(MSG_CLI_VIEW_ONLY, {path}));
  return r == 0 ? 0 : 1;
}
