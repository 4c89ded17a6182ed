// The FAT and the cluster chains of a Disk-BASIC volume (marks and rules in volume/fat.h).
//
// The FAT is the FAT sector of the layout's system track (2D: sector 14 of track 37, the
// 256 bytes of cluster 75 from byte 1280). The layout's reserved clusters (2D: 74 and 75,
// the directory track) are marked 0xFE on every Disk-BASIC volume. The reader measures and
// reads chains by the lenient rule.
#include "volume/fat.h"

#include <cstdio>
#include <cstring>

#include "volume/volume.h"

ChainWalk fat_walk(const uint8_t* fat, const DiskLayout& l, unsigned start, ChainRule rule, uint16_t* owner,
                   uint16_t id) {
  const unsigned limit = fat_chain_limit(l, rule);
  if (!owner) {
    // One chain alone: no other file's clusters to meet, only its own again (a loop).
    uint64_t seen[4] = {0, 0, 0, 0};
    if (start >= limit) return ChainWalk{STOP_BAD_START, 0, 0, start, start};
    uint32_t n = 0;
    for (unsigned c = start;;) {
      seen[c >> 6] |= uint64_t{1} << (c & 63);
      ++n;
      const uint8_t v = fat[c];
      if (fat_is_end(v)) {
        const bool sound = rule == CHAIN_LENIENT || fat_is_sound_end(l, v);
        return ChainWalk{sound ? STOP_END : STOP_BAD_END, n, v, c, v};
      }
      if (v >= limit) return ChainWalk{STOP_PAST_END, n, 0, c, v};
      if ((seen[v >> 6] >> (v & 63)) & 1) return ChainWalk{STOP_LOOP, n, 0, c, v};
      c = v;
    }
  }
  if (start >= limit) return ChainWalk{STOP_BAD_START, 0, 0, start, start};
  if (owner[start] != 0) return ChainWalk{STOP_SHARED, 0, 0, start, start};
  // A chain visits each cluster at most once: a second visit is a loop, and the walk then
  // names the cluster whose entry closes it.
  uint32_t n = 0;
  for (unsigned c = start;;) {
    owner[c] = id;
    ++n;
    const uint8_t v = fat[c];
    if (fat_is_end(v)) {
      const bool sound = rule == CHAIN_LENIENT || fat_is_sound_end(l, v);
      return ChainWalk{sound ? STOP_END : STOP_BAD_END, n, v, c, v};
    }
    if (v >= limit) return ChainWalk{STOP_PAST_END, n, 0, c, v};
    if (owner[v] == id) return ChainWalk{STOP_LOOP, n, 0, c, v};
    if (owner[v] != 0) return ChainWalk{STOP_SHARED, n, 0, c, v};
    c = v;
  }
}

uint32_t chain_walk_bytes(const DiskLayout& l, const ChainWalk& w) {
  if (w.stop != STOP_END) return 0;
  return (w.clusters - 1) * cluster_size(l) + kSectorSize * (w.last & l.end_mask);
}

void fat_free_chain(uint8_t* fat, const DiskLayout& l, unsigned start) {
  uint16_t owner[256] = {};
  fat_walk(fat, l, start, CHAIN_STRICT, owner);
  for (unsigned c = 0; c < l.clusters; ++c)
    if (owner[c] != 0) fat[c] = FAT_FREE;
}

unsigned fat_check(const FatView& v, const DiskLayout& l, bool values, FatFinding* out, unsigned cap) {
  unsigned n = 0;
  auto add = [&](uint8_t kind, int file, unsigned cluster, unsigned value, int other = -1, unsigned count = 0) {
    if (n < cap) out[n] = FatFinding{kind, file, other, cluster, value, count};
    ++n;
  };
  for (unsigned k = 0; k < 2; ++k) {
    if (!v.copies[k]) continue;
    unsigned first = 0, differ = 0;
    for (unsigned c = 0; c < l.clusters; ++c)
      if (v.copies[k][c] != v.fat[c] && differ++ == 0) first = c;
    if (differ != 0) add(FIND_FAT_COPY, -1, first, l.fat_copies[k], -1, differ);
  }
  if (values)
    for (unsigned c = 0; c < l.clusters; ++c) {
      const uint8_t f = v.fat[c];
      if (f < l.clusters || fat_is_sound_end(l, f) || f == FAT_RESERVED || f == FAT_FREE) continue;
      add(FIND_BAD_VALUE, -1, c, f);
    }
  uint16_t owner[256] = {};
  for (unsigned i = 0; i < v.files; ++i) {
    const int file = static_cast<int>(i);
    const ChainWalk w = fat_walk(v.fat, l, v.first_clusters[i], CHAIN_STRICT, owner, static_cast<uint16_t>(i + 1));
    switch (w.stop) {
      case STOP_END: break;
      case STOP_BAD_START: add(FIND_FIRST_CLUSTER, file, w.at, w.at); break;
      case STOP_PAST_END: add(FIND_PAST_END, file, w.at, w.next); break;
      case STOP_BAD_END: add(FIND_END_CODE, file, w.at, w.last); break;
      case STOP_LOOP: add(FIND_LOOP, file, w.next, 0); break;
      case STOP_SHARED: add(FIND_SHARED, file, w.next, 0, owner[w.next] - 1); break;
    }
  }
  for (unsigned c = 0; c < l.clusters; ++c) {
    const uint8_t f = v.fat[c];
    if (f == FAT_FREE || f == FAT_RESERVED || owner[c] != 0) continue;
    add(FIND_UNREACHABLE, -1, c, f);
  }
  return n;
}

