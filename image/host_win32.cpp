// Win32 host layer: the wide (W) API throughout, so a path holding characters outside the
// system code page still opens.
//
// Reading an image is a long run of small reads and seeks (16-byte sector headers, 256-byte
// sectors). Every ReadFile is a system call, so a file opened for reading keeps one window
// of the file in memory and serves reads from it; a read outside the window refills it
// with one positioned ReadFile. A D88 track of 16 records is 4,352 bytes, so one window
// holds several tracks.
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

#include "image/host.h"

namespace {

constexpr size_t kWindow = 32 * 1024;

DWORD g_last_error = 0;

void keep_error() { g_last_error = GetLastError(); }

}  // namespace

struct HostFile {
  HANDLE h;
  bool writable;
  uint64_t size;     // size at open (the image is shared for reading only)
  uint64_t pos;      // position of the next read
  uint64_t win_off;  // file offset of window[0]
  size_t win_len;    // bytes valid in window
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
  f->size = 0;
  f->pos = 0;
  f->win_off = 0;
  f->win_len = 0;
  if (!writable) {
    LARGE_INTEGER sz;
    if (GetFileSizeEx(h, &sz)) f->size = static_cast<uint64_t>(sz.QuadPart);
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

uint64_t host_size(HostFile* f) { return f->size; }

void host_seek_set(HostFile* f, uint64_t offset) { f->pos = offset; }

void host_seek_cur(HostFile* f, int64_t delta) {
  if (delta < 0 && static_cast<uint64_t>(-delta) > f->pos)
    f->pos = 0;
  else
    f->pos += static_cast<uint64_t>(delta);
}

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
  if (n == 0 || f->pos >= f->size) return 0;
  if (n > f->size - f->pos) n = static_cast<size_t>(f->size - f->pos);
  auto* d = static_cast<uint8_t*>(dest);
  if (f->pos < f->win_off || f->pos + n > f->win_off + f->win_len) {
    if (n >= kWindow) {  // large reads go straight to the caller's buffer
      size_t got = read_at(f->h, d, n, f->pos);
      f->pos += got;
      return got;
    }
    f->win_off = f->pos;
    f->win_len = read_at(f->h, f->window, kWindow, f->pos);
    if (n > f->win_len) n = f->win_len;
  }
  std::memcpy(d, f->window + (f->pos - f->win_off), n);
  f->pos += n;
  return n;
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

bool host_remove_dir(const HostChar* path) {
  if (RemoveDirectoryW(path)) return true;
  keep_error();
  return false;
}

bool host_rename(const HostChar* from, const HostChar* to) {
  if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  keep_error();
  return false;
}

bool host_exists(const HostChar* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

int host_last_error() { return static_cast<int>(g_last_error); }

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
