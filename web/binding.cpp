// The web page's way into the program: the commands of the command-line tool, run on the
// files the page holds in memory (web/host_memory.cpp), their standard output and error
// kept byte for byte for the page to read. A catalogue is `ls --json`, a listing is
// `view --utf8`, a download or a ZIP is what `extract` writes.
//
// Every function that runs a command first forgets the output of the one before; the page
// then reads web_output(1) (standard output) and web_output(2) (the messages).
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "host/text.h"
#include "web/host_memory.h"

namespace {

std::string g_out[3];  // what the command wrote to standard output [1] and error [2]
std::string g_result;  // the text a function returns, kept until the next call

void start() {
  g_out[1].clear();
  g_out[2].clear();
}

// The command's status, once all it wrote to standard output has reached the buffer.
int done(int status) {
  std::fflush(stdout);
  return status;
}

// A list given as lines ("a.d88\nb.d88").
std::vector<std::string> lines(const char* text) {
  std::vector<std::string> out;
  std::string s(text);
  size_t at = 0;
  while (at <= s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    if (nl > at) out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

}  // namespace

extern "C" {

// Where the C library's writes to a file descriptor go (web/output.js): standard output
// and error are kept for the page.
EMSCRIPTEN_KEEPALIVE void web_keep_output(int fd, const char* data, size_t n) {
  if (fd == 1 || fd == 2) g_out[fd].append(data, n);
}

// --- Files ---

EMSCRIPTEN_KEEPALIVE void web_put_file(const char* path, const uint8_t* data, size_t n) {
  memory_put_file(path, data, n);
}

EMSCRIPTEN_KEEPALIVE void web_remove(const char* path) { memory_remove(path); }

// The files inside a folder, one path a line.
EMSCRIPTEN_KEEPALIVE const char* web_files(const char* dir) {
  g_result.clear();
  for (const std::string& p : memory_files_under(dir)) g_result += p + "\n";
  return g_result.c_str();
}

// The bytes of a file (*n of them), or nullptr.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_file(const char* path, size_t* n) {
  const std::string* f = memory_file(path);
  *n = f ? f->size() : 0;
  return f ? reinterpret_cast<const uint8_t*>(f->data()) : nullptr;
}

// What the last command wrote to standard output (fd 1) or error (fd 2).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_output(int fd, size_t* n) {
  const std::string& s = g_out[fd == 1 ? 1 : 2];
  *n = s.size();
  return reinterpret_cast<const uint8_t*>(s.data());
}

// The character the machine shows for byte b, as UTF-8 (the control codes as themselves).
EMSCRIPTEN_KEEPALIVE const char* web_char(int b) {
  const char c = static_cast<char>(b);
  g_result.clear();
  pc88_to_utf8(&c, 1, g_result);
  return g_result.c_str();
}

// The language of the messages: Japanese when ja is set, English otherwise (the page
// follows the browser's language).
EMSCRIPTEN_KEEPALIVE void web_set_lang(int ja) { cli_set_lang(ja ? MSG_JA : MSG_EN); }

// --- The commands; each returns its exit status ---

EMSCRIPTEN_KEEPALIVE int web_ls(const char* images) {
  start();
  LsArgs a;
  a.images = lines(images);
  a.json = true;
  return done(cmd_ls(a));
}

EMSCRIPTEN_KEEPALIVE int web_check(const char* images) {
  start();
  CheckArgs a;
  a.images = lines(images);
  a.json = true;
  return done(cmd_check(a));
}

// view IMAGE ENTRY --disk N [--utf8] to standard output.
EMSCRIPTEN_KEEPALIVE int web_view(const char* image, unsigned disk, const char* entry, int utf8) {
  start();
  ViewArgs a;
  a.image = image;
  a.entry = entry;
  a.disk = disk;
  a.utf8 = utf8 != 0;
  return done(cmd_view(a));
}

// extract IMAGES -d DIR [-e ENTRY] [--disk N] [--raw], into a folder emptied first; ENTRY
// empty: every file.
EMSCRIPTEN_KEEPALIVE int web_extract(const char* images, const char* dir, const char* entry, unsigned disk, int raw) {
  start();
  memory_remove(dir);
  ExtractArgs a;
  a.images = lines(images);
  if (*entry) a.entries.push_back(entry);
  a.dir = dir;
  a.disk = disk;
  a.raw = raw != 0;
  return done(cmd_extract(a));
}

}  // extern "C"
