/*
 * Gathers what a front end needs to draw a disk. track_view reads a disk's raw bytes and walks one
 * track in them, so it works without a mount; cluster_map needs a mounted Volume, whose FAT and
 * catalogue it reads to sort the clusters and find their owners.
 */
#include "lib/inside.h"

#include <algorithm>

#include "volume/fat.h"
#include "volume/space.h"

namespace {

// Sectors a track holds when the disk does not mount and its layout is unknown: 26 on a
// disk whose header says 2HD, the 16 of every other layout otherwise.
unsigned header_sectors_per_track(const DiskHeader& h) {
  return h.media == kLayouts[LAYOUT_2HD].media ? kLayouts[LAYOUT_2HD].sectors_per_track
                                               : kLayouts[LAYOUT_2D].sectors_per_track;
}

}  // namespace

int track_view(OpenedFile& f, unsigned n, unsigned track, TrackView& v) {
  v = TrackView{};
  // Disks are counted from 1, so n = 0 is refused before it is used as n - 1.
  if (!f.open || n == 0 || n > f.disks.size() || !f.vol.image.file) return 1;
  const DiskSlot& s = f.disks[n - 1];
  const uint64_t size = host_size(f.vol.image.file);
  const uint64_t end = std::min<uint64_t>(size, s.base + s.header.disk_size);
  v.bytes.resize(static_cast<size_t>(end > s.base ? end - s.base : 0));
  if (v.bytes.empty() || host_read_at(f.vol.image.file, s.base, v.bytes.data(), v.bytes.size()) != v.bytes.size()) {
    v.bytes.clear();
    return 1;
  }
  // The mounted layout is right for disk n only if n is the disk mounted; another disk of the file
  // falls back on its own header.
  const unsigned spt = f.disk == n && !f.vol.tape ? vol_layout(f.vol).sectors_per_track
                                                  : header_sectors_per_track(s.header);
  const uint8_t* d = v.bytes.data();
  const unsigned entries = track_table_entries(d, v.bytes.size());
  for (unsigned t = 0; t < entries; ++t)
    if (track_offset(d, v.bytes.size(), t) != 0) v.tracks.push_back(t);
  if (track < entries) v.records = walk_track(d, v.bytes.size(), track, spt, &v.irregular);
  return 0;
}

void cluster_map(Volume& vol, ClusterMap& m) {
  m = ClusterMap{};
  const DiskLayout& l = vol_layout(vol);
  m.layout = l.name;
  m.cluster_bytes = cluster_size(l);
  LayoutGuards guards;
  find_layout_guards(vol.image, guards);
  bool closed[256];
  closed_clusters(vol.image, guards, closed);
  uint16_t owner[256] = {};
  // Rows are stored plus one, so that 0 can mean "not reached": row 0 is kept as 1 and comes out
  // below as 0, while an unreached cluster comes out as -1.
  for (unsigned r = 0; r < vol.catalog_count; ++r)
    fat_walk(vol.fat, l, vol.catalog[r]->first_cluster, CHAIN_LENIENT, owner, static_cast<uint16_t>(r + 1));
  m.kinds.reserve(l.clusters);
  m.owner.reserve(l.clusters);
  for (unsigned c = 0; c < l.clusters; ++c) {
    const uint8_t v = vol.fat[c];
    char k = 'u';
    if (v == FAT_FREE) {
      k = cluster_takes_file(vol.fat, closed, c) ? 'f' : 'x';
      // Adds one for 'f' only. An 'x' cluster enters none of the counts, so the three may add up
      // to less than the number of clusters.
      m.free += k == 'f';
    } else if (v == FAT_RESERVED) {
      k = 'r';
      ++m.reserved;
    } else {
      ++m.used;
    }
    m.kinds += k;
    m.owner.push_back(owner[c] ? owner[c] - 1 : -1);
  }
}
