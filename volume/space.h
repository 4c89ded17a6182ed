// Free space: the clusters a new file may take, counted once for `toruvo ls` and taken by
// the writer, so that a disk's free figure is exactly what a put can fill.
//
// The machine's SAVE takes any cluster its FAT marks free (0xFF). A D88 file does not say
// which drive it came from, so the reader tells the disk's layout and dialect from bytes on
// the disk itself, and a file put over those bytes could change how the whole disk reads.
// A cluster takes a new file when
//   - its FAT entry is 0xFF (free) and it is one of the layout's clusters;
//   - it is not cluster 0: the IPL, whose sector 2 holds the dialect's signature;
//   - none of its sectors is one where the mount of another layout, tried before this one,
//     looks for its FAT (a layout guard below): on a regular 2DD disk clusters 36 and 37
//     (1D's and 2D's system track), on a 2HD disk 36, 37 and 80 (2DD's as well). A 2D disk
//     is tried first and always reads as 2D, so it has none.
// Fresh disks thus hold 1D 68 - 1 = 67, 2D 158 - 1 = 157, 2DD 159 - 3 = 156 and 2HD
// 151 - 3 = 148 free clusters. The writer also passes over a cluster of a damaged disk that
// misses a sector, or one whose sectors overlap a guarded sector in the file; those are
// found only by searching every track, which a catalogue never does.
#pragma once

#include <cstdint>

#include "image/d88.h"
#include "volume/fat.h"

// Cluster 0 begins with the IPL; its sector 2 carries the dialect's signature.
constexpr unsigned kIplCluster = 0;
// The FAT sectors (FAT and copies) of the other layouts and track steps a disk may be
// tried in before its own: 4 other choices of 3 sectors each at most.
constexpr unsigned kLayoutGuards = 16;

// The sectors of a disk where another layout tried before the disk's own looks for its
// FAT: their file offsets (data bytes), as that layout's search finds them.
struct LayoutGuards {
  unsigned count;
  uint64_t at[kLayoutGuards];
};

// The layout guards of the disk img is set to read (its layout and step as mounted).
void find_layout_guards(DiskImage& img, LayoutGuards& out);
// The clusters that never take a file whatever the FAT says, closed[c] true (256 entries):
// cluster 0, those past the layout's last, and each that holds a guarded sector (the one
// the guard's sector header names, where the disk's own search finds that sector).
void closed_clusters(DiskImage& img, const LayoutGuards& guards, bool closed[256]);
// Whether cluster c takes a new file: free in the FAT (256 entries) and not closed.
inline bool cluster_takes_file(const uint8_t* fat, const bool closed[256], unsigned c) {
  return c < 256 && !closed[c] && fat[c] == FAT_FREE;
}
// The free figure of a mounted disk: the clusters that take a new file.
unsigned free_clusters(DiskImage& img, const uint8_t* fat);
