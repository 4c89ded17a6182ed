// Raw sector images: only the sectors' data, 256 bytes each, in the order cylinder 0 head 0
// sectors 1..n, cylinder 0 head 1, cylinder 1 head 0, ... (one-sided disks: head 0 of each
// cylinder). Nothing else is in the file (no name, no write protection, no sector headers),
// so its size is the only thing that names its layout:
//   layout  cylinders x sides x sectors  bytes
//   2D      40 x 2 x 16                  327,680
//   1D      35 x 1 x 16                  143,360
//   2DD     80 x 2 x 16                  655,360
//   2HD     77 x 2 x 26                  1,025,024
//
// A raw image is read by laying it out as a D88 disk of its layout in memory (raw_to_d88):
// every sector a regular record, the header with no name, not write-protected, the media
// byte of the layout. A D88 disk is written as raw by reading each sector where the
// sector search finds it (d88_to_raw), and what the raw image cannot carry is listed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/d88.h"

// The size of a raw image of the layout.
constexpr uint64_t raw_size(const DiskLayout& l) {
  return static_cast<uint64_t>(side_count(l)) * l.sectors_per_track * kSectorSize;
}
// The layout whose raw image has exactly `size` bytes; LAYOUT_COUNT when none has.
uint8_t raw_layout_of_size(uint64_t size);

// The D88 disk (header, track table, records) of the raw image `raw` of layout `layout`
// (raw_size bytes), appended to out.
void raw_to_d88(const uint8_t* raw, uint8_t layout, std::string& out);

// What a D88 disk holds that its raw image does not: one row per kind of loss, with how
// many sectors (or disks) it touches and where the first one is.
enum RawLossKind : uint8_t {
  LOSS_NAME,          // the disk's name (text)
  LOSS_PROTECT,       // write protection
  LOSS_MISSING,       // a sector of the layout is not on the disk: its 256 bytes are zeros
  LOSS_SIZE,          // a record of the layout's place whose data is not 256 bytes (size)
  LOSS_SIZE_CODE,     // a 256-byte record whose header says another size code (N)
  LOSS_DUPLICATE,     // a second record of the same sector: only the first is kept
  LOSS_DELETED,       // a deleted-data mark
  LOSS_STATUS,        // a status byte other than 0 (status)
  LOSS_OUTSIDE,       // a record of a cylinder, head or sector the layout has not
  LOSS_KIND_COUNT
};
struct RawLoss {
  uint8_t kind;
  uint32_t count = 0;     // sectors of this kind
  uint8_t c = 0, h = 0, r = 0;  // the first one
  uint32_t value = 0;     // its size, size code or status
};

// Writes disk `img` (track table loaded) as the raw image of layout `layout` into out
// (raw_size bytes): each sector's 256 bytes where the sector search finds them (a
// one-sided disk in the track step that finds more of them), zeros for a missing one. The
// header h gives the name and write protection. losses gets one row per kind found.
void d88_to_raw(DiskImage& img, const DiskHeader& h, uint8_t layout, std::string& out, std::vector<RawLoss>& losses);
