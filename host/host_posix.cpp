// POSIX host layer.
//
// A file opened for reading keeps an 8 KB read window (host/read_window.h), refilled with
// pread(). A D88 track of 16 records is 4,352 bytes, so one window holds a whole track.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/host.h"
#include "host/host_path.h"
#include "host/read_window.h"

namespace {

constexpr size_t kWindow = 8 * 1024;

thread_local int g_last_error = 0;

}  // namespace

struct HostFile {
  int fd;
  bool writable;
  ReadWindow rw;
  uint8_t window[kWindow];
};

static HostFile* wrap(int fd, bool writable, uint64_t size) {
  auto* f = static_cast<HostFile*>(std::malloc(sizeof(HostFile)));
  if (!f) {
    close(fd);
    g_last_error = ENOMEM;
    return nullptr;
  }
  f->fd = fd;
  f->writable = writable;
  f->rw.reset(size);
  return f;
}

HostFile* host_open_read(const HostChar* path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    g_last_error = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    g_last_error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    return nullptr;
  }
  return wrap(fd, false, static_cast<uint64_t>(st.st_size));
}

HostFile* host_create(const HostChar* path, HostCreateMode mode, HostError* err) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == HOST_CREATE_NEW ? O_EXCL : O_TRUNC);
  int fd = open(path, flags, 0666);
  if (fd < 0) {
    g_last_error = errno;
    if (err) *err = (errno == EEXIST && mode == HOST_CREATE_NEW) ? HOST_ERR_EXISTS : HOST_ERR_OTHER;
    return nullptr;
  }
  if (err) *err = HOST_OK;
  return wrap(fd, true, 0);
}

uint64_t host_size(HostFile* f) { return f->rw.size; }

void host_seek_set(HostFile* f, uint64_t offset) { f->rw.pos = offset; }

static size_t pread_full(int fd, uint8_t* dest, size_t n, uint64_t off) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, dest + got, n - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) g_last_error = errno;
      break;
    }
    got += static_cast<size_t>(r);
  }
  return got;
}

size_t host_read(HostFile* f, void* dest, size_t n) {
  return f->rw.read(f->window, kWindow, dest, n, [f](uint8_t* d, size_t len, uint64_t off) {
    return pread_full(f->fd, d, len, off);
  });
}

size_t host_read_at(HostFile* f, uint64_t at, void* dest, size_t n) {
  if (at >= f->rw.size) return 0;
  if (n > f->rw.size - at) n = static_cast<size_t>(f->rw.size - at);
  return pread_full(f->fd, static_cast<uint8_t*>(dest), n, at);
}

bool host_write(HostFile* f, const void* data, size_t n) {
  auto* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    ssize_t r = write(f->fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      g_last_error = r < 0 ? errno : EIO;
      return false;
    }
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool host_close(HostFile* f) {
  if (!f) return true;
  bool ok = close(f->fd) == 0;
  if (!ok) g_last_error = errno;
  std::free(f);
  return ok;
}

bool host_flush(HostFile* f) {
  for (;;) {
    if (fsync(f->fd) == 0) return true;
    if (errno != EINTR) break;
  }
  g_last_error = errno;
  return false;
}

bool host_delete_file(const HostChar* path) {
  if (unlink(path) == 0) return true;
  g_last_error = errno;
  return false;
}

bool host_make_dir(const HostChar* path) {
  if (mkdir(path, 0777) == 0) return true;
  g_last_error = errno;
  return false;
}

bool host_rename(const HostChar* from, const HostChar* to) {
  if (rename(from, to) == 0) return true;
  g_last_error = errno;
  return false;
}

bool host_rename_new(const HostChar* from, const HostChar* to) {
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    g_last_error = errno;
    return false;
  }
#endif
  // Where the file system cannot rename without replacing, link() still fails when `to`
  // exists, so no file is ever replaced; then drop the old name.
  if (link(from, to) != 0) {
    g_last_error = errno;
    return false;
  }
  unlink(from);
  return true;
}

bool host_exists(const HostChar* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

bool host_is_dir(const HostChar* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool host_real_target(const HostChar* path, HostChar* out, size_t cap) {
  struct stat st;
  if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char resolved[PATH_MAX];
  if (!realpath(path, resolved) || std::strlen(resolved) >= cap) return false;
  std::memcpy(out, resolved, std::strlen(resolved) + 1);
  return true;
}

bool host_match_file(HostFile* f, const HostChar* path) {
  struct stat st;
  if (stat(path, &st) != 0) return true;  // nothing there yet: the new file keeps its own
  if (fchmod(f->fd, st.st_mode & 07777) == 0) return true;
  g_last_error = errno;
  return false;
}

void host_flush_folder(const HostChar* path) {
  const char* slash = std::strrchr(path, '/');
  std::string dir = slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string(".");
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (fsync(fd) != 0 && errno == EINTR) {
  }
  close(fd);
}

// --- Holding the signals that ask the program to stop ---

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile sig_atomic_t g_noted = 0;
int g_hold_depth = 0;
struct sigaction g_before[kStopCount];
bool g_installed[kStopCount];

extern "C" void note_signal(int sig) {
  if (g_noted == 0) g_noted = sig;
}

}  // namespace

void host_hold_signals() {
  if (g_hold_depth++ > 0) return;
  g_noted = 0;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kStopCount; ++i) {
    g_installed[i] = false;
    // A signal the program was told to ignore (nohup) stays ignored.
    if (sigaction(kStopSignals[i], nullptr, &g_before[i]) != 0 || g_before[i].sa_handler == SIG_IGN) continue;
    g_installed[i] = sigaction(kStopSignals[i], &sa, nullptr) == 0;
  }
}

bool host_signal_noted() { return g_noted != 0; }

void host_release_signals() {
  if (g_hold_depth == 0 || --g_hold_depth > 0) return;
  for (int i = 0; i < kStopCount; ++i)
    if (g_installed[i]) sigaction(kStopSignals[i], &g_before[i], nullptr);
  const int sig = g_noted;
  g_noted = 0;
  if (sig != 0) raise(sig);
}

int host_last_error() { return g_last_error; }

bool host_error_exists(int e) { return e == EEXIST; }

HostString host_path(const std::string& utf8) { return utf8; }

std::string host_path_utf8(const HostChar* path) { return path; }

void host_error_text(int e, char* buf, size_t cap) {
  if (cap == 0) return;
  std::snprintf(buf, cap, "%s", std::strerror(e));
}
