// Win32 host layer: the wide (W) API throughout, so a path holding characters outside the
// system code page still opens.
//
// A file opened for reading keeps a 32 KB read window (host/read_window.h), refilled with
// one positioned ReadFile. A D88 track of 16 records is 4,352 bytes, so one window holds
// several tracks.
//
// Sharing and creation modes:
//   open to read        GENERIC_READ,  FILE_SHARE_READ, OPEN_EXISTING
//   create, replacing   GENERIC_WRITE, no sharing,      CREATE_ALWAYS
//   create, only new    GENERIC_WRITE, no sharing,      CREATE_NEW (ERROR_FILE_EXISTS = 80)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_path.h"
#include "host/read_window.h"

namespace {

constexpr size_t kWindow = 32 * 1024;

// Per thread: the tool opens images on several threads at once.
thread_local DWORD g_last_error = 0;

void keep_error() { g_last_error = GetLastError(); }

}  // namespace

struct HostFile {
  HANDLE h;
  bool writable;
  ReadWindow rw;  // size at open: the image is shared for reading only
  uint8_t window[kWindow];
};

static HostFile* wrap(HANDLE h, bool writable) {
  auto* f = static_cast<HostFile*>(std::malloc(sizeof(HostFile)));
  if (!f) {
    CloseHandle(h);
    g_last_error = ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(g_last_error);
    return nullptr;
  }
  f->h = h;
  f->writable = writable;
  f->rw.reset(0);
  if (!writable) {
    LARGE_INTEGER sz;
    if (GetFileSizeEx(h, &sz)) f->rw.size = static_cast<uint64_t>(sz.QuadPart);
  }
  return f;
}

HostFile* host_open_read(const HostChar* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    keep_error();
    return nullptr;
  }
  return wrap(h, false);
}

HostFile* host_create(const HostChar* path, HostCreateMode mode, HostError* err) {
  DWORD disposition = mode == HOST_CREATE_NEW ? CREATE_NEW : CREATE_ALWAYS;
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    keep_error();
    if (err) {
      bool taken = g_last_error == ERROR_FILE_EXISTS || g_last_error == ERROR_ALREADY_EXISTS;
      *err = (taken && mode == HOST_CREATE_NEW) ? HOST_ERR_EXISTS : HOST_ERR_OTHER;
    }
    return nullptr;
  }
  if (err) *err = HOST_OK;
  return wrap(h, true);
}

uint64_t host_size(HostFile* f) { return f->rw.size; }

void host_seek_set(HostFile* f, uint64_t offset) { f->rw.pos = offset; }

// Reads n bytes at file offset off; returns the count read.
static size_t read_at(HANDLE h, uint8_t* dest, size_t n, uint64_t off) {
  size_t got = 0;
  while (got < n) {
    OVERLAPPED ov{};
    uint64_t at = off + got;
    ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(at >> 32);
    size_t want = n - got;
    if (want > 0x40000000u) want = 0x40000000u;
    DWORD r = 0;
    if (!ReadFile(h, dest + got, static_cast<DWORD>(want), &r, &ov)) {
      if (GetLastError() != ERROR_HANDLE_EOF) keep_error();
      break;
    }
    if (r == 0) break;
    got += r;
  }
  return got;
}

size_t host_read(HostFile* f, void* dest, size_t n) {
  return f->rw.read(f->window, kWindow, dest, n, [f](uint8_t* d, size_t len, uint64_t off) {
    return read_at(f->h, d, len, off);
  });
}

size_t host_read_at(HostFile* f, uint64_t at, void* dest, size_t n) {
  if (at >= f->rw.size) return 0;
  if (n > f->rw.size - at) n = static_cast<size_t>(f->rw.size - at);
  return read_at(f->h, static_cast<uint8_t*>(dest), n, at);
}

bool host_write(HostFile* f, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(f->h, p, chunk, &done, nullptr)) {
      keep_error();
      return false;
    }
    if (done == 0) {
      g_last_error = ERROR_WRITE_FAULT;
      SetLastError(g_last_error);
      return false;
    }
    p += done;
    n -= done;
  }
  return true;
}

