// The FAT and the cluster chains of a Disk-BASIC volume.
//
// The FAT is the FAT sector of the layout's system track (2D: sector 14 of track 37, the
// 256 bytes of cluster 75 from byte 1280). Entry c describes cluster c:
//   0x00..0xBF  the next cluster of the chain (a 2D chain may name any of them; the other
//               layouts stop at their last cluster)
//   0xC0..0xFF  the last cluster; the bits of the layout's end mask are the sectors of it
//               the file uses (2D: the low four bits)
// The layout's reserved clusters (2D: 74 and 75, the directory track) are marked 0xFE on
// every Disk-BASIC volume.
#include <cstdio>
#include <cstring>

#include "volume/volume.h"

namespace {

constexpr uint8_t kEndMark = 0xC0;
constexpr uint8_t kDirMark = 0xFE;

inline bool is_end(uint8_t v) { return v >= kEndMark; }

// The chain from a valid start: how many clusters it has and the FAT value of its last
// one. A chain visits each cluster at most once; a second visit is a loop, and the walk then
// names the cluster whose entry closes it. A next cluster past the layout's clusters ends
// the walk too.
struct ChainWalk {
  uint32_t clusters;  // 0 for a loop or a cluster past the end
  uint8_t last;       // FAT value of the last cluster (0xC0..0xFF)
  unsigned loop_at;   // the cluster whose entry points back into the chain
  unsigned past;      // the cluster number past the end that the chain names (or 0)
};

ChainWalk walk_chain(const Volume& vol, unsigned start) {
  const unsigned limit = vol_layout(vol).chain_limit;
  bool seen[kMaxCluster + 1] = {};
  uint32_t n = 1;
  for (unsigned c = start;; ++n) {
    const uint8_t v = vol.fat[c];
    if (is_end(v)) return ChainWalk{n, v, 0, 0};
    if (v >= limit) return ChainWalk{0, 0, 0, v};
    seen[c] = true;
    if (seen[v]) return ChainWalk{0, 0, c, 0};
    c = v;
  }
}

static_assert(kLayouts[LAYOUT_2D].chain_limit == kMaxCluster + 1, "chain limits fit the walk");

uint32_t walk_bytes(const DiskLayout& l, const ChainWalk& w) {
  return w.clusters == 0 ? 0 : (w.clusters - 1) * cluster_size(l) + kSectorSize * (w.last & l.end_mask);
}

}  // namespace

int load_fat(Volume& vol) {
  const DiskLayout& l = vol_layout(vol);
  HeldMessage why;  // the read's failure, reported as the cause of "FAT unreadable"
  if (read_cl(vol.image, why.sink(), system_cluster(l, l.fat_sector), vol.cluster) != 0) {
    report(vol, MSG_FAT_UNREADABLE, {}, why.cause());
    return 3;
  }
  std::memcpy(vol.fat, vol.cluster + system_offset(l, l.fat_sector), sizeof vol.fat);
  bool marked = true;
  for (unsigned i = 0; i < l.reserved_count; ++i) marked = marked && vol.fat[l.reserved[i]] == kDirMark;
  if (marked) return 0;
  report(vol, MSG_NOT_DISK_BASIC);
  return 4;
}

uint32_t chain_clusters(const Volume& vol, unsigned start) {
  return start >= vol_layout(vol).chain_limit ? 0 : walk_chain(vol, start).clusters;
}

uint32_t chain_bytes(const Volume& vol, unsigned start) {
  if (start >= vol_layout(vol).chain_limit) return 0;
  return walk_bytes(vol_layout(vol), walk_chain(vol, start));
}


int read_chain(Volume& vol, unsigned start, uint8_t* dest, uint32_t capacity) {
  const DiskLayout& l = vol_layout(vol);
  const uint32_t csize = cluster_size(l);
  if (start >= l.chain_limit) {
    report_cluster_out_of_range(vol.sink, start);
    return 1;
  }
  // A chain that runs into a loop would never end: it is refused before anything is read,
  // naming the cluster whose FAT entry closes the loop. So is one that names a cluster
  // past the disk's last.
  const ChainWalk w = walk_chain(vol, start);
  if (w.clusters == 0) {
    if (w.past != 0)
      report_cluster_out_of_range(vol.sink, w.past);
    else
      report(vol, MSG_CHAIN_LOOPS, {w.loop_at});
    return 1;
  }
  uint32_t left = capacity;
  for (unsigned c = start;;) {
    if (read_cl(vol, c, vol.cluster) != 0) return 1;
    uint8_t v = vol.fat[c];
    if (is_end(v)) {
      // The last cluster supplies at most its own bytes; a count of sectors beyond the
      // cluster's is filled with zeros.
      uint32_t want = kSectorSize * (v & l.end_mask);
      if (want > left) {
        report(vol, MSG_CHAIN_TOO_LONG, {c});
        return 1;
      }
      uint32_t have = want < csize ? want : csize;
      if (have != 0) std::memcpy(dest, vol.cluster, have);
      if (want > have) std::memset(dest + have, 0, want - have);
      return 0;
    }
    if (left < csize) {
      report(vol, MSG_CHAIN_TOO_LONG, {c});
      return 1;
    }
    std::memcpy(dest, vol.cluster, csize);
    dest += csize;
    left -= csize;
    c = v;
  }
}
