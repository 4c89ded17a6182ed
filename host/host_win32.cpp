// Win32 host layer: the wide (W) API throughout, so a path holding characters outside the
// system code page still opens.
//
// A file opened for reading keeps a read window of kReadWindow bytes (host/limits.h,
// host/read_window.h), refilled with one positioned ReadFile: a whole track of any layout.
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
#include <cwchar>
#include <string>

#include "host/host.h"
#include "host/host_path.h"
#include "host/read_window.h"

namespace {

// Per thread: the tool opens images on several threads at once.
thread_local DWORD g_last_error = 0;

void keep_error() { g_last_error = GetLastError(); }

}  // namespace

struct HostFile {
  HANDLE h;
  bool writable;
  uint8_t* mem;   // the whole content of a pipe or device, read at open; nullptr for a file
  ReadWindow rw;  // size at open: the image is shared for reading only
  uint8_t window[kReadWindow];
};

ReadWindow& host_read_window(HostFile* f, uint8_t*& window) {
  window = f->window;
  return f->rw;
}

static HostFile* wrap(HANDLE h, bool writable, uint8_t* mem = nullptr, size_t mem_len = 0) {
  auto* f = static_cast<HostFile*>(std::malloc(sizeof(HostFile)));
  if (!f) {
    CloseHandle(h);
    std::free(mem);
    g_last_error = ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(g_last_error);
    return nullptr;
  }
  f->h = h;
  f->writable = writable;
  f->mem = mem;
  f->rw.reset(mem ? mem_len : 0);
  if (!writable && !mem) {
    LARGE_INTEGER sz;
    if (GetFileSizeEx(h, &sz)) f->rw.size = static_cast<uint64_t>(sz.QuadPart);
  }
  return f;
}

namespace {

// Reads a pipe or a character device to its end into a buffer of its own (malloc). 0, or
// the system's error number (ERROR_FILE_TOO_LARGE past kHostInputLimit).
DWORD read_stream(HANDLE h, uint8_t*& buf, size_t& len) {
  buf = nullptr;
  len = 0;
  size_t cap = 0;
  for (;;) {
    if (len == cap) {
      const HostError room = host_input_room(buf, cap);
      if (room != HOST_OK) return room == HOST_ERR_TOO_LARGE ? ERROR_FILE_TOO_LARGE : ERROR_NOT_ENOUGH_MEMORY;
    }
    const size_t want = cap - len > 0x100000u ? 0x100000u : cap - len;
    DWORD got = 0;
    if (!ReadFile(h, buf + len, static_cast<DWORD>(want), &got, nullptr)) {
      const DWORD e = GetLastError();
      return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? 0 : e;
    }
    if (got == 0) return 0;
    len += got;
    if (len > kHostInputLimit) return ERROR_FILE_TOO_LARGE;
  }
}

// A file where it lies; a pipe or device read to its end now.
HostFile* open_reading(HANDLE h) {
  if (GetFileType(h) == FILE_TYPE_DISK) return wrap(h, false);
  uint8_t* buf = nullptr;
  size_t len = 0;
  const DWORD e = read_stream(h, buf, len);
  if (e != 0) {
    std::free(buf);
    CloseHandle(h);
    g_last_error = e;
    SetLastError(e);
    return nullptr;
  }
  return wrap(h, false, buf, len);
}

}  // namespace

HostFile* host_open_read(const HostChar* path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    keep_error();
    // A folder cannot be opened as a file.
    if (g_last_error == ERROR_ACCESS_DENIED) {
      const DWORD a = GetFileAttributesW(path);
      if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) g_last_error = ERROR_DIRECTORY;
    }
    return nullptr;
  }
  return open_reading(h);
}

namespace {

// Standard input, read once: every image or file named "-" gets the same bytes.
struct StdinBytes {
  CRITICAL_SECTION lock;
  bool read = false;
  DWORD error = 0;
  uint8_t* data = nullptr;
  size_t len = 0;
  StdinBytes() { InitializeCriticalSection(&lock); }
} g_stdin;

}  // namespace

void host_guard_standard_streams() {}

// Windows hands a process without standard input no handle at all; no file ever takes its place.
bool host_stdin_closed() {
  const HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  return h == nullptr || h == INVALID_HANDLE_VALUE;
}

