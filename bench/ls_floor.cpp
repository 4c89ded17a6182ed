// ls_floor: the floor of listing a corpus of regular 2D N88 images, for bench/ls_vs_floor.sh.
//
// It makes only the reads the catalogue needs and nothing of the sector search: for each
// image, one pread of the header with its track table, one of sector 2 of track 0 (where a
// dialect signature would be), one of the directory track's records 1 to 14 (the directory
// and the FAT), and one of the first sector of each machine-language file, every place
// computed from the track table as a regular disk has it (records 1..16 in order, 256
// bytes each). It prints one line per file so that the work is not optimised away.
//
//     ls_floor IMAGE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string.h>

namespace {

constexpr unsigned kRecord = 16 + 256;

unsigned u16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool read_at(int fd, uint8_t* dest, size_t n, uint64_t at) {
  return pread(fd, dest, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// The file offset of the data of sector r (1..16) of track t, on a regular disk.
uint64_t sector_at(const uint8_t* header, unsigned t, unsigned r) {
  return u32(header + 0x20 + 4 * t) + (r - 1) * kRecord + 16;
}

}  // namespace

int main(int argc, char** argv) {
  static char out[1 << 16];
  std::setvbuf(stdout, out, _IOFBF, sizeof out);
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
    uint8_t header[0x2A0], ipl[256], track[14 * kRecord], first[256];
    if (fd < 0 || !read_at(fd, header, sizeof header, 0) || !read_at(fd, ipl, sizeof ipl, sector_at(header, 0, 2)) ||
        !read_at(fd, track, sizeof track, sector_at(header, 37, 1) - 16)) {
      std::fprintf(stderr, "ls_floor: %s: cannot be read\n", argv[i]);
      status = 1;
      if (fd >= 0) close(fd);
      continue;
    }
    const uint8_t* fat = track + 13 * kRecord + 16;
    bool micro = memmem(ipl, sizeof ipl, "PC-8001 Micro Disk Basic", 24) != nullptr;
    for (unsigned e = 0; e < 192; ++e) {
      const uint8_t* d = track + (e / 16) * kRecord + 16 + (e % 16) * 16;
      if (d[0] == 0xFF) break;
      if (d[0] == 0x00) continue;
      unsigned n = 0;
      for (unsigned c = d[10], guard = 0; c < 160 && guard < 160; c = fat[c], ++guard) {
        ++n;
        if (fat[c] >= 0xC0) break;
      }
      unsigned start = 0;
      if (!micro && d[9] == 0x01 && read_at(fd, first, sizeof first, sector_at(header, d[10] >> 1, d[10] & 1 ? 9 : 1)))
        start = u16(first);
      std::printf("%.9s %u %04X\n", reinterpret_cast<const char*>(d), n, start);
    }
    close(fd);
  }
  return status;
}
