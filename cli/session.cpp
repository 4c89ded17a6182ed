#include "cli/session.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include <unistd.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#endif

#include "cli/disks.h"
#include "host/host_path.h"
#include "host/text.h"

bool cli_write(std::FILE* f, const char* data, size_t n) {
#ifdef _WIN32
  // A console shows UTF-16; a pipe or a file gets the UTF-8 bytes.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    std::fflush(f);
    if (n == 0) return true;
    const int len = static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
    const int wn = MultiByteToWideChar(CP_UTF8, 0, data, len, nullptr, 0);
    std::wstring w(static_cast<size_t>(wn > 0 ? wn : 0), L'\0');
    if (wn > 0) MultiByteToWideChar(CP_UTF8, 0, data, len, &w[0], wn);
    for (size_t done = 0; done < w.size();) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(w.size() - done, 8192)), wrote = 0;
      if (!WriteConsoleW(h, w.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
      done += wrote;
    }
    return true;
  }
#endif
  return std::fwrite(data, 1, n, f) == n;
}

static MsgLang g_lang = MSG_EN;

MsgLang cli_lang() { return g_lang; }
void cli_set_lang(MsgLang lang) { g_lang = lang; }

MsgLang lang_from_environment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return std::strncmp(v, "ja", 2) == 0 ? MSG_JA : MSG_EN;
  }
  return MSG_EN;
}

std::vector<std::string> cli_lines(const Message& m) {
  std::vector<std::string> lines;
  std::string text = msg_text(m, g_lang);
  if (m.cause) {
    if (g_lang == MSG_JA && program_shows(m.id)) {
      if (program_shows(m.cause->id)) lines.push_back(msg_text(*m.cause, g_lang));
    } else {
      text += ": " + msg_text(*m.cause, g_lang);
    }
  }
  lines.push_back(text);
  for (std::string& l : lines)
    for (char& c : l)
      if (c == '\r' || c == '\n') c = ' ';
  return lines;
}

std::string cli_text(const Message& m) { return cli_lines(m).back(); }

// Where this thread's messages are kept instead of printed (a batch), or nullptr.
static thread_local std::vector<std::string>* t_error_hold = nullptr;

void cli_hold_errors(std::vector<std::string>* to) { t_error_hold = to; }

static void say(CliSink& s, const Message& m) {
  for (const std::string& text : cli_lines(m)) {
    ++s.count;
    s.last = text;
    if (t_error_hold && !s.defer) {
      t_error_hold->push_back(text);
      continue;
    }
    std::string line = "toruvo: ";
    if (!s.image.empty()) line += s.image + ": ";
    line += text + "\n";
    if (s.defer)
      *s.defer += line;
    else
      cli_write(stderr, line);
  }
  s.last_code = msg_code(m.id);
}

static void print_message(void* ctx, const Message& m) { say(*static_cast<CliSink*>(ctx), m); }

MessageSink cli_sink(CliSink& s) { return MessageSink{print_message, &s}; }

void cli_say(CliSink& s, uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  say(s, make_message(id, args, cause));
}

// Where this thread's own messages go instead of stderr (a worker of a batch), or nullptr.
static thread_local std::string* t_error_defer = nullptr;

void cli_defer_errors(std::string* to) { t_error_defer = to; }

