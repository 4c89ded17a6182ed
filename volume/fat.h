// The FAT of a Disk-BASIC disk: its marks, the one walk along a cluster chain, and the
// health check that `toruvo check` reports and the writer refuses damaged disks by.
//
// FAT (one byte per cluster of the layout, in the FAT sector of the system track and
// written identically into its two copies):
//   0x00 .. 0xBF   the next cluster of the chain
//   0xC0 + n       the last cluster; n (the layout's end mask of the value) sectors of it
//                  hold the file's bytes
//   0xFE           reserved (the system track; the IPL of a Micro disk)
//   0xFF           free
// Bytes past the layout's last cluster are no FAT entries.
//
// A chain is read by one of two rules, one named choice:
//   CHAIN_LENIENT  how the Windows program reads a disk, damaged or not: any value from
//                  0xC0 ends a chain (its sector count taken as it stands, 0xC0 adding no
//                  bytes), and a next cluster may be any below the layout's chain limit (2D:
//                  every value below 0xC0).
//   CHAIN_STRICT   what a sound disk holds, for the writer and the health check: a chain
//                  ends only with 0xC1 .. 0xC0 + sectors per cluster, and every cluster it
//                  names is one of the disk's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/d88.h"

constexpr uint8_t FAT_END = 0xC0;       // 0xC0 + sectors used: the last cluster of a chain
constexpr uint8_t FAT_RESERVED = 0xFE;
constexpr uint8_t FAT_FREE = 0xFF;

enum ChainRule : uint8_t {
  CHAIN_LENIENT = 0,
  CHAIN_STRICT = 1,
};

// Whether FAT value v ends a chain, and whether it is an end a sound chain has.
constexpr bool fat_is_end(uint8_t v) { return v >= FAT_END; }
constexpr bool fat_is_sound_end(const DiskLayout& l, uint8_t v) {
  return v > FAT_END && v <= FAT_END + l.sectors_per_cluster;
}

// How a walk along a chain ended.
enum ChainStop : uint8_t {
  STOP_END = 0,      // at an end value the rule takes (last)
  STOP_BAD_START,    // the first cluster is not one a chain may hold
  STOP_PAST_END,     // cluster `at` names `next`, which no chain may hold
  STOP_BAD_END,      // strict: cluster `at` ends the chain with `last`, no sound end
  STOP_LOOP,         // cluster `at` names `next`, already a cluster of this chain
  STOP_SHARED,       // cluster `at` names `next` (or the chain starts there), a cluster
                     // of the chain of file owner[next]
};

struct ChainWalk {
  ChainStop stop;
  uint32_t clusters;  // clusters of the chain walked, the last one included
  uint8_t last;       // STOP_END, STOP_BAD_END: the FAT value of the last cluster
  unsigned at;        // the cluster whose entry ended the walk (the start for a bad start)
  unsigned next;      // the cluster that entry names
};

// The clusters a chain may hold under a rule: 0 .. fat_chain_limit - 1.
constexpr unsigned fat_chain_limit(const DiskLayout& l, ChainRule rule) {
  return rule == CHAIN_STRICT ? l.clusters : l.chain_limit;
}

// Walks the chain from `start` through fat (256 bytes). owner (256 entries, 0: no file's),
// when given, is shared by the walks of several files: each cluster the walk passes is
// marked `id` (not 0), and a cluster already marked by another id ends the walk as shared.
ChainWalk fat_walk(const uint8_t* fat, const DiskLayout& l, unsigned start, ChainRule rule,
                   uint16_t* owner = nullptr, uint16_t id = 1);
// The file's size in bytes of a chain that ended at STOP_END: every cluster whole but the
// last, of which the sectors its end value counts.
uint32_t chain_walk_bytes(const DiskLayout& l, const ChainWalk& w);
// Marks every cluster of the (sound) chain from `start` free.
void fat_free_chain(uint8_t* fat, const DiskLayout& l, unsigned start);

// --- The health check ---

enum FatFindingKind : uint8_t {
  FIND_FAT_COPY = 0,     // a FAT copy sector differs from the FAT (value: its sector; count)
  FIND_FIRST_CLUSTER,    // a file's first cluster lies past the disk's last
  FIND_PAST_END,         // a chain names a next cluster past the disk's last (value)
  FIND_END_CODE,         // a chain ends with no sound end value (value)
  FIND_LOOP,             // a chain comes back to one of its own clusters
  FIND_SHARED,           // a chain runs into a cluster of another file's (other)
  FIND_UNREACHABLE,      // a cluster marked used that no file's chain reaches (value)
  FIND_BAD_VALUE,        // a FAT entry that is no cluster, end code, 0xFE or 0xFF (value)
};

struct FatFinding {
  uint8_t kind;
  int file;          // the file's index in the list checked, or -1
  int other;         // FIND_SHARED: the file that holds the cluster, else -1
  unsigned cluster;
  unsigned value;
  unsigned count;    // FIND_FAT_COPY: entries that differ (the first at `cluster`)
};

// What the check is given: the FAT, its copy sectors, and the first cluster of each file in
// directory order.
struct FatView {
  const uint8_t* fat;
  const uint8_t* copies[2];   // the bytes of the layout's fat_copies sectors (nullptr: not read)
  const uint8_t* first_clusters;
  unsigned files;
};

// The findings of a disk's FAT, in this order: the copies that differ; with `values` the
// FAT entries that are no value of a sound FAT at all (FIND_BAD_VALUE: the writer names
// them first; `toruvo check` shows such a cluster as unreachable or in the chain that
// reaches it, so a disk has findings with `values` exactly when it has them without);
// then each file's chain in turn, walked strictly with one owner map; then the used
// clusters no chain reaches. Writes at most cap findings to out and returns how many
// there are.
unsigned fat_check(const FatView& v, const DiskLayout& l, bool values, FatFinding* out, unsigned cap);
