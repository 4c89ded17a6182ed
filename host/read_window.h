// The read window that a host layer keeps for a file opened for reading.
//
// Reading an image is a long run of small reads and seeks (16-byte sector headers, 256-byte
// sectors), and every read of the system is a call into the kernel. The window holds one
// stretch of the file and serves reads from it; a read outside it refills the window with
// one positioned read from the wanted offset, and a read at least as large as the window
// goes straight to the caller's buffer. Seeks only move the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ReadWindow {
  uint64_t size;     // size at open (an image open for reading does not change under us)
  uint64_t pos;      // position of the next read
  uint64_t win_off;  // file offset of the window's first byte
  size_t win_len;    // bytes valid in the window

  void reset(uint64_t file_size) {
    size = file_size;
    pos = win_off = 0;
    win_len = 0;
  }

  // read_at(dest, n, offset) reads up to n bytes at offset and returns the count read.
  template <class ReadAt>
  size_t read(uint8_t* window, size_t cap, void* dest, size_t n, ReadAt read_at) {
    if (n == 0 || pos >= size) return 0;
    if (n > size - pos) n = static_cast<size_t>(size - pos);
    auto* d = static_cast<uint8_t*>(dest);
    if (pos < win_off || pos + n > win_off + win_len) {
      if (n >= cap) {
        size_t got = read_at(d, n, pos);
        pos += got;
        return got;
      }
      win_off = pos;
      win_len = read_at(window, cap, pos);
      if (n > win_len) n = win_len;
    }
    std::memcpy(d, window + (pos - win_off), n);
    pos += n;
    return n;
  }
};
