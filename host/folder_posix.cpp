// Writing many new files into one folder, POSIX: every name is opened relative to the
// open folder (openat, mkdirat, renameat), never through a symbolic link.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/folder_parts.h"

// Keeps a folder as an open descriptor and reaches the files in it by name relative to that
// descriptor, so later calls stay in the same folder even if its path is renamed. The open
// functions end in wrap(), which takes over the descriptor, and host_folder_close releases it. A
// write first tries to create the file under its final name; only when that is taken does it look
// at what is there and, if allowed, go on to folder_replace. A read checks the opened file before
// folder_read_rest takes its bytes.
struct HostFolder {
  int fd;
};

namespace {

// Takes ownership of fd: it goes into the new HostFolder or is closed here when memory runs out,
// so callers have nothing to clean up.
HostFolder* wrap(int fd, HostFolderResult* result, int* sys_error) {
  auto* f = static_cast<HostFolder*>(std::malloc(sizeof(HostFolder)));
  if (!f) {
    close(fd);
    return folder_failed(HOST_FOLDER_FAILED, ENOMEM, result, sys_error);
  }
  f->fd = fd;
  *result = HOST_FOLDER_OK;
  *sys_error = 0;
  return f;
}

// What is named `name` in the folder dfd, when it is in the way of a new file or folder.
HostFolderResult what_is_there(int dfd, const char* name, bool want_folder) {
  struct stat st;
  // The flag describes a link itself; without it a link to a regular file would count as EXISTS
  // and could be replaced.
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HOST_FOLDER_FAILED;
  if (S_ISLNK(st.st_mode)) return HOST_FOLDER_LINK;
  if (want_folder) return S_ISDIR(st.st_mode) ? HOST_FOLDER_OK : HOST_FOLDER_NOT_FOLDER;
  if (S_ISDIR(st.st_mode)) return HOST_FOLDER_IS_FOLDER;
  return S_ISREG(st.st_mode) ? HOST_FOLDER_EXISTS : HOST_FOLDER_NOT_FILE;
}

// Repeats write() because one call may take only part: when 4 of 10 bytes are taken, p moves on by
// 4 and 6 remain. On false, errno tells why.
bool write_all(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // A write() that returns 0 sets no errno, and create_whole would pass on a stale number,
      // perhaps 0, which means success.
      if (r == 0) errno = EIO;
      return false;
    }
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// FolderReplaceCalls::create_whole, in the folder dfd.
int create_whole(int dfd, const char* name, const void* data, size_t n) {
  // O_EXCL makes the test for the name and its creation one step, so an existing file is not
  // truncated and EEXIST reports the taken name.
  const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  bool ok = write_all(fd, data, n);
  // Saved now, since close() and unlinkat() may change errno.
  int err = ok ? 0 : errno;
  // Some file systems report a failed write only at close. An earlier write error keeps
  // precedence.
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) unlinkat(dfd, name, 0);
  return err;
}

// A folder that open() did not open: errno's failure.
HostFolder* not_opened(HostFolderResult* result, int* sys_error) {
  return folder_failed(errno == ENOTDIR ? HOST_FOLDER_NOT_FOLDER : HOST_FOLDER_FAILED, errno, result, sys_error);
}

// FolderReadSome over a file descriptor.
bool read_some(void* file, char* buf, size_t cap, size_t* n, int* sys_error) {
  const int fd = *static_cast<const int*>(file);
  for (;;) {
    const ssize_t r = read(fd, buf, cap);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *sys_error = errno;
      return false;
    }
    *n = static_cast<size_t>(r);
    return true;
  }
}

const FolderReplaceCalls kReplaceCalls = {
    [](HostFolder* f, const char* name, const void* data, size_t n) { return create_whole(f->fd, name, data, n); },
    [](int e) { return e == EEXIST; },
    [](HostFolder* f, const char* from, const char* to) { return renameat(f->fd, from, f->fd, to) == 0 ? 0 : errno; },
    [](HostFolder* f, const char* name) { unlinkat(f->fd, name, 0); },
    0,
};

}  // namespace