bool host_close(HostFile* f) {
  if (!f) return true;
  bool ok = CloseHandle(f->h) != 0;
  if (!ok) keep_error();
  std::free(f);
  if (!ok) SetLastError(g_last_error);
  return ok;
}

bool host_flush(HostFile* f) {
  if (FlushFileBuffers(f->h)) return true;
  keep_error();
  return false;
}

bool host_delete_file(const HostChar* path) {
  if (DeleteFileW(path)) return true;
  keep_error();
  return false;
}

bool host_make_dir(const HostChar* path) {
  if (CreateDirectoryW(path, nullptr)) return true;
  keep_error();
  return false;
}

bool host_rename(const HostChar* from, const HostChar* to) {
  if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  keep_error();
  return false;
}

// Without MOVEFILE_REPLACE_EXISTING the move fails (ERROR_ALREADY_EXISTS) when `to` exists.
bool host_rename_new(const HostChar* from, const HostChar* to) {
  if (MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH)) return true;
  keep_error();
  return false;
}

bool host_exists(const HostChar* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

bool host_is_dir(const HostChar* path) {
  DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows replaces the file a path names by MoveFileEx; a symbolic link there is rare and
// is replaced as a file.
bool host_real_target(const HostChar*, HostChar*, size_t) { return false; }

// A new file takes its security from its folder as the old one did; a read-only image
// makes the rename fail, and the image is then left as it was.
bool host_match_file(HostFile*, const HostChar*) { return true; }

void host_flush_folder(const HostChar*) {}

// --- Holding the console events that ask the program to stop ---

namespace {

volatile LONG g_noted = 0;
volatile LONG g_holding = 0;
int g_hold_depth = 0;

BOOL WINAPI note_event(DWORD event) {
  InterlockedCompareExchange(&g_noted, static_cast<LONG>(event) + 1, 0);
  // Closing the console, logging off or shutting down end the process when this returns:
  // wait (within the system's grace period) until the replacement has cleaned up.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
    for (int i = 0; i < 80 && g_holding; ++i) Sleep(50);
  return TRUE;
}

}  // namespace

void host_hold_signals() {
  if (g_hold_depth++ > 0) return;
  g_noted = 0;
  g_holding = 1;
  SetConsoleCtrlHandler(note_event, TRUE);
}

bool host_signal_noted() { return g_noted != 0; }

void host_release_signals() {
  if (g_hold_depth == 0 || --g_hold_depth > 0) return;
  g_holding = 0;
  SetConsoleCtrlHandler(note_event, FALSE);
  if (g_noted != 0) ExitProcess(0xC000013Au);  // STATUS_CONTROL_C_EXIT, as Ctrl+C ends it
}

int host_last_error() { return static_cast<int>(g_last_error); }

bool host_error_exists(int e) { return e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS; }

std::string host_path_utf8(const HostChar* path) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 1 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, path, -1, &s[0], n, nullptr, nullptr);
  return s;
}

HostString host_path(const std::string& utf8) {
  if (utf8.empty()) return HostString();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  HostString w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], n);
  return w;
}

// The system's text for error e, converted from UTF-16 to UTF-8, trailing line breaks cut.
void host_error_text(int e, char* buf, size_t cap) {
  if (cap == 0) return;
  buf[0] = '\0';
  wchar_t wide[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(e), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                           wide, 512, nullptr);
  while (n > 0 && (wide[n - 1] == L'\n' || wide[n - 1] == L'\r' || wide[n - 1] == L' ')) --n;
  if (n == 0) {
    std::snprintf(buf, cap, "error %d", e);
    return;
  }
  int cap_int = cap > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(cap);
  int w = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), buf, cap_int - 1, nullptr,
                              nullptr);
  if (w <= 0) {
    // Too long for buf: convert into a larger buffer and cut at a character boundary.
    char full[2048];
    w = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), full, sizeof full - 1,
                            nullptr, nullptr);
    if (w <= 0) w = 0;
    size_t keep = static_cast<size_t>(w) < cap - 1 ? static_cast<size_t>(w) : cap - 1;
    while (keep > 0 && (static_cast<unsigned char>(full[keep]) & 0xC0) == 0x80) --keep;
    std::memcpy(buf, full, keep);
    w = static_cast<int>(keep);
  }
  buf[w] = '\0';
}
