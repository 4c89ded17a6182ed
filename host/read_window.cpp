// The reads of a file opened for reading, the same on every system: through the file's
// window (host/read_window.h) over the system's positioned read.
#include "host/host.h"
#include "host/read_window.h"

size_t host_read(HostFile* f, void* dest, size_t n) {
  uint8_t* window = nullptr;
  ReadWindow& rw = host_read_window(f, window);
  return rw.read(window, kReadWindow, dest, n, [f](uint8_t* d, size_t k, uint64_t at) { return host_pread(f, d, k, at); });
}

size_t host_read_at(HostFile* f, uint64_t at, void* dest, size_t n) {
  uint8_t* window = nullptr;
  ReadWindow& rw = host_read_window(f, window);
  return rw.read_at_offset(window, kReadWindow, at, dest, n,
                           [f](uint8_t* d, size_t k, uint64_t off) { return host_pread(f, d, k, off); });
}
