// The FAT and the cluster chains of a Disk-BASIC volume.
//
// The FAT is sector 14 of track 37: the 256 bytes of cluster 75 from byte 1280. Entry c
// describes cluster c:
//   0x00..0xBF  the next cluster of the chain
//   0xC0..0xFF  the last cluster; the low four bits are the sectors of it the file uses
// Clusters 74 and 75 (the directory track) are marked 0xFE on every Disk-BASIC volume.
#include <cstdio>
#include <cstring>

#include "volume/volume.h"

namespace {

constexpr uint8_t kEndMark = 0xC0;
constexpr uint8_t kDirMark = 0xFE;

inline bool is_end(uint8_t v) { return v >= kEndMark; }

// The chain from a start of 0..191: how many clusters it has and the FAT value of its last
// one. A chain visits each cluster at most once; a second visit is a loop, and the walk then
// names the cluster whose entry closes it.
struct ChainWalk {
  uint32_t clusters;  // 0 for a loop
  uint8_t last;       // FAT value of the last cluster (0xC0..0xFF)
  unsigned loop_at;   // the cluster whose entry points back into the chain
};

ChainWalk walk_chain(const Volume& vol, unsigned start) {
  bool seen[kMaxCluster + 1] = {};
  uint32_t n = 1;
  for (unsigned c = start;; ++n) {
    const uint8_t v = vol.fat[c];
    if (is_end(v)) return ChainWalk{n, v, 0};
    seen[c] = true;
    if (seen[v]) return ChainWalk{0, 0, c};
    c = v;
  }
}

}  // namespace

int load_fat(Volume& vol) {
  if (read_cl(vol, kFatCluster, vol.cluster) != 0) {
    report(vol, "FAT\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1");  // FATが読み込めません
    return 3;
  }
  std::memcpy(vol.fat, vol.cluster + kFatOffset, sizeof vol.fat);
  if (vol.fat[kDirCluster] == kDirMark && vol.fat[kFatCluster] == kDirMark) return 0;
  // Disk-BASICフォーマットではありません
  report(vol, "Disk-BASIC\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1");
  return 4;
}

uint32_t chain_clusters(const Volume& vol, unsigned start) {
  return start > kMaxCluster ? 0 : walk_chain(vol, start).clusters;
}

uint32_t chain_bytes(const Volume& vol, unsigned start) {
  if (start > kMaxCluster) return 0;
  const ChainWalk w = walk_chain(vol, start);
  return w.clusters == 0 ? 0 : (w.clusters - 1) * kClusterSize + kSectorSize * (w.last & 0x0F);
}

static void chain_error(const Volume& vol, const char* what, unsigned c) {
  char msg[80];
  std::snprintf(msg, sizeof msg, "read_chain(): %s CL=%02x", what, c);
  report(vol, msg);
}

int read_chain(Volume& vol, unsigned start, uint8_t* dest, uint32_t capacity) {
  if (start > kMaxCluster) {
    char msg[64];
    // ｸﾗｽﾀ番号が領域外です
    std::snprintf(msg, sizeof msg,
                  "\xb8\xd7\xbd\xc0\x94\xd4\x8d\x86\x82\xaa\x97\xcc\x88\xe6\x8aO\x82\xc5\x82\xb7 CL=%02x",
                  start);
    report(vol, msg);
    return 1;
  }
  // A chain that runs into a loop would never end: it is refused before anything is read,
  // naming the cluster whose FAT entry closes the loop.
  const ChainWalk w = walk_chain(vol, start);
  if (w.clusters == 0) {
    chain_error(vol, "Cluster chain loops", w.loop_at);
    return 1;
  }
  uint32_t left = capacity;
  for (unsigned c = start;;) {
    if (read_cl(vol, c, vol.cluster) != 0) return 1;
    uint8_t v = vol.fat[c];
    if (is_end(v)) {
      // The last cluster supplies at most its own 2048 bytes; a count of sectors beyond
      // eight is filled with zeros.
      uint32_t want = kSectorSize * (v & 0x0F);
      if (want > left) {
        chain_error(vol, "Chain longer than its file", c);
        return 1;
      }
      uint32_t have = want < kClusterSize ? want : kClusterSize;
      if (have != 0) std::memcpy(dest, vol.cluster, have);
      if (want > have) std::memset(dest + have, 0, want - have);
      return 0;
    }
    if (left < kClusterSize) {
      chain_error(vol, "Chain longer than its file", c);
      return 1;
    }
    std::memcpy(dest, vol.cluster, kClusterSize);
    dest += kClusterSize;
    left -= kClusterSize;
    c = v;
  }
}