HostFolder* host_folder_open(const HostChar* path, HostFolderResult* result, int* sys_error) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Only the last part of the path is made; when a parent is missing too, mkdir fails and
  // not_opened reports its errno.
  if (fd < 0 && errno == ENOENT && mkdir(path, 0777) == 0) fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return not_opened(result, sys_error);
  return wrap(fd, result, sys_error);
}

HostFolder* host_folder_open_in(HostFolder* parent, const HostChar* name, HostFolderResult* result,
                                int* sys_error) {
  // A taken name is no failure yet: the openat below accepts it only if it is a folder and not a
  // link.
  if (mkdirat(parent->fd, name, 0777) != 0 && errno != EEXIST)
    return folder_failed(HOST_FOLDER_FAILED, errno, result, sys_error);
  const int fd = openat(parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Kept before what_is_there, whose own system call may overwrite errno.
    const int err = errno;
    const HostFolderResult there = what_is_there(parent->fd, name, true);
    // A folder that is there but did not open, for lack of permission say, becomes FAILED, because
    // OK must not go with a nullptr.
    return folder_failed(there == HOST_FOLDER_OK ? HOST_FOLDER_FAILED : there, err, result, sys_error);
  }
  return wrap(fd, result, sys_error);
}

HostFolder* host_folder_open_read(const HostChar* path, HostFolderResult* result, int* sys_error) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return not_opened(result, sys_error);
  return wrap(fd, result, sys_error);
}

HostFolderResult host_folder_read(HostFolder* folder, const HostChar* name, std::string& out, int* sys_error) {
  out.clear();
  *sys_error = 0;
  // O_NONBLOCK: a FIFO opens at once (and is then refused) instead of waiting for a writer.
  int fd = openat(folder->fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *sys_error = errno;
    struct stat st;
    if (fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return HOST_FOLDER_LINK;
    return HOST_FOLDER_FAILED;
  }
  struct stat st;
  HostFolderResult r = HOST_FOLDER_OK;
  // Asks about the open descriptor, so the checks hold for the very file that is read, even if the
  // name passes to another meanwhile.
  if (fstat(fd, &st) != 0) {
    *sys_error = errno;
    r = HOST_FOLDER_FAILED;
  } else if (S_ISDIR(st.st_mode)) {
    r = HOST_FOLDER_IS_FOLDER;
  } else if (!S_ISREG(st.st_mode)) {
    r = HOST_FOLDER_NOT_FILE;
  }
  const uint64_t size = r == HOST_FOLDER_OK ? static_cast<uint64_t>(st.st_size) : 0;
  r = folder_read_rest(r, size, read_some, &fd, out, sys_error, ENOMEM);
  close(fd);
  return r;
}

bool host_error_missing(int sys_error) { return sys_error == ENOENT; }

void host_folder_close(HostFolder* folder) {
  if (!folder) return;
  close(folder->fd);
  std::free(folder);
}

// A symbolic link gets its own id here, not that of the file it points to.
bool host_folder_file_id(HostFolder* folder, const HostChar* name, HostFileId* id) {
  *id = HostFileId{};
  struct stat st;
  if (fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  id->volume = static_cast<uint64_t>(st.st_dev);
  id->file = static_cast<uint64_t>(st.st_ino);
  id->valid = true;
  return true;
}

HostFolderResult host_folder_write(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                   bool replace, int* sys_error) {
  *sys_error = create_whole(folder->fd, name, data, n);
  if (*sys_error == 0) return HOST_FOLDER_OK;
  if (*sys_error != EEXIST) return HOST_FOLDER_FAILED;
  const HostFolderResult there = what_is_there(folder->fd, name, false);
  if (there != HOST_FOLDER_EXISTS || !replace) return there;
  // A copy, because the shared table is const. The pid is asked for at each write, so a forked
  // child uses its own.
  FolderReplaceCalls calls = kReplaceCalls;
  calls.pid = static_cast<unsigned long>(getpid());
  return folder_replace(folder, name, data, n, calls, sys_error);
}
