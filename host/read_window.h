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

#include "host/host.h"
#include "host/limits.h"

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

  // A read at an offset, leaving the position: up to n bytes, as many as the file holds
  // there. Bytes the window holds come from it; the first read of the file, when it is a
  // small one at its start (the header checks of every kind of file, a D88 file's track
  // table and first records), fills the window from the start, so that the reads of the
  // file's first bytes that follow cost no call into the kernel. Any other read goes
  // straight to the caller's buffer.
  template <class ReadAt>
  size_t read_at_offset(uint8_t* window, size_t cap, uint64_t at, void* dest, size_t n, ReadAt read_at) {
    if (at >= size) return 0;
    if (n > size - at) n = static_cast<size_t>(size - at);
    auto* d = static_cast<uint8_t*>(dest);
    if (win_len == 0 && at == 0 && n < cap && pos == 0) {
      win_off = 0;
      win_len = read_at(window, cap, 0);
    }
    if (at >= win_off && at - win_off <= win_len && win_len - (at - win_off) >= n) {
      std::memcpy(d, window + (at - win_off), n);
      return n;
    }
    return read_at(d, n, at);
  }
};

// What the host layer of each system gives the reads both share (host/read_window.cpp:
// host_read through the window, host_read_at around it): the file's window, and a
// positioned read of up to n bytes at off that returns the count read (its failure kept
// for host_last_error).
struct HostFile;
ReadWindow& host_read_window(HostFile* f, uint8_t*& window);
size_t host_pread(HostFile* f, uint8_t* dest, size_t n, uint64_t off);

// Room for more of an input read whole into a buffer of its own (malloc: a pipe, a device),
// full at cap bytes: it grows (doubling from 64 KiB) up to kHostInputLimit + 1 bytes, the
// one byte past the limit telling that the input is too large. HOST_OK;
// HOST_ERR_TOO_LARGE when cap is past the limit already; HOST_ERR_NO_MEMORY (buf kept).
HostError host_input_room(uint8_t*& buf, size_t& cap);
