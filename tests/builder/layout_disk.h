// N88-DISK BASIC disks of every layout (1D, 2D, 2DD, 2HD) for the tests, the fuzz seeds and
// the benchmark corpus, and files that hold several disks.
//
// Geometry (sector size 256 everywhere):
//   layout  cylinders x sides x sectors  per cluster  clusters  system track  directory  FAT; copies  reserved
//   1D      35 x 1 x 16                  8            70        C18 H0        1-12       14; 15 16    36 37
//   2D      40 x 2 x 16                  8            160       C18 H1        1-12       14; 15 16    74 75
//   2DD     80 x 2 x 16                  16           160       C40 H0        1-12       14; 15 16    80
//   2HD     77 x 2 x 26                  26           154       C35 H0        1-22       24; 25 26    0 1 70
// Cluster c is the `per cluster` sectors of track side c / (sectors / per cluster) from
// sector (c % that) * per cluster + 1; track side s is cylinder s / sides, head s % sides.
// A track side stands at track-table index 2C + H, or C on a 1D disk written with
// `one_sided_by_cylinder`.
//
// A fresh disk: FAT all 0xFF (free) but the reserved clusters (0xFE), directory sectors all
// 0xFF, every other byte zero. Files are placed from the lowest free cluster up, skipping
// clusters 0 and 1; a chain's last FAT value is 0xC0 + sectors used.
//
//     d88::LayoutDisk disk(d88::DiskKind::HD);
//     disk.add_file("PROG", 0x80, program);
//     d88::Bytes both = d88::concat_disks({disk.build(), d88::VolumeWriter().build()});
#pragma once

#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"

namespace d88 {

enum class DiskKind { D1, D2, DD, HD };

struct Geometry {
  const char* name;
  unsigned cylinders, sides, sectors, per_cluster, clusters;
  unsigned sys_cylinder, sys_head, dir_sectors, fat_sector;
  std::vector<unsigned> reserved;
  uint8_t media;
  unsigned cluster_size() const { return per_cluster * 256; }
  unsigned sides_total() const { return cylinders * sides; }
  unsigned sys_side() const { return sys_cylinder * sides + sys_head; }
};
const Geometry& geometry(DiskKind kind);

class LayoutDisk {
 public:
  explicit LayoutDisk(DiskKind kind);

  const Geometry& geo() const { return *geo_; }
  uint8_t* cluster(unsigned c);
  uint8_t* sector(unsigned side, unsigned r);  // 256 bytes of sector r of a track side
  uint8_t* system_sector(unsigned r) { return sector(geo_->sys_side(), r); }
  void set_fat(unsigned c, uint8_t v) { fat_.at(c) = v; }
  uint8_t fat(unsigned c) const { return fat_.at(c); }
  uint8_t* dir_entry(unsigned index);  // 16 bytes
  // Each sector past the system track marked with its place (its track side and R in its
  // last two bytes), and the FAT put in its sector and copies now, as the build puts it:
  // every sector is then known before the build (for raw-image tests of sector order).
  void mark_sectors();

  // An N88 file (attribute 0x00 A, 0x01 M, 0x80 B) in freshly allocated clusters.
  Placed add_file(const std::string& name, uint8_t attr, const Bytes& bytes);

  std::string disk_name;
  uint8_t write_protect = 0x00;
  uint8_t media;                        // the layout's media byte unless changed
  bool one_sided_by_cylinder = false;   // 1D: cylinder C's track at table index C, not 2C
  uint8_t size_code = 1;                // N of every header, each holding 256 bytes
  bool hd_track0_128 = false;           // 2HD: track side 0 as 26 sectors of 128 bytes (N = 0)
  bool fat_copies = true;               // the FAT also into its two copy sectors

  Image to_image() const;
  Bytes build() const { return d88::build(to_image()); }

 private:
  const Geometry* geo_;
  Bytes data_;                 // every track side's sectors, side by side
  std::vector<uint8_t> fat_;   // 256 entries
};

// Disks back to back, then `tail` (padding, a stray byte, a broken header).
Bytes concat_disks(const std::vector<Bytes>& disks, const Bytes& tail = {});

}  // namespace d88
