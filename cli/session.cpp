#include "cli/session.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/disks.h"
#include "host/text.h"

static void print_message(void* ctx, const char* sjis) {
  auto* s = static_cast<CliSink*>(ctx);
  ++s->count;
  s->last.clear();
  sjis_to_utf8(sjis, std::strlen(sjis), s->last);
  for (char& c : s->last)
    if (c == '\r' || c == '\n') c = ' ';
  if (s->defer)
    *s->defer += "toruvo: " + s->last + "\n";
  else
    std::fprintf(stderr, "toruvo: %s\n", s->last.c_str());
}

MessageSink cli_sink(CliSink& s) { return MessageSink{print_message, &s}; }

// Where this thread's own messages go instead of stderr (a worker of a batch), or nullptr.
static thread_local std::string* t_error_defer = nullptr;

void cli_defer_errors(std::string* to) { t_error_defer = to; }

void cli_error(const std::string& utf8_text) {
  if (t_error_defer)
    *t_error_defer += "toruvo: " + utf8_text + "\n";
  else
    std::fprintf(stderr, "toruvo: %s\n", utf8_text.c_str());
}

unsigned messages_shown(const Volume& vol) {
  return vol.sink.report == print_message ? static_cast<CliSink*>(vol.sink.ctx)->count : 0;
}

// The core fails without a message where a sector header read runs into the end of the
// file; the tool then says so itself, so that no failure goes unexplained.
void report_if_silent(Volume& vol, unsigned count_before) {
  if (messages_shown(vol) == count_before)
    report(vol, vol.image.limit != 0 ? "Sector header cut short by the end of the disk"
                                     : "Sector header cut short by the end of the image");
}

int open_volume(const char* path, Volume& vol) { return open_volume_disk(path, 1, vol); }

void close_volume(Volume& vol) {
  if (vol.image.file) host_close(vol.image.file);
  vol.image.file = nullptr;
}

std::string utf8_name(const char* name, Charset cs) {
  std::string s;
  to_utf8(cs, name, std::strlen(name), s);
  return s;
}

std::string display_name(const CatalogEntry& e, Charset cs) {
  if (cs == Charset::ShiftJis) return utf8_name(e.clean_name, cs);
  char s[sizeof e.name];
  std::memcpy(s, e.name, sizeof s);
  s[sizeof s - 1] = '\0';
  size_t n = std::strlen(s);
  size_t end = n;
  while (end > 0 && s[end - 1] == ' ') --end;
  if (end > 0) n = end;  // a name of spaces only stays whole
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) s[i] = '_';
  }
  std::string out;
  pc88_to_utf8(s, n, out);
  return out;
}

Charset charset_named(const std::string& name) { return name == "sjis" ? Charset::ShiftJis : Charset::Pc88; }

std::string for_terminal(const std::string& view, Charset cs) {
  std::string lf;
  lf.reserve(view.size());
  for (size_t i = 0; i < view.size(); ++i)
    if (!(view[i] == '\r' && i + 1 < view.size() && view[i + 1] == '\n')) lf += view[i];
  std::string utf8;
  utf8.reserve(lf.size() + lf.size() / 2);
  to_utf8(cs, lf.data(), lf.size(), utf8);
  return utf8;
}

const CatalogEntry* find_entry(const Volume& vol, const std::string& which) {
  if (which.size() > 1 && which[0] == '#' && which.find_first_not_of("0123456789", 1) == std::string::npos) {
    errno = 0;
    unsigned long row = std::strtoul(which.c_str() + 1, nullptr, 10);
    if (errno == 0 && row < vol.catalog_count) return vol.catalog[row];
    return nullptr;
  }
  for (unsigned i = 0; i < vol.catalog_count; ++i) {
    const CatalogEntry& e = *vol.catalog[i];
    if (display_name(e, Charset::Pc88) == which || display_name(e, Charset::ShiftJis) == which)
      return vol.catalog[i];
  }
  return nullptr;
}

static const char kExists[] = ": file exists (use --force to replace it)";

static bool gather(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

Output string_output(std::string& s) { return Output{gather, &s, false}; }

bool out_begin(OutFile& o, const std::string& target, bool force) {
  o.target = target;
  o.data.clear();
  o.out = string_output(o.data);
  struct stat st;
  if (!target.empty() && (stat(target.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) : target.back() == '/')) {
    cli_error(target + ": is a folder, not a file");
    return false;
  }
  if (!target.empty() && !force && host_exists(target.c_str())) {
    cli_error(target + kExists);
    return false;
  }
  return true;
}

// Creates a file under a fresh hidden name beside `target`; nullptr on failure.
static HostFile* create_temp(const std::string& target, std::string& temp) {
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::atomic<unsigned> serial{0};
  static const std::string pid = std::to_string(getpid());
  for (int tries = 0; tries < 100; ++tries) {
    temp = dir + "." + base + "." + pid + "-" + std::to_string(serial++) + ".tmp";
    HostError why = HOST_OK;
    HostFile* f = host_create(temp.c_str(), HOST_CREATE_NEW, &why);
    if (f || why != HOST_ERR_EXISTS) return f;
  }
  return nullptr;
}

bool out_commit(OutFile& o, bool force) {
  if (o.target.empty()) {
    if (std::fwrite(o.data.data(), 1, o.data.size(), stdout) != o.data.size() || std::fflush(stdout) != 0) {
      cli_error(std::string("standard output: ") + std::strerror(errno));
      return false;
    }
    return true;
  }
  std::string temp;
  HostFile* f = create_temp(o.target, temp);
  if (!f) {
    cli_error(o.target + ": " + std::strerror(host_last_error()));
    return false;
  }
  bool ok = host_write(f, o.data.data(), o.data.size());
  ok = host_close(f) && ok;
  if (ok)
    ok = force ? host_rename(temp.c_str(), o.target.c_str()) : host_rename_new(temp.c_str(), o.target.c_str());
  if (!ok) {
    const int err = host_last_error();
    host_delete_file(temp.c_str());
    cli_error(o.target + (err == EEXIST ? kExists : ": " + std::string(std::strerror(err))));
  }
  return ok;
}

int read_entry(Volume& vol, const CatalogEntry& e, std::string& buf) {
  buf.assign(e.size_bytes, '\0');
  const unsigned before = messages_shown(vol);
  int r = read_chain(vol, e.first_cluster, reinterpret_cast<uint8_t*>(&buf[0]), e.size_bytes);
  if (r != 0) report_if_silent(vol, before);
  return r;
}
