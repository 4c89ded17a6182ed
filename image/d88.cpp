// The D88 container: header check, track table and cluster reading.
//
// D88 header (all numbers little-endian)
//   offset  size  meaning
//   0x00    17    disk name, NUL-terminated (not read)
//   0x11    9     reserved
//   0x1A    1     write protect: 0x00 writable, 0x10 protected
//   0x1B    1     media: 0x00 2D, 0x10 2DD, 0x20 2HD
//   0x1C    4     disk size in bytes (at least 672, at most the file's size)
//   0x20    640   track table: 160 file offsets, track t = cylinder t>>1, head t&1
//
// Sector record: a 16-byte header, then the sector's data
//   offset  size  meaning
//   0       1     C, cylinder
//   1       1     H, head
//   2       1     R, sector number
//   3       1     N, size code (1 = 256 bytes)
//   4       2     number of sectors in the track (read from the track's first header)
//   6       1     density
//   7       1     deleted-data mark
//   8       1     status
//   9       5     reserved
//   14      2     size of the data that follows the header
//
// Cluster c (2048 bytes) is track c>>1 (C = c>>2, H = (c>>1)&1), sectors 1..8 when c is
// even and 9..16 when c is odd, each 256 bytes at (R - first R) * 256.
#include <cstdio>
#include <cstring>

#include "host/bytes.h"
#include "volume/volume.h"

namespace {

constexpr unsigned kHeaderCheckBytes = 48;
constexpr unsigned kTrackTableOffset = 0x20;
constexpr unsigned kSectorHeaderSize = 16;

}  // namespace

void report(const Volume& vol, const char* sjis_text) {
  if (vol.sink.report) vol.sink.report(vol.sink.ctx, sjis_text);
}

int check_d88_header(HostFile* f) {
  uint64_t file_size = host_size(f);
  if (file_size < kHeaderSize) return 1;
  uint8_t h[kHeaderCheckBytes];
  if (host_read(f, h, sizeof h) < sizeof h) return 1;
  uint8_t protect = h[0x1A];
  uint8_t media = h[0x1B];
  uint32_t disk_size = u32le(h + 0x1C);
  if (protect != 0x00 && protect != 0x10) return 1;
  if (media != 0x00 && media != 0x10 && media != 0x20) return 1;
  if (disk_size < kHeaderSize || disk_size > file_size) return 1;
  return 0;
}

void load_track_table(Volume& vol) {
  uint8_t raw[kTrackCount * 4];
  std::memset(raw, 0, sizeof raw);
  host_seek_set(vol.image.file, kTrackTableOffset);
  host_read(vol.image.file, raw, sizeof raw);
  for (unsigned t = 0; t < kTrackCount; ++t) vol.image.track_table[t] = u32le(raw + 4 * t);
  std::memset(vol.image.track_scan, SCAN_NONE, sizeof vol.image.track_scan);
}

static void sector_not_found(const Volume& vol, unsigned c, unsigned t, unsigned r) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "read_cl(): Sector not found CL=%u TR=%u R=%u", c, t, r);
  report(vol, msg);
}

// Walks the headers of track t once: up to the count of its first header, noting where
// the data of the first record of each sector R 1..16 of this track (C = t >> 1,
// H = t & 1, N = 1) lies. A search for any one sector from the track's first header
// would examine the same headers in the same order, so what it finds, and how it ends
// when it finds nothing, is read from here.
static void scan_track(Volume& vol, unsigned t) {
  DiskImage& img = vol.image;
  HostFile* f = img.file;
  uint64_t* at = img.sector_data[t];
  std::memset(at, 0, sizeof img.sector_data[t]);
  const uint8_t want_c = static_cast<uint8_t>(t >> 1);
  const uint8_t want_h = static_cast<uint8_t>(t & 1);
  uint8_t hdr[kSectorHeaderSize];
  host_seek_set(f, img.track_table[t]);
  if (host_read(f, hdr, sizeof hdr) < sizeof hdr) {
    img.track_scan[t] = SCAN_EMPTY;
    return;
  }
  host_seek_cur(f, -static_cast<int64_t>(kSectorHeaderSize));
  const unsigned count = u16le(hdr + 4);
  uint64_t pos = img.track_table[t];
  unsigned found = 0;
  img.track_scan[t] = SCAN_DONE;
  for (unsigned i = 0; i < count && found < 16; ++i) {
    if (host_read(f, hdr, sizeof hdr) < sizeof hdr) {
      img.track_scan[t] = SCAN_SHORT;
      return;
    }
    pos += kSectorHeaderSize;
    const unsigned r = hdr[2];
    if (hdr[0] == want_c && hdr[1] == want_h && hdr[3] == 1 && r >= 1 && r <= 16 && at[r - 1] == 0) {
      at[r - 1] = pos;
      ++found;
    }
    host_seek_cur(f, u16le(hdr + 14));
    pos += u16le(hdr + 14);
  }
}

int read_cl(Volume& vol, unsigned c, uint8_t* dest) {
  if (c >= 2 * kTrackCount) return 1;  // callers pass at most 255
  HostFile* f = vol.image.file;
  const unsigned t = c >> 1;
  const unsigned first_r = (c & 1) ? 9 : 1;
  if (vol.image.track_scan[t] == SCAN_NONE) scan_track(vol, t);
  for (unsigned r = first_r; r < first_r + 8; ++r) {
    const uint64_t data = vol.image.sector_data[t][r - 1];
    if (data == 0) {
      // A header read cut short ends the search without a message. A track that starts
      // at or too near the end of the file has nothing of it there: not found.
      if (vol.image.track_scan[t] != SCAN_SHORT) sector_not_found(vol, c, t, r);
      return 1;
    }
    host_seek_set(f, data);
    if (host_read(f, dest + (r - first_r) * kSectorSize, kSectorSize) < kSectorSize) {
      report(vol, "File Read error");
      return 1;
    }
  }
  return 0;
}