HostFile* host_open_stdin() {
  if (host_stdin_closed()) {
    g_last_error = ERROR_INVALID_HANDLE;
    SetLastError(g_last_error);
    return nullptr;
  }
  EnterCriticalSection(&g_stdin.lock);
  if (!g_stdin.read) {
    g_stdin.read = true;
    g_stdin.error = read_stream(GetStdHandle(STD_INPUT_HANDLE), g_stdin.data, g_stdin.len);
    if (g_stdin.error != 0) {
      std::free(g_stdin.data);
      g_stdin.data = nullptr;
    }
  }
  const DWORD error = g_stdin.error;
  uint8_t* copy = error == 0 ? static_cast<uint8_t*>(std::malloc(g_stdin.len ? g_stdin.len : 1)) : nullptr;
  if (copy && g_stdin.len) std::memcpy(copy, g_stdin.data, g_stdin.len);
  const size_t len = g_stdin.len;
  LeaveCriticalSection(&g_stdin.lock);
  if (error != 0 || !copy) {
    g_last_error = error != 0 ? error : ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(g_last_error);
    return nullptr;
  }
  return wrap(INVALID_HANDLE_VALUE, false, copy, len);
}

HostFile* host_open_memory(const void* data, size_t n) {
  auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!copy) {
    g_last_error = ERROR_NOT_ENOUGH_MEMORY;
    SetLastError(g_last_error);
    return nullptr;
  }
  if (n) std::memcpy(copy, data, n);
  return wrap(INVALID_HANDLE_VALUE, false, copy, n);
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
size_t host_pread(HostFile* f, uint8_t* dest, size_t n, uint64_t off) {
  if (f->mem) {
    const size_t got = off >= f->rw.size ? 0 : static_cast<size_t>(f->rw.size - off < n ? f->rw.size - off : n);
    if (got) std::memcpy(dest, f->mem + off, got);
    return got;
  }
  HANDLE h = f->h;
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
  bool ok = f->h == INVALID_HANDLE_VALUE || CloseHandle(f->h) != 0;
  if (!ok) keep_error();
  std::free(f->mem);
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

HostKind host_kind(const HostChar* path) {
  const DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES) {
    // A device name (NUL, CON, COM1) has no attributes on every version: open it to see.
    HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HOST_KIND_NONE;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? HOST_KIND_FILE : HOST_KIND_OTHER;
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) return HOST_KIND_FOLDER;
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return HOST_KIND_FILE;  // a file others hold open
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_DISK ? HOST_KIND_FILE : HOST_KIND_OTHER;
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

bool host_error_too_large(int e) { return e == ERROR_FILE_TOO_LARGE; }

bool host_error_is_folder(int e) { return e == ERROR_DIRECTORY; }

// --- One writer at a time: a named mutex made from the file's full path ---
// A mutex is released by the system when its holder ends, however it ends; a lock on the
// file itself would keep the rename over it from succeeding.

struct HostLock {
  HANDLE mutex;
};

namespace {

// "Local\toruvo-write-" and a 64-bit FNV-1a hash of the full path in upper case.
bool lock_name(const HostChar* path, wchar_t* name, size_t cap) {
  wchar_t full[32768];
  const DWORD n = GetFullPathNameW(path, 32768, full, nullptr);
  if (n == 0 || n >= 32768) return false;
  CharUpperBuffW(full, n);
  uint64_t h = 0xcbf29ce484222325ull;
  for (DWORD i = 0; i < n; ++i) {
    h = (h ^ (full[i] & 0xFF)) * 0x100000001b3ull;
    h = (h ^ (full[i] >> 8)) * 0x100000001b3ull;
  }
  _snwprintf(name, cap, L"Local\\toruvo-write-%016llx", static_cast<unsigned long long>(h));
  name[cap - 1] = L'\0';
  return true;
}

}  // namespace

HostError host_lock_writer(const HostChar* path, unsigned wait_ms, HostLock** lock) {
  *lock = nullptr;
  wchar_t name[64];
  if (!lock_name(path, name, 64)) {
    keep_error();
    return HOST_ERR_OTHER;
  }
  HANDLE m = CreateMutexW(nullptr, FALSE, name);
  if (!m) {
    keep_error();
    return HOST_ERR_OTHER;
  }
  const ULONGLONG deadline = GetTickCount64() + wait_ms;
  for (;;) {
    const DWORD r = WaitForSingleObject(m, 20);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) break;
    if (r != WAIT_TIMEOUT) {
      keep_error();
      CloseHandle(m);
      return HOST_ERR_OTHER;
    }
    if (host_signal_noted()) {
      CloseHandle(m);
      return HOST_ERR_INTERRUPTED;
    }
    if (GetTickCount64() >= deadline) {
      CloseHandle(m);
      return HOST_ERR_BUSY;
    }
  }
  *lock = static_cast<HostLock*>(std::malloc(sizeof(HostLock)));
  if (!*lock) {
    ReleaseMutex(m);
    CloseHandle(m);
    g_last_error = ERROR_NOT_ENOUGH_MEMORY;
    return HOST_ERR_OTHER;
  }
  (*lock)->mutex = m;
  return HOST_OK;
}

