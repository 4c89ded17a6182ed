// create_floor: the floor of writing the files of an extraction, for bench/extract_vs_cat.sh.
//
// It reads a tar archive (the files `toruvo extract` wrote, archived by tar -c) whole into
// memory with one read, and then makes its folders and files under OUT and nothing else:
// each folder with mkdirat, each file with one openat(O_CREAT|O_EXCL) relative to its
// opened folder, one write and a close; no times, owners or modes are set. This is what
// creating those files costs at the least, the same system calls extract makes for them.
//
//     create_floor FILES.tar OUT       (OUT is made; it must not exist)
//
// The archive must hold plain files and folders with names of less than 100 bytes, as the
// archives of an extraction do (tar's ustar or GNU format).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kBlock = 512;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "create_floor: %s: %s (%s)\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

uint64_t octal(const char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n && p[i] >= '0' && p[i] <= '7'; ++i) v = v * 8 + static_cast<uint64_t>(p[i] - '0');
  return v;
}

std::vector<char> read_whole(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) fail("cannot open", path);
  std::vector<char> data(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t r = read(fd, data.data() + got, data.size() - got);
    if (r <= 0) fail("cannot read", path);
    got += static_cast<size_t>(r);
  }
  close(fd);
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: create_floor FILES.tar OUT\n");
    return 2;
  }
  const std::vector<char> tar = read_whole(argv[1]);
  if (mkdir(argv[2], 0777) != 0) fail("cannot make", argv[2]);
  const int root = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) fail("cannot open", argv[2]);
  std::unordered_map<std::string, int> folders{{"", root}};  // open folders by path
  for (size_t at = 0; at + kBlock <= tar.size();) {
    const char* h = tar.data() + at;
    if (h[0] == '\0') break;  // the end blocks
    std::string name(h, strnlen(h, 100));
    const uint64_t size = octal(h + 124, 12);
    const char type = h[156];
    at += kBlock;
    if (name.compare(0, 2, "./") == 0) name.erase(0, 2);
    while (!name.empty() && name.back() == '/') name.pop_back();
    const size_t slash = name.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : name.substr(0, slash);
    const char* leaf = name.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    if (type == '5') {
      if (!name.empty()) {
        // Only the folders on the way to this one stay open (tar lists a folder's files
        // after it, before the next folder).
        for (auto it = folders.begin(); it != folders.end();) {
          const std::string& p = it->first;
          if (p.empty() || (name.compare(0, p.size(), p) == 0 && name[p.size()] == '/')) {
            ++it;
          } else {
            close(it->second);
            it = folders.erase(it);
          }
        }
        const int in = folders.at(parent);
        if (mkdirat(in, leaf, 0777) != 0) fail("cannot make", name);
        const int fd = openat(in, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) fail("cannot open", name);
        folders[name] = fd;
      }
    } else if (type == '0' || type == '\0') {
      const int fd = openat(folders.at(parent), leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) fail("cannot create", name);
      if (size != 0 && write(fd, tar.data() + at, size) != static_cast<ssize_t>(size)) fail("cannot write", name);
      if (close(fd) != 0) fail("cannot close", name);
    }
    at += (size + kBlock - 1) / kBlock * kBlock;
  }
  for (const auto& f : folders) close(f.second);
  return 0;
}
