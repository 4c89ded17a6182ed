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

#include "host/host_folder.h"

struct HostFolder {
  int fd;
};

namespace {

HostFolder* wrap(int fd, HostFolderResult* result, int* sys_error) {
  auto* f = static_cast<HostFolder*>(std::malloc(sizeof(HostFolder)));
  if (!f) {
    close(fd);
    *result = HOST_FOLDER_FAILED;
    *sys_error = ENOMEM;
    return nullptr;
  }
  f->fd = fd;
  *result = HOST_FOLDER_OK;
  *sys_error = 0;
  return f;
}

// What is named `name` in the folder dfd, when it is in the way of a new file or folder.
HostFolderResult what_is_there(int dfd, const char* name, bool want_folder) {
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return HOST_FOLDER_FAILED;
  if (S_ISLNK(st.st_mode)) return HOST_FOLDER_LINK;
  if (want_folder) return S_ISDIR(st.st_mode) ? HOST_FOLDER_OK : HOST_FOLDER_NOT_FOLDER;
  if (S_ISDIR(st.st_mode)) return HOST_FOLDER_IS_FOLDER;
  return S_ISREG(st.st_mode) ? HOST_FOLDER_EXISTS : HOST_FOLDER_NOT_FILE;
}

bool write_all(int fd, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Creates `name` (which must not exist) in dfd and writes the bytes; on failure removes
// it again. 0, or the system's number.
int create_whole(int dfd, const char* name, const void* data, size_t n) {
  const int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  bool ok = write_all(fd, data, n);
  int err = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) unlinkat(dfd, name, 0);
  return err;
}

}  // namespace

HostFolder* host_folder_open(const HostChar* path, HostFolderResult* result, int* sys_error) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && mkdir(path, 0777) == 0) fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *sys_error = errno;
    *result = errno == ENOTDIR ? HOST_FOLDER_NOT_FOLDER : HOST_FOLDER_FAILED;
    return nullptr;
  }
  return wrap(fd, result, sys_error);
}

HostFolder* host_folder_open_in(HostFolder* parent, const HostChar* name, HostFolderResult* result,
                                int* sys_error) {
  if (mkdirat(parent->fd, name, 0777) != 0 && errno != EEXIST) {
    *sys_error = errno;
    *result = HOST_FOLDER_FAILED;
    return nullptr;
  }
  const int fd = openat(parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *sys_error = errno;
    const HostFolderResult there = what_is_there(parent->fd, name, true);
    *result = there == HOST_FOLDER_OK ? HOST_FOLDER_FAILED : there;
    return nullptr;
  }
  return wrap(fd, result, sys_error);
}

HostFolder* host_folder_open_read(const HostChar* path, HostFolderResult* result, int* sys_error) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *sys_error = errno;
    *result = errno == ENOTDIR ? HOST_FOLDER_NOT_FOLDER : HOST_FOLDER_FAILED;
    return nullptr;
  }
  return wrap(fd, result, sys_error);
}

HostFolderResult host_folder_read(HostFolder* folder, const HostChar* name, std::string& out, int* sys_error) {
  out.clear();
  *sys_error = 0;
  // O_NONBLOCK: a FIFO opens at once (and is then refused) instead of waiting for a writer.
  const int fd = openat(folder->fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *sys_error = errno;
    struct stat st;
    if (fstatat(folder->fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return HOST_FOLDER_LINK;
    return HOST_FOLDER_FAILED;
  }
  struct stat st;
  HostFolderResult r = HOST_FOLDER_OK;
  if (fstat(fd, &st) != 0) {
    *sys_error = errno;
    r = HOST_FOLDER_FAILED;
  } else if (S_ISDIR(st.st_mode)) {
    r = HOST_FOLDER_IS_FOLDER;
  } else if (!S_ISREG(st.st_mode)) {
    r = HOST_FOLDER_NOT_FILE;
  } else if (static_cast<uint64_t>(st.st_size) > kHostInputLimit) {
    r = HOST_FOLDER_TOO_LARGE;
  }
  // Read to the end, whatever size was said: a file may grow or shrink meanwhile.
  char buf[64 * 1024];
  while (r == HOST_FOLDER_OK) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *sys_error = errno;
      r = HOST_FOLDER_FAILED;
    } else if (n == 0) {
      break;
    } else if (out.size() + static_cast<size_t>(n) > kHostInputLimit) {
      r = HOST_FOLDER_TOO_LARGE;
    } else {
      try {
        out.append(buf, static_cast<size_t>(n));
      } catch (const std::bad_alloc&) {
        *sys_error = ENOMEM;
        r = HOST_FOLDER_FAILED;
      }
    }
  }
  close(fd);
  if (r != HOST_FOLDER_OK) {
    out.clear();
    out.shrink_to_fit();
  }
  return r;
}

bool host_error_missing(int sys_error) { return sys_error == ENOENT; }

void host_folder_close(HostFolder* folder) {
  if (!folder) return;
  close(folder->fd);
  std::free(folder);
}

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
  // Replacing: the whole new file under a fresh hidden name, then renamed over the old one.
  static std::atomic<unsigned> serial{0};
  static const std::string pid = std::to_string(getpid());
  for (int tries = 0; tries < 100; ++tries) {
    const std::string temp = "." + std::string(name) + "." + pid + "-" + std::to_string(serial++) + ".tmp";
    *sys_error = create_whole(folder->fd, temp.c_str(), data, n);
    if (*sys_error == EEXIST) continue;
    if (*sys_error != 0) return HOST_FOLDER_FAILED;
    if (renameat(folder->fd, temp.c_str(), folder->fd, name) == 0) return HOST_FOLDER_OK;
    *sys_error = errno;
    unlinkat(folder->fd, temp.c_str(), 0);
    return HOST_FOLDER_FAILED;
  }
  return HOST_FOLDER_FAILED;
}