void for_each_image(size_t count, const std::function<void(Volume&, CliSink&, size_t)>& work) {
  const unsigned threads =
      std::max(1u, std::min(kImageThreads, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  auto worker = [&] {
    auto vol = std::make_unique<Volume>();
    CliSink sink;
    vol->sink = cli_sink(sink);
    for (size_t k; (k = next.fetch_add(1)) < count;) work(*vol, sink, k);
    cli_defer_errors(nullptr);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(worker);
  worker();
  for (auto& h : helpers) h.join();
}

void cli_error(uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  std::string out;
  for (const std::string& text : cli_lines(make_message(id, args, cause))) {
    if (t_error_hold)
      t_error_hold->push_back(text);
    else
      out += "toruvo: " + text + "\n";
  }
  if (out.empty()) return;
  if (t_error_defer)
    *t_error_defer += out;
  else
    cli_write(stderr, out);
}

void cli_print(uint16_t id, std::initializer_list<MsgArg> args) {
  cli_write(stdout, msg_text(make_message(id, args), g_lang) + "\n");
}

std::string system_reason(int e) {
  char buf[512];
  host_error_text(e, buf, sizeof buf);
  return buf;
}

unsigned messages_shown(const Volume& vol) {
  return vol.sink.report == print_message ? static_cast<CliSink*>(vol.sink.ctx)->count : 0;
}

// The core fails without a message where a sector header read runs into the end of the
// file; the tool then says so itself, so that no failure goes unexplained.
void report_if_silent(Volume& vol, unsigned count_before) {
  if (messages_shown(vol) == count_before)
    report(vol, vol.image.limit != 0 ? MSG_CLI_HEADER_CUT_DISK : MSG_CLI_HEADER_CUT_IMAGE);
}

int open_volume(const char* path, Volume& vol) { return open_volume_disk(path, 1, vol); }

void report_cannot_open(Volume& vol) { report(vol, MSG_CANNOT_OPEN, {host_last_error()}); }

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


#ifdef _WIN32
static bool is_separator(char c) { return c == '/' || c == '\\'; }
static const char kSeparators[] = "/\\";
static const char kSeparator = '\\';
#else
static bool is_separator(char c) { return c == '/'; }
static const char kSeparators[] = "/";
static const char kSeparator = '/';
#endif

static bool gather(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

Output string_output(std::string& s) { return Output{gather, &s, false}; }

bool out_begin(OutFile& o, const std::string& target, bool force) {
  o.target = target;
  o.data.clear();
  o.out = string_output(o.data);
  if (!target.empty() && (host_exists(HostPath(target)) ? host_is_dir(HostPath(target)) : is_separator(target.back()))) {
    cli_error(MSG_CLI_IS_FOLDER, {target});
    return false;
  }
  if (!target.empty() && !force && host_exists(HostPath(target))) {
    cli_error(MSG_CLI_FILE_EXISTS, {target});
    return false;
  }
  return true;
}

std::string path_join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return is_separator(dir.back()) ? dir + name : dir + kSeparator + name;
}

std::string path_file_name(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a file under a fresh hidden name beside `target`; nullptr on failure.
static HostFile* create_temp(const std::string& target, std::string& temp) {
  size_t slash = target.find_last_of(kSeparators);
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  static std::atomic<unsigned> serial{0};
  static const std::string pid = std::to_string(getpid());
  for (int tries = 0; tries < 100; ++tries) {
    temp = dir + "." + base + "." + pid + "-" + std::to_string(serial++) + ".tmp";
    HostError why = HOST_OK;
    HostFile* f = host_create(HostPath(temp), HOST_CREATE_NEW, &why);
    if (f || why != HOST_ERR_EXISTS) return f;
  }
  return nullptr;
}

bool out_commit(OutFile& o, bool force) {
  if (o.target.empty()) {
    if (!cli_write(stdout, o.data) || std::fflush(stdout) != 0) {
      cli_error(MSG_CLI_STDOUT_FAILED, {std::strerror(errno)});
      return false;
    }
    return true;
  }
  std::string temp;
  HostFile* f = create_temp(o.target, temp);
  if (!f) {
    cli_error(MSG_CLI_FILE_ERROR, {o.target, host_last_error()});
    return false;
  }
  bool ok = host_write(f, o.data.data(), o.data.size());
  ok = host_close(f) && ok;
  const HostPath from(temp), to(o.target);
  if (ok) ok = force ? host_rename(from, to) : host_rename_new(from, to);
  if (!ok) {
    const int err = host_last_error();
    host_delete_file(from);
    if (host_error_exists(err))
      cli_error(MSG_CLI_FILE_EXISTS, {o.target});
    else
      cli_error(MSG_CLI_FILE_ERROR, {o.target, err});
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
