// POSIX host layer.
//
// A file opened for reading keeps a read window of kReadWindow bytes (host/limits.h,
// host/read_window.h), refilled with pread(): a whole track of any layout.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/errno_ja.h"
#include "host/host.h"
#include "host/host_path.h"
#include "host/read_window.h"

namespace {


thread_local int g_last_error = 0;

}  // namespace

struct HostFile {
  int fd;
  bool writable;
  uint8_t* mem;  // the whole content of a stream, read at open; nullptr for a file
  ReadWindow rw;
  // Aligned as the file's start is, so that the system's copy into it runs between equally
  // aligned bytes (several times slower otherwise on some processors).
  alignas(64) uint8_t window[kReadWindow];
};

ReadWindow& host_read_window(HostFile* f, uint8_t*& window) {
  window = f->window;
  return f->rw;
}

static HostFile* wrap(int fd, bool writable, uint64_t size, uint8_t* mem = nullptr) {
  constexpr size_t kBytes = (sizeof(HostFile) + 63) / 64 * 64;
  auto* f = static_cast<HostFile*>(std::aligned_alloc(64, kBytes));
  if (!f) {
    close(fd);
    std::free(mem);
    g_last_error = ENOMEM;
    return nullptr;
  }
  f->fd = fd;
  f->writable = writable;
  f->mem = mem;
  f->rw.reset(size);
  return f;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a FIFO that no process writes yet is given to find one (host/limits.h).
constexpr auto kFifoGrace = std::chrono::seconds(kFifoGraceSeconds);

// Reads fd to its end into a buffer of its own (malloc). 0, or the errno of the failure
// (EFBIG past kHostInputLimit). A named FIFO is read without blocking: with no writer it
// reads as ended, and it is given kFifoGrace to find one before it counts as empty.
int read_stream(int fd, bool fifo, uint8_t*& buf, size_t& len) {
  buf = nullptr;
  len = 0;
  size_t cap = 0;
  const auto start = Clock::now();
  for (;;) {
    if (len == cap) {
      const HostError room = host_input_room(buf, cap);
      if (room != HOST_OK) return room == HOST_ERR_TOO_LARGE ? EFBIG : ENOMEM;
    }
    const ssize_t r = read(fd, buf + len, cap - len);
    if (r > 0) {
      len += static_cast<size_t>(r);
      if (len > kHostInputLimit) return EFBIG;
      continue;
    }
    if (r == 0) {
      if (fifo && len == 0 && Clock::now() - start < kFifoGrace) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || (p.revents & POLLHUP)) usleep(10 * 1000);
        continue;
      }
      return 0;
    }
    // A signal that is held still ends the wait for a pipe that may never end.
    if (errno == EINTR && !host_signal_noted()) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd, POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    return errno;
  }
}

// Wraps an open descriptor for reading: a regular file of some size where it lies, anything
// else read to its end now.
HostFile* open_reading(int fd, bool named) {
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    g_last_error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(fd);
    return nullptr;
  }
  // A regular file is read where it lies, with positioned reads, which O_NONBLOCK does
  // not touch; anything else is read to its end below, blocking unless it is a FIFO.
  if (S_ISREG(st.st_mode) && st.st_size > 0) return wrap(fd, false, static_cast<uint64_t>(st.st_size));
  const bool fifo = named && S_ISFIFO(st.st_mode);
  const int fl = fcntl(fd, F_GETFL);
  if (!fifo && fl >= 0 && (fl & O_NONBLOCK)) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  uint8_t* buf = nullptr;
  size_t len = 0;
  const int e = read_stream(fd, fifo, buf, len);
  if (e != 0) {
    std::free(buf);
    close(fd);
    g_last_error = e;
    return nullptr;
  }
  return wrap(fd, false, len, buf);
}

}  // namespace

HostFile* host_open_read(const HostChar* path) {
  // O_NONBLOCK: opening a FIFO never waits for a writer.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    g_last_error = errno;
    return nullptr;
  }
  return open_reading(fd, true);
}

namespace {

// Standard input, read once: every image or file named "-" gets the same bytes.
struct StdinBytes {
  std::mutex lock;
  bool read = false;
  int error = 0;
  uint8_t* data = nullptr;
  size_t len = 0;
} g_stdin;

}  // namespace

static bool g_stdin_closed = false;

void host_guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself: the ones below it are open by now. Input's
    // stand-in cannot be read, output's and error's cannot be written.
    const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
    if (fd == 0) g_stdin_closed = true;
  }
}

bool host_stdin_closed() { return g_stdin_closed; }

