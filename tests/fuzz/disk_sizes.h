// The disk sizes of a mutated D88 file kept within it, for the image fuzz targets' custom
// mutators.
#pragma once

#include <cstddef>
#include <cstdint>

// Walks the headers as the disks of a file and cuts the first disk size (header 0x1C)
// that runs past the input's end to what is left: a mutation that shortens the file would
// otherwise leave a disk size beyond its end, and the header check would reject nearly
// every such input. Sizes within the input stay, so files of several disks stay several.
inline void keep_disk_sizes_within(uint8_t* data, size_t size, uint32_t header_size) {
  for (size_t at = 0; at + 0x20 <= size;) {
    uint8_t* f = data + at + 0x1C;
    const uint32_t disk = static_cast<uint32_t>(f[0] | f[1] << 8 | f[2] << 16) |
                          static_cast<uint32_t>(f[3]) << 24;
    if (disk > size - at) {
      const uint32_t n = static_cast<uint32_t>(size - at);
      for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(n >> (8 * i));
      return;
    }
    if (disk < header_size) return;
    at += disk;
  }
}