void host_unlock_writer(HostLock* lock) {
  if (!lock) return;
  ReleaseMutex(lock->mutex);
  CloseHandle(lock->mutex);
  std::free(lock);
}

bool host_writer_active(const HostChar* path) {
  wchar_t name[64];
  if (!lock_name(path, name, 64)) return false;
  HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (!m) return false;
  const DWORD r = WaitForSingleObject(m, 0);
  if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(m);
  CloseHandle(m);
  return r == WAIT_TIMEOUT;
}

// --- Temporary files, processes, file ids ---

// A temporary file is this process's by its name; nothing more marks it.
struct HostTempMark {};
HostTempMark* host_mark_temp(const HostChar*, HostFile*) { return nullptr; }
void host_unmark_temp(HostTempMark*) {}

unsigned long host_process_id() { return GetCurrentProcessId(); }

namespace {

// The process of that number when it runs now, with its start; false when none does.
bool process_started(unsigned long pid, FILETIME* started) {
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!p) return GetLastError() == ERROR_ACCESS_DENIED;  // someone else's, running
  FILETIME created, exited, kernel, user;
  bool running = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
  if (running && started) {
    if (GetProcessTimes(p, &created, &exited, &kernel, &user))
      *started = created;
    else
      started->dwLowDateTime = started->dwHighDateTime = 0;
  }
  CloseHandle(p);
  return running;
}

uint64_t ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

}  // namespace

bool host_process_alive(unsigned long pid) { return pid != 0 && process_started(pid, nullptr); }

bool host_temp_is_stale(const HostChar* temp, unsigned long pid) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(temp, GetFileExInfoStandard, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  FILETIME started{0, 0};
  if (pid == 0 || !process_started(pid, &started)) return true;
  // A process of that number that started after the file was made is not the one that
  // made it: the number was given again.
  return ticks(started) != 0 && ticks(started) > ticks(a.ftCreationTime);
}

bool host_list_folder(const HostChar* folder, const HostChar* prefix, void (*each)(void* ctx, const HostChar* name),
                      void* ctx) {
  std::wstring pattern = folder;
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':') pattern += L'\\';
  pattern += prefix;
  pattern += L'*';
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    keep_error();
    return g_last_error == ERROR_FILE_NOT_FOUND;
  }
  do {
    if (std::wcscmp(d.cFileName, L".") != 0 && std::wcscmp(d.cFileName, L"..") != 0) each(ctx, d.cFileName);
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return true;
}

namespace {

bool file_info(const HostChar* path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    keep_error();
    return false;
  }
  const bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

bool host_file_id(const HostChar* path, HostFileId* id) {
  *id = HostFileId{};
  BY_HANDLE_FILE_INFORMATION info;
  if (!file_info(path, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->file = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id->valid = true;
  return true;
}

unsigned host_link_count(const HostChar* path) {
  BY_HANDLE_FILE_INFORMATION info;
  return file_info(path, &info) ? info.nNumberOfLinks : 0;
}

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

// The system's text for error e in the language lang, converted from UTF-16 to UTF-8,
// trailing line breaks cut; false when the system has no such text.
static bool system_text(int e, WORD lang, char* buf, size_t cap) {
  if (cap == 0) return false;
  buf[0] = '\0';
  wchar_t wide[512];
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(e), lang, wide, 512, nullptr);
  while (n > 0 && (wide[n - 1] == L'\n' || wide[n - 1] == L'\r' || wide[n - 1] == L' ')) --n;
  if (n == 0) return false;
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
  return true;
}

void host_error_text(int e, char* buf, size_t cap) {
  if (cap != 0 && !system_text(e, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, cap))
    std::snprintf(buf, cap, "error %d", e);
}

// Windows has the Japanese texts where its Japanese language pack is installed.
bool host_error_text_ja(int e, char* buf, size_t cap) {
  return system_text(e, MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), buf, cap);
}