HostFile* host_open_stdin() {
  if (g_stdin_closed) {
    g_last_error = EBADF;
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_stdin.lock);
  if (!g_stdin.read) {
    g_stdin.read = true;
    const int fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      g_stdin.error = errno;
    } else {
      g_stdin.error = read_stream(fd, false, g_stdin.data, g_stdin.len);
      close(fd);
      if (g_stdin.error != 0) {
        std::free(g_stdin.data);
        g_stdin.data = nullptr;
      }
    }
  }
  if (g_stdin.error != 0) {
    g_last_error = g_stdin.error;
    return nullptr;
  }
  auto* copy = static_cast<uint8_t*>(std::malloc(g_stdin.len ? g_stdin.len : 1));
  if (!copy) {
    g_last_error = ENOMEM;
    return nullptr;
  }
  if (g_stdin.len) std::memcpy(copy, g_stdin.data, g_stdin.len);
  return wrap(-1, false, g_stdin.len, copy);
}

HostFile* host_open_memory(const void* data, size_t n) {
  auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!copy) {
    g_last_error = ENOMEM;
    return nullptr;
  }
  if (n) std::memcpy(copy, data, n);
  return wrap(-1, false, n, copy);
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

size_t host_pread(HostFile* f, uint8_t* dest, size_t n, uint64_t off) {
  if (f->mem) {
    const size_t got = off >= f->rw.size ? 0 : static_cast<size_t>(std::min<uint64_t>(n, f->rw.size - off));
    if (got) std::memcpy(dest, f->mem + off, got);
    return got;
  }
  const int fd = f->fd;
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
  bool ok = f->fd < 0 || close(f->fd) == 0;
  if (!ok) g_last_error = errno;
  std::free(f->mem);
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

HostKind host_kind(const HostChar* path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    // A dangling link; or a file that another process made between the two calls.
    if (lstat(path, &st) != 0) return HOST_KIND_NONE;
    if (S_ISLNK(st.st_mode)) return HOST_KIND_OTHER;
  }
  return S_ISREG(st.st_mode) ? HOST_KIND_FILE : S_ISDIR(st.st_mode) ? HOST_KIND_FOLDER : HOST_KIND_OTHER;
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

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

volatile sig_atomic_t g_noted = 0;
int g_hold_depth = 0;
struct sigaction g_before[kStopCount];
bool g_installed[kStopCount];
struct sigaction g_before_xfsz;
bool g_xfsz_set = false;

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
  // A write past the file-size limit fails with EFBIG instead of ending the program.
  struct sigaction ign;
  std::memset(&ign, 0, sizeof ign);
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  g_xfsz_set = sigaction(SIGXFSZ, &ign, &g_before_xfsz) == 0;
}

bool host_signal_noted() { return g_noted != 0; }

void host_release_signals() {
  if (g_hold_depth == 0 || --g_hold_depth > 0) return;
  for (int i = 0; i < kStopCount; ++i)
    if (g_installed[i]) sigaction(kStopSignals[i], &g_before[i], nullptr);
  if (g_xfsz_set) sigaction(SIGXFSZ, &g_before_xfsz, nullptr);
  g_xfsz_set = false;
  const int sig = g_noted;
  g_noted = 0;
  if (sig != 0) raise(sig);
}

int host_last_error() { return g_last_error; }

bool host_error_exists(int e) { return e == EEXIST; }

bool host_error_too_large(int e) { return e == EFBIG; }

bool host_error_is_folder(int e) { return e == EISDIR; }

// --- One writer at a time: flock on the file itself, or on its folder while it is absent ---

struct HostLock {
  int fd;  // the file, or its folder while no file has the name; -1: nothing could be locked
};

namespace {

HostLock* new_lock(int fd) {
  auto* l = static_cast<HostLock*>(std::malloc(sizeof(HostLock)));
  if (!l) {
    if (fd >= 0) close(fd);
    g_last_error = ENOMEM;
    return nullptr;
  }
  l->fd = fd;
  return l;
}

}  // namespace

namespace {

// Waits for flock(LOCK_EX) on fd until the deadline. HOST_OK, HOST_ERR_BUSY,
// HOST_ERR_INTERRUPTED or HOST_ERR_OTHER.
HostError flock_until(int fd, Clock::time_point deadline) {
  unsigned pause_us = 1000;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      g_last_error = errno;
      return HOST_ERR_OTHER;
    }
    if (host_signal_noted()) return HOST_ERR_INTERRUPTED;
    if (Clock::now() >= deadline) return HOST_ERR_BUSY;
    usleep(pause_us);
    if (pause_us < 8000) pause_us *= 2;
  }
  return HOST_OK;
}