int load_fat(Volume& vol) {
  const DiskLayout& l = vol_layout(vol);
  // The cluster is read up to the FAT sector; the rest of it is only checked.
  const unsigned upto = (l.fat_sector - 1u) % l.sectors_per_cluster + 1u;
  HeldMessage why;  // the read's failure, reported as the cause of "FAT unreadable"
  if (read_cl_part(vol.image, why.sink(), system_cluster(l, l.fat_sector), vol.cluster, upto) != 0) {
    report(vol, MSG_FAT_UNREADABLE, {}, why.cause());
    return FAT_UNREADABLE;
  }
  std::memcpy(vol.fat, vol.cluster + system_offset(l, l.fat_sector), sizeof vol.fat);
  bool marked = true;
  for (unsigned i = 0; i < l.reserved_count; ++i) marked = marked && vol.fat[l.reserved[i]] == FAT_RESERVED;
  if (marked) return CORE_OK;
  report(vol, MSG_NOT_DISK_BASIC);
  return FAT_NOT_DISK_BASIC;
}

uint32_t chain_clusters(const Volume& vol, unsigned start) {
  const ChainWalk w = fat_walk(vol.fat, vol_layout(vol), start, CHAIN_LENIENT);
  return w.stop == STOP_END ? w.clusters : 0;
}

uint32_t chain_bytes(const Volume& vol, unsigned start) {
  return chain_walk_bytes(vol_layout(vol), fat_walk(vol.fat, vol_layout(vol), start, CHAIN_LENIENT));
}


int read_chain(Volume& vol, unsigned start, uint8_t* dest, uint32_t capacity) {
  if (vol.tape) return read_tape_entry(vol, start, dest, capacity);
  const DiskLayout& l = vol_layout(vol);
  const uint32_t csize = cluster_size(l);
  if (start >= l.chain_limit) {
    report_cluster_out_of_range(vol.sink, start);
    return CORE_FAILED;
  }
  // A chain that runs into a loop would never end: it is refused before anything is read,
  // naming the cluster whose FAT entry closes the loop. So is one that names a cluster
  // past the disk's last.
  const ChainWalk w = fat_walk(vol.fat, l, start, CHAIN_LENIENT);
  if (w.stop == STOP_PAST_END) {
    report_cluster_out_of_range(vol.sink, w.next);
    return CORE_FAILED;
  }
  if (w.stop != STOP_END) {
    report(vol, MSG_CHAIN_LOOPS, {w.at});
    return CORE_FAILED;
  }
  uint32_t left = capacity;
  for (unsigned c = start;;) {
    // A cluster before the last is read straight into dest where it fits there; the last
    // one (and one that does not fit, read before it is refused, so that a sector missing
    // there is still told first) through the cluster buffer, which keeps it.
    uint8_t v = vol.fat[c];
    if (fat_is_end(v)) {
      if (read_cl(vol, c, vol.cluster) != 0) return CORE_FAILED;
      // The last cluster supplies at most its own bytes; a count of sectors beyond the
      // cluster's is filled with zeros.
      uint32_t want = kSectorSize * (v & l.end_mask);
      if (want > left) {
        report(vol, MSG_CHAIN_TOO_LONG, {c});
        return CORE_FAILED;
      }
      uint32_t have = want < csize ? want : csize;
      if (have != 0) std::memcpy(dest, vol.cluster, have);
      if (want > have) std::memset(dest + have, 0, want - have);
      return CORE_OK;
    }
    if (left < csize) {
      if (read_cl(vol, c, vol.cluster) != 0) return CORE_FAILED;
      report(vol, MSG_CHAIN_TOO_LONG, {c});
      return CORE_FAILED;
    }
    if (read_cl(vol, c, dest) != 0) return CORE_FAILED;
    dest += csize;
    left -= csize;
    c = v;
  }
}
