// N88-DISK BASIC disks of every layout; see layout_disk.h.
#include "tests/builder/layout_disk.h"

#include <cstring>
#include <stdexcept>

namespace d88 {

const Geometry& geometry(DiskKind kind) {
  // Static, since each LayoutDisk keeps a pointer to its entry. The numbers must agree: for 2D, 40
  // x 2 x 16 sectors / 8 per cluster = 160 clusters, and system side 18 * 2 + 1 = 37 covers
  // reserved clusters 74 and 75.
  static const Geometry g1d{"1D", 35, 1, 16, 8, 70, 18, 0, 12, 14, {36, 37}, 0x00};
  static const Geometry g2d{"2D", 40, 2, 16, 8, 160, 18, 1, 12, 14, {74, 75}, 0x00};
  static const Geometry g2dd{"2DD", 80, 2, 16, 16, 160, 40, 0, 12, 14, {80}, 0x10};
  static const Geometry g2hd{"2HD", 77, 2, 26, 26, 154, 35, 0, 22, 24, {0, 1, 70}, 0x20};
  switch (kind) {
    case DiskKind::D1: return g1d;
    case DiskKind::D2: return g2d;
    case DiskKind::DD: return g2dd;
    default: return g2hd;
  }
}

LayoutDisk::LayoutDisk(DiskKind kind)
    : media(geometry(kind).media), geo_(&geometry(kind)), fat_(256, 0xFF) {
  data_.assign(size_t{geo_->sides_total()} * geo_->sectors * 256, 0);
  // 0xFE keeps add_file from allocating these clusters, as it takes only those marked 0xFF.
  for (unsigned c : geo_->reserved) fat_[c] = 0xFE;
  for (unsigned r = 1; r <= geo_->dir_sectors; ++r) std::memset(system_sector(r), 0xFF, 256);
}

// Clusters and sectors are two views of the same bytes: on 2D, cluster 75 starts at 75 * 2048 =
// 153600, which is side 37, sector 9.
uint8_t* LayoutDisk::cluster(unsigned c) {
  if (c >= geo_->clusters) throw std::invalid_argument("cluster beyond the disk");
  return data_.data() + size_t{c} * geo_->cluster_size();
}

uint8_t* LayoutDisk::sector(unsigned side, unsigned r) {
  if (side >= geo_->sides_total() || r < 1 || r > geo_->sectors) throw std::invalid_argument("no such sector");
  return data_.data() + (size_t{side} * geo_->sectors + (r - 1)) * 256;
}

uint8_t* LayoutDisk::dir_entry(unsigned index) {
  if (index >= geo_->dir_sectors * 16) throw std::invalid_argument("directory entry beyond the directory");
  return system_sector(1 + index / 16) + (index % 16) * 16;
}

Placed LayoutDisk::add_file(const std::string& name, uint8_t attr, const Bytes& bytes) {
  const size_t csize = geo_->cluster_size();
  const size_t n = bytes.empty() ? 1 : (bytes.size() + csize - 1) / csize;
  Placed p;
  // The whole chain is picked before anything is written, so a full disk throws with data and FAT
  // unchanged.
  for (unsigned c = 2; c < geo_->clusters && p.clusters.size() < n; ++c)
    if (fat_[c] == 0xFF) p.clusters.push_back(static_cast<uint8_t>(c));
  if (p.clusters.size() < n) throw std::length_error("disk full");
  for (size_t i = 0; i < n; ++i) {
    const size_t from = i * csize;
    const size_t len = bytes.size() > from ? std::min(csize, bytes.size() - from) : 0;
    if (len) std::memcpy(cluster(p.clusters[i]), bytes.data() + from, len);
    fat_[p.clusters[i]] = i + 1 < n ? p.clusters[i + 1] : 0;
  }
  const size_t rest = bytes.size() - (n - 1) * csize;
  // The last link counts the sectors used: 5000 bytes on 2D take 3 clusters, 904 bytes remain, so
  // 4 sectors and 0xC4. An empty file gets one cluster and 0xC0.
  p.end_value = static_cast<uint8_t>(0xC0 + (rest + 255) / 256);
  fat_[p.clusters.back()] = p.end_value;
  p.first_cluster = p.clusters.front();
  // Only an entry starting with 0xFF is taken, so deleted ones (0x00) are not reused. With none
  // left, dir_entry throws and ends the loop.
  for (unsigned i = 0;; ++i) {
    uint8_t* e = dir_entry(i);
    if (e[0] != 0xFF) continue;
    std::memset(e, 0, 16);
    auto nm = dir_name(name);
    std::memcpy(e, nm.data(), 9);
    e[9] = attr;
    e[10] = p.first_cluster;
    p.dir_index = i;
    break;
  }
  return p;
}

Image LayoutDisk::to_image() const {
  LayoutDisk copy = *this;  // the FAT goes into the system track of the copy
  std::memcpy(copy.system_sector(geo_->fat_sector), fat_.data(), 256);
  if (fat_copies) {
    std::memcpy(copy.system_sector(geo_->fat_sector + 1), fat_.data(), 256);
    std::memcpy(copy.system_sector(geo_->fat_sector + 2), fat_.data(), 256);
  }
  Image img;
  img.name = disk_name;
  img.write_protect = write_protect;
  img.media = media;
  for (unsigned s = 0; s < geo_->sides_total(); ++s) {
    const unsigned cyl = s / geo_->sides, head = s % geo_->sides;
    // One-sided disks use every second track slot (cylinder 18 in slot 36) unless
    // one_sided_by_cylinder packs them (slot 18).
    const unsigned t = geo_->sides == 1 ? (one_sided_by_cylinder ? cyl : 2 * cyl) : s;
    Track& track = img.tracks.at(t);
    for (unsigned r = 1; r <= geo_->sectors; ++r) {
      const uint8_t* d = copy.sector(s, r);
      // Side 0 then gets N = 0 and only the first 128 bytes of each sector; the other half is left
      // out of the image.
      const bool small = hd_track0_128 && s == 0;
      track.records.push_back(sector_with(static_cast<uint8_t>(cyl), static_cast<uint8_t>(head),
                                          static_cast<uint8_t>(r), small ? 0 : size_code,
                                          Bytes(d, d + (small ? 128 : 256))));
    }
  }
  return img;
}

Bytes concat_disks(const std::vector<Bytes>& disks, const Bytes& tail) {
  Bytes out;
  for (const Bytes& d : disks) out.insert(out.end(), d.begin(), d.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace d88

namespace d88 {

// Stamps side and sector number into the last two bytes of each sector outside the system side, so
// a misplaced read shows. It overwrites file data there, and a later add_file can overwrite the
// stamps.
void LayoutDisk::mark_sectors() {
  const Geometry& g = *geo_;
  for (unsigned s = 0; s < g.sides_total(); ++s)
    for (unsigned r = 1; r <= g.sectors; ++r)
      if (s != g.sys_side()) {
        sector(s, r)[254] = static_cast<uint8_t>(s);
        sector(s, r)[255] = static_cast<uint8_t>(r);
      }
  // A snapshot of the FAT in all three sectors. to_image refreshes the first, but the other two
  // only when fat_copies is set.
  for (unsigned k = 0; k < 3; ++k)
    for (unsigned c = 0; c < 256; ++c) system_sector(g.fat_sector + k)[c] = fat(c);
}

}  // namespace d88