std::string folder_part(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? std::string(path, static_cast<size_t>(slash - path) + 1) : std::string(".");
}

}  // namespace

HostError host_lock_writer(const HostChar* path, unsigned wait_ms, HostLock** lock) {
  *lock = nullptr;
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      if (errno != ENOENT) {
        g_last_error = errno;
        return HOST_ERR_OTHER;
      }
      // No file has the name yet: its folder is locked instead, so that of two processes
      // that would make it, one makes it and the other then finds it there.
      const int dir = open(folder_part(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0) {
        // A folder that cannot be opened for reading cannot be locked; the write goes on
        // without a lock, and an exclusive rename still keeps a file made meanwhile.
        *lock = new_lock(-1);
        return *lock ? HOST_OK : HOST_ERR_OTHER;
      }
      const HostError r = flock_until(dir, deadline);
      if (r != HOST_OK) {
        close(dir);
        return r;
      }
      struct stat st;
      if (lstat(path, &st) != 0 && errno == ENOENT) {
        *lock = new_lock(dir);
        return *lock ? HOST_OK : HOST_ERR_OTHER;
      }
      // Made while this one waited: the file itself is locked now.
      close(dir);
      continue;
    }
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      // Not a file: nothing to lock; the write refuses it.
      close(fd);
      *lock = new_lock(-1);
      return *lock ? HOST_OK : HOST_ERR_OTHER;
    }
    const HostError r = flock_until(fd, deadline);
    if (r != HOST_OK) {
      close(fd);
      return r;
    }
    // The writer before may have renamed a new file over the name while this one waited:
    // the lock is then on the old file, and the new one is locked instead.
    struct stat now;
    if (stat(path, &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      *lock = new_lock(fd);
      return *lock ? HOST_OK : HOST_ERR_OTHER;
    }
    close(fd);
  }
}

void host_unlock_writer(HostLock* lock) {
  if (!lock) return;
  if (lock->fd >= 0) close(lock->fd);
  std::free(lock);
}

bool host_writer_active(const HostChar* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool busy = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return busy;
}

// --- Temporary files, processes, file ids ---

struct HostTempMark {
  int fd;  // the temporary file, flock()ed for as long as its write lives
};

HostTempMark* host_mark_temp(const HostChar* temp, HostFile*) {
  const int fd = open(temp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return nullptr;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  auto* m = static_cast<HostTempMark*>(std::malloc(sizeof(HostTempMark)));
  if (!m) {
    close(fd);
    return nullptr;
  }
  m->fd = fd;
  return m;
}

void host_unmark_temp(HostTempMark* mark) {
  if (!mark) return;
  close(mark->fd);
  std::free(mark);
}

namespace {

// A temporary file whose process number was taken again by another process is stale all
// the same once no one has touched it for this long.
constexpr time_t kTempOrphanAge = 60 * 60;

}  // namespace

bool host_temp_is_stale(const HostChar* temp, unsigned long pid) {
  const int fd = open(temp, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A live write holds its temporary file locked from just after it made it until it is
  // renamed or removed; in the moment between, its process is running.
  stale = stale && flock(fd, LOCK_EX | LOCK_NB) == 0;
  stale = stale && (!host_process_alive(pid) || time(nullptr) - st.st_mtime > kTempOrphanAge);
  close(fd);
  return stale;
}

unsigned long host_process_id() { return static_cast<unsigned long>(getpid()); }

bool host_process_alive(unsigned long pid) {
  if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool host_list_folder(const HostChar* folder, const HostChar* prefix, void (*each)(void* ctx, const HostChar* name),
                      void* ctx) {
  DIR* d = opendir(*folder ? folder : ".");
  if (!d) {
    g_last_error = errno;
    return false;
  }
  const size_t n = std::strlen(prefix);
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (std::strncmp(e->d_name, prefix, n) == 0) each(ctx, e->d_name);
  }
  closedir(d);
  return true;
}

bool host_file_id(const HostChar* path, HostFileId* id) {
  *id = HostFileId{};
  struct stat st;
  if (stat(path, &st) != 0) return false;
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->file = static_cast<uint64_t>(st.st_ino);
  id->valid = true;
  return true;
}

unsigned host_link_count(const HostChar* path) {
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  return static_cast<unsigned>(st.st_nlink);
}

HostString host_path(const std::string& utf8) { return utf8; }

std::string host_path_utf8(const HostChar* path) { return path; }

void host_error_text(int e, char* buf, size_t cap) {
  if (cap == 0) return;
  std::snprintf(buf, cap, "%s", std::strerror(e));
}

bool host_error_text_ja(int e, char* buf, size_t cap) { return errno_text_ja(e, buf, cap); }
