// Free space: the clusters a new file may take (the rule in volume/space.h).
#include "volume/space.h"


// A disk that does not mount as 2D is read in the first other layout whose system track
// shows its FAT (0xFE at its reserved clusters, copies that agree); the media byte decides
// their order. File data written onto the sectors where such a layout looks for its FAT
// could come to show one, and the disk would then read in that layout; so those sectors
// are guarded. 2HD's FAT sector 24 is past a 2DD track's 16, so a 2DD disk has guards on
// 1D's and 2D's system tracks only.
void find_layout_guards(DiskImage& img, LayoutGuards& out) {
  out.count = 0;
  if (img.layout == LAYOUT_2D) return;
  for (const LayoutChoice& c : kLayoutChoices) {
    if (c.id == img.layout && c.one_step == img.one_step) continue;
    const DiskLayout& l = kLayouts[c.id];
    const unsigned t = side_track(l, c.one_step, system_side(l));
    const unsigned rs[3] = {l.fat_sector, l.fat_copies[0], l.fat_copies[1]};
    for (unsigned r : rs) {
      const uint64_t at = probe_sector(img, c.id, c.one_step, t, r);
      if (at == 0 || at + kSectorSize > img.end || out.count == kLayoutGuards) continue;
      out.at[out.count++] = at;
    }
  }
}

namespace {

// The cluster of the disk's own layout that holds the guarded sector at file offset `at`:
// the one its record's C, H and R name, when the disk's own search finds that sector
// there. -1 when none does.
int guard_cluster(DiskImage& img, uint64_t at) {
  const DiskLayout& l = image_layout(img);
  uint8_t hdr[kSectorHeaderSize];
  if (at < img.base + kSectorHeaderSize ||
      image_read(img, at - kSectorHeaderSize, hdr, sizeof hdr) != sizeof hdr)
    return -1;
  const unsigned c = hdr[0], h = hdr[1], r = hdr[2];
  if (c >= l.cylinders || h >= l.sides || r < 1 || r > l.sectors_per_track) return -1;
  const unsigned side = c * l.sides + h;
  const unsigned t = side_track(l, img.one_step, side);
  if (probe_sector(img, img.layout, img.one_step, t, r) != at) return -1;
  return static_cast<int>(side * clusters_per_side(l) + (r - 1) / l.sectors_per_cluster);
}

}  // namespace

void closed_clusters(DiskImage& img, const LayoutGuards& guards, bool closed[256]) {
  const DiskLayout& l = image_layout(img);
  for (unsigned c = 0; c < 256; ++c) closed[c] = c == kIplCluster || c >= l.clusters;
  for (unsigned g = 0; g < guards.count; ++g) {
    const int c = guard_cluster(img, guards.at[g]);
    if (c >= 0) closed[c] = true;
  }
}

unsigned free_clusters(DiskImage& img, const uint8_t* fat) {
  LayoutGuards guards;
  find_layout_guards(img, guards);
  bool closed[256];
  closed_clusters(img, guards, closed);
  unsigned n = 0;
  for (unsigned c = 0; c < 256; ++c) n += cluster_takes_file(fat, closed, c) ? 1 : 0;
  return n;
}
