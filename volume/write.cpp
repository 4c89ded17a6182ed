// Writing Disk-BASIC disks in memory; see write.h.
//
// The directory entry is written as volume/dirent.h describes it.
//
// The FAT is written as a sound disk holds it (volume/fat.h): chains of the disk's own
// clusters ending in 0xC0 + sectors used (1 .. sectors per cluster), the same 256 bytes in
// the FAT sector and its two copies.
#include "volume/write.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/bytes.h"

namespace {

// Where common D88 files put track 0: after a track table of 164 entries.
constexpr unsigned kFirstTrackAt = kTrackTableEndMax;
constexpr unsigned kRecordBytes = kSectorHeaderSize + kSectorSize;

// A freshly formatted disk holds this byte in every sector the format does not set
// otherwise: the directory (all 0xFF, as on every formatted disk) shows the format's fill.
constexpr uint8_t kFormatFill = 0xFF;
constexpr uint8_t kIdFill = 0x00;            // the ID sector of a data disk





// Where a file is placed: the clusters that take a new file (volume/space.h), but those of
// a damaged disk that miss a sector or overlap a guarded one (see wv_open).
bool allocatable(const WriteVolume& v, unsigned c) { return cluster_takes_file(v.fat, v.blocked, c); }

// The order in which clusters are given to a new file. Where the machine's own order is
// not known, the clusters nearest the directory track come first, so that a file is read
// with the shortest head movement from the directory: the track sides at distance 1, 2, ...
// from the system track, the side below it before the side above it, and the clusters of a
// side in ascending order.
unsigned allocation_order(const DiskLayout& lay, unsigned* out) {
  const unsigned per = clusters_per_side(lay);
  const unsigned sides = lay.clusters / per;
  unsigned n = 0;
  auto take_side = [&](unsigned s) {
    for (unsigned k = 0; k < per; ++k) out[n++] = s * per + k;
  };
  const unsigned sys = system_side(lay);
  take_side(sys);
  for (unsigned d = 1; d < sides; ++d) {
    if (sys >= d) take_side(sys - d);
    if (sys + d < sides) take_side(sys + d);
  }
  return n;
}

// A refusal to write a damaged disk: one of the MSG_DAMAGE_* messages.
void refuse_damaged(const WriteVolume& v, uint16_t id, std::initializer_list<MsgArg> args = {}) {
  sink_report(v.sink, id, args);
}

void sector_missing(const MessageSink& sink, unsigned side, unsigned r) {
  sink_report(sink, MSG_SECTOR_MISSING_NO_WRITE, {side, r});
}

}  // namespace

const DiskLayout* find_layout(const char* name) {
  for (const DiskLayout& lay : kLayouts)
    if (std::strcmp(lay.name, name) == 0) return &lay;
  return nullptr;
}

// --- Blank disks ---

size_t blank_disk_size(const DiskLayout& lay) {
  return kFirstTrackAt + static_cast<size_t>(side_count(lay)) * lay.sectors_per_track * kRecordBytes;
}

void make_blank_disk(const DiskLayout& lay, bool micro, const char* disk_name, uint8_t* out) {
  const size_t total = blank_disk_size(lay);
  const unsigned spt = lay.sectors_per_track;
  std::memset(out, 0, kFirstTrackAt);
  write_d88_header(disk_name, 0x00, lay.media, static_cast<uint32_t>(total), out);
  // Sector r of track side s; the tracks follow each other in side order.
  auto sector_at = [&](unsigned s, unsigned r) {
    return out + kFirstTrackAt + (static_cast<size_t>(s) * spt + r - 1) * kRecordBytes + kSectorHeaderSize;
  };
  for (unsigned s = 0; s < side_count(lay); ++s) {
    const unsigned cyl = s / lay.sides, head = s % lay.sides;
    set_track_offset(out, 2 * cyl + head, static_cast<uint32_t>(sector_at(s, 1) - kSectorHeaderSize - out));
    for (unsigned r = 1; r <= spt; ++r) {
      uint8_t* h = sector_at(s, r) - kSectorHeaderSize;
      const RecordHeader rec{static_cast<uint8_t>(cyl), static_cast<uint8_t>(head), static_cast<uint8_t>(r), 1,
                             static_cast<uint16_t>(spt), 0, 0, 0, kSectorSize};
      write_record_header(rec, h);
      std::memset(h + kSectorHeaderSize, kFormatFill, kSectorSize);
    }
  }
  // The system track: directory (already the fill, 0xFF), ID sector, FAT and copies.
  uint8_t fat[256];
  std::memset(fat, FAT_FREE, sizeof fat);
  for (unsigned i = 0; i < lay.reserved_count; ++i) fat[lay.reserved[i]] = FAT_RESERVED;
  if (micro) {
    for (unsigned c = 0; c < clusters_per_side(lay); ++c) fat[c] = FAT_RESERVED;
    std::memcpy(sector_at(0, kSignatureSector) + kSignatureAt - (kSignatureSector - 1) * kSectorSize, kMicroSignature,
                kSignatureLength);
  }
  const unsigned sys = system_side(lay);
  std::memset(sector_at(sys, lay.id_sector), kIdFill, kSectorSize);
  std::memcpy(sector_at(sys, lay.fat_sector), fat, sizeof fat);
  for (uint8_t copy : lay.fat_copies) std::memcpy(sector_at(sys, copy), fat, sizeof fat);
}

// --- A file by its type and addresses ---

FileFault make_file(uint8_t os_type, const NewFile& s, std::vector<uint8_t>& bytes, PutFile& f) {
  const bool micro = os_type == OS_MICRO;
  std::memcpy(f.name, s.name, sizeof f.name);
  f.load = f.exec = 0;
  bytes.assign(s.body, s.body + s.size);
  switch (s.type) {
    case TYPE_BASIC:
      f.attr = ATTR_BASIC;
      if (micro) f.load = f.exec = MICRO_BASIC_LOAD;
      break;
    case TYPE_ASCII:
      if (micro) return FILE_NO_ASCII_TYPE;
      f.attr = ATTR_ASCII;
      if (bytes.empty() || bytes.back() != kAsciiEnd) bytes.push_back(kAsciiEnd);
      break;
    default:
      if (static_cast<size_t>(s.load) + s.size > 0x10000) return FILE_PAST_FFFF;
      if (s.has_exec && !micro) return FILE_NO_EXEC;
      f.attr = ATTR_MACHINE;
      if (micro) {
        f.load = s.load;
        f.exec = s.has_exec ? s.exec : s.load;
      } else {
        const unsigned end = (s.load + s.size) & 0xFFFF;
        const uint8_t header[kMachineHeaderSize] = {static_cast<uint8_t>(s.load & 0xFF), static_cast<uint8_t>(s.load >> 8),
                                                    static_cast<uint8_t>(end & 0xFF), static_cast<uint8_t>(end >> 8)};
        bytes.insert(bytes.begin(), header, header + kMachineHeaderSize);
      }
      break;
  }
  if (bytes.empty()) return FILE_EMPTY;
  f.data = bytes.data();
  f.size = bytes.size();
  return FILE_MADE;
}

int read_machine_header(const uint8_t* data, size_t n, uint16_t& load, unsigned& named) {
  if (n < kMachineHeaderSize) return 1;
  load = static_cast<uint16_t>(u16le(data));
  const unsigned end = u16le(data + 2);
  const size_t body = n - kMachineHeaderSize;
  named = (end - load) & 0xFFFF;
  return named != (body & 0xFFFF) || body > 0xFFFF ? 2 : 0;
}

// --- A volume opened for writing ---

uint8_t* wv_entry(const WriteVolume& v, unsigned i) {
  return v.dir[i / (kSectorSize / kDirEntrySize)] + (i % (kSectorSize / kDirEntrySize)) * kDirEntrySize;
}

static unsigned name_hash(const uint8_t name[9]) {
  unsigned h = 0;
  for (unsigned k = 0; k < 9; ++k) h = h * 31 + name[k];
  return h % 64;
}

static void index_name(WriteVolume& v, unsigned i) {
  const unsigned h = name_hash(wv_entry(v, i));
  v.name_next[i] = v.name_head[h];
  v.name_head[h] = static_cast<int16_t>(i);
}

static void unindex_name(WriteVolume& v, unsigned i) {
  for (int16_t* at = &v.name_head[name_hash(wv_entry(v, i))]; *at >= 0; at = &v.name_next[*at])
    if (*at == static_cast<int16_t>(i)) {
      *at = v.name_next[i];
      return;
    }
}

// The index of the used entries, in directory order up to the end mark.
static void index_names(WriteVolume& v) {
  std::memset(v.name_head, 0xFF, sizeof v.name_head);
  for (unsigned i = 0; i < v.entries; ++i) {
    const uint8_t first = wv_entry(v, i)[0];
    if (first == kEntryEnd) break;
    if (first != kEntryDeleted) index_name(v, i);
  }
}

int wv_find(const WriteVolume& v, const uint8_t name[9]) {
  // Of several entries of one name, the first in directory order.
  int found = -1;
  for (int i = v.name_head[name_hash(name)]; i >= 0; i = v.name_next[i]) {
    const uint8_t* e = wv_entry(v, static_cast<unsigned>(i));
    if (!entry_is_deleted(e) && std::memcmp(e, name, kDirNameSize) == 0 && (found < 0 || i < found)) found = i;
  }
  return found;
}

unsigned wv_free_clusters(const WriteVolume& v) {
  unsigned n = 0;
  for (unsigned c = 0; c < v.layout->clusters; ++c) n += allocatable(v, c) ? 1 : 0;
  return n;
}

// The health check of the disk's FAT as `toruvo check` makes it (volume/fat.h), with the
// FAT entries that are no value of a FAT named first: a disk is written only when it has
// no finding, so that every disk the writer leaves passes the check.
static int check_fat(WriteVolume& v) {
  const DiskLayout& lay = *v.layout;
  uint8_t first[kMaxDirEntries];
  unsigned entry_of[kMaxDirEntries];
  unsigned files = 0;
  for (unsigned i = 0; i < v.entries; ++i) {
    const uint8_t* e = wv_entry(v, i);
    if (entry_is_end(e)) break;
    if (entry_is_deleted(e)) continue;
    entry_of[files] = i;
    first[files++] = entry_first_cluster(e);
  }
  const FatView view{v.fat, {v.fat_copy[1], v.fat_copy[2]}, first, files};
  FatFinding f;
  if (fat_check(view, lay, true, &f, 1) == 0) return 0;
  char name[10] = "";
  if (f.file >= 0) clean_name(reinterpret_cast<const char*>(wv_entry(v, entry_of[f.file])), name);
  switch (f.kind) {
    case FIND_FAT_COPY: refuse_damaged(v, MSG_DAMAGE_FAT_COPIES); break;
    case FIND_BAD_VALUE: refuse_damaged(v, MSG_DAMAGE_FAT_ENTRY, {f.cluster, f.value}); break;
    case FIND_LOOP: refuse_damaged(v, MSG_DAMAGE_CHAIN_LOOPS, {disk_name_arg(name), f.cluster}); break;
    case FIND_SHARED: refuse_damaged(v, MSG_DAMAGE_CHAIN_SHARED, {disk_name_arg(name), f.cluster}); break;
    case FIND_UNREACHABLE: refuse_damaged(v, MSG_DAMAGE_UNREACHABLE, {f.cluster, f.value}); break;
    default:
      // A chain that starts or goes on past the disk's last cluster, or into a free or a
      // reserved one: the cluster it runs into.
      refuse_damaged(v, MSG_DAMAGE_CHAIN_FOREIGN, {disk_name_arg(name), f.kind == FIND_PAST_END ? f.value : f.cluster});
      break;
  }
  return 1;
}

// The 256 bytes of sector r of track side `side`, where the reader finds them; nullptr
// when the disk has no such sector, or none that can take 256 bytes.
static uint8_t* find_sector(const WriteVolume& v, unsigned side, unsigned r) {
  return sector_bytes(*v.image, side_track(*v.layout, v.image->one_step, side), r);
}

// The tracks whose headers the reader may walk for this disk: every track of its layout
// (kWalkOwn), and the system tracks of the layouts it may try before it (kWalkGuard; see
// guard_other_layouts).
constexpr uint8_t kWalkOwn = 1;
constexpr uint8_t kWalkGuard = 2;
static void walked_tracks(const WriteVolume& v, uint8_t out[kTrackCount]) {
  std::memset(out, 0, kTrackCount);
  const DiskLayout& lay = *v.layout;
  if (v.image->layout != LAYOUT_2D)
    for (const LayoutChoice& c : kLayoutChoices) {
      const DiskLayout& l = kLayouts[c.id];
      const unsigned t = side_track(l, c.one_step, system_side(l));
      if (t < kTrackCount) out[t] = kWalkGuard;
    }
  for (unsigned s = 0; s < side_count(lay); ++s) {
    const unsigned t = side_track(lay, v.image->one_step, s);
    if (t < kTrackCount) out[t] = kWalkOwn;
  }
}

// A fingerprint of the sector headers of those tracks as the reader would walk them.
// Another layout's system track whose entry lies inside the header (0: no such track) is
// no track of the disk: a walk from there runs through the header and on at random, and is
// left to the read-back of the new image. The disk's own tracks are walked wherever their
// entries point, as the reader walks them.
static uint64_t header_print(const WriteVolume& v) {
  DiskImage& img = *v.image;
  uint8_t walk[kTrackCount];
  walked_tracks(v, walk);
  uint64_t h = 1469598103934665603ull;
  for (unsigned t = 0; t < kTrackCount; ++t) {
    if (walk[t] == 0 || (walk[t] == kWalkGuard && img.track_table[t] < kHeaderSize)) continue;
    h = track_print(img, t, h);
  }
  return h;
}

// The sectors where another layout tried before the disk's own looks for its FAT
// (volume/space.h): their bytes are noted, and wv_commit refuses a change that altered them.
static void guard_other_layouts(WriteVolume& v) {
  LayoutGuards g;
  find_layout_guards(*v.image, g);
  v.guarded = g.count;
  for (unsigned k = 0; k < g.count; ++k) {
    v.guard_at[k] = g.at[k];
    std::memcpy(v.guard_bytes[k], v.image->bytes + g.at[k], kSectorSize);
  }
  closed_clusters(*v.image, g, v.blocked);
}

static bool overlaps(uint64_t a, uint64_t b) { return a < b + kSectorSize && b < a + kSectorSize; }

// Where each cluster's sectors lie (nullptr: missing or too short), cluster by cluster.
struct ClusterSectors {
  const uint8_t* at[256][kMaxSectorsPerTrack];
};

// Notes the clusters whose sectors share a byte with a sector of another cluster, or two of
// whose own sectors do: the sectors in order of place, each compared with the
// furthest-reaching one before it. The directory and the FAT are sectors of the system
// track's clusters, found by the same search, so they are among them.
static void note_overlaps(WriteVolume& v, const ClusterSectors& cs) {
  const DiskLayout& lay = *v.layout;
  struct Placed {
    const uint8_t* at;
    unsigned cluster;
  };
  std::unique_ptr<Placed[]> all(new Placed[256 * kMaxSectorsPerTrack]);
  unsigned n = 0;
  for (unsigned c = 0; c < lay.clusters; ++c)
    for (unsigned k = 0; k < lay.sectors_per_cluster; ++k)
      if (cs.at[c][k]) all[n++] = Placed{cs.at[c][k], c};
  auto by_place = [](const Placed& a, const Placed& b) { return a.at < b.at; };
  if (!std::is_sorted(all.get(), all.get() + n, by_place)) std::sort(all.get(), all.get() + n, by_place);
  unsigned reach = 0;  // the sector before that reaches furthest
  for (unsigned i = 1; i < n; ++i) {
    if (all[i].at < all[reach].at + kSectorSize) v.overlapping[all[i].cluster] = v.overlapping[all[reach].cluster] = true;
    if (all[i].at > all[reach].at) reach = i;
  }
}

int wv_open(WriteVolume& v, Volume& vol) {
  std::memset(&v, 0, sizeof v);
  std::memset(v.name_head, 0xFF, sizeof v.name_head);  // no entry indexed yet
  const DiskLayout& lay = vol_layout(vol);
  v.image = &vol.image;
  v.layout = &lay;
  v.os_type = vol.os_type;
  v.sink = vol.sink;
  v.entries = lay.dir_entries;
  if (!vol.image.bytes) {
    sink_report(v.sink, MSG_NOT_IN_MEMORY);
    return WRITE_FAILED;
  }
  const unsigned sys = system_side(lay);
  for (unsigned k = 0; k < lay.dir_sectors; ++k) {
    v.dir[k] = find_sector(v, sys, 1 + k);
    if (!v.dir[k]) {
      sector_missing(v.sink, sys, 1 + k);
      return WRITE_FAILED;
    }
  }
  const unsigned fat_sectors[kFatCopies] = {lay.fat_sector, lay.fat_copies[0], lay.fat_copies[1]};
  for (unsigned k = 0; k < kFatCopies; ++k) {
    v.fat_copy[k] = find_sector(v, sys, fat_sectors[k]);
    if (!v.fat_copy[k]) {
      sector_missing(v.sink, sys, fat_sectors[k]);
      return WRITE_FAILED;
    }
  }
  v.header_print = header_print(v);
  guard_other_layouts(v);
  // The reader reads a cluster whole: one that misses a sector (or has one too short to
  // write) takes no file, and neither does one whose sectors overlap a guarded sector.
  std::unique_ptr<ClusterSectors> cs(new ClusterSectors);
  for (unsigned c = 0; c < lay.clusters; ++c) {
    const unsigned side = cluster_side(lay, c), first = cluster_first_r(lay, c);
    for (unsigned k = 0; k < lay.sectors_per_cluster; ++k) {
      const uint8_t* p = cs->at[c][k] = find_sector(v, side, first + k);
      if (!p) v.blocked[c] = true;
      for (unsigned g = 0; p && g < v.guarded; ++g)
        if (overlaps(static_cast<uint64_t>(p - v.image->bytes), v.guard_at[g])) v.blocked[c] = true;
    }
  }
  std::memcpy(v.fat, v.fat_copy[0], sizeof v.fat);
  if (check_fat(v) != 0) return WRITE_FAILED;
  v.order_count = allocation_order(lay, v.order);
  note_overlaps(v, *cs);
  index_names(v);
  return WRITE_OK;
}

// Whether a sector about to be written shares a byte with another of them, with a sector
// of a cluster the FAT does not mark free, or with the directory or the FAT: tracks whose
// records overlap in the file (a damaged image) would let one write change another's data.
static bool overlaps_kept_sector(const WriteVolume& v, uint8_t* const* sectors, size_t n) {
  const DiskLayout& lay = *v.layout;
  auto clash = [&](const uint8_t* p, size_t skip) {
    for (size_t s = 0; s < n; ++s)
      if (s != skip && p < sectors[s] + kSectorSize && sectors[s] < p + kSectorSize) return true;
    return false;
  };
  for (size_t s = 0; s < n; ++s)
    if (clash(sectors[s], s)) return true;
  for (unsigned k = 0; k < lay.dir_sectors; ++k)
    if (clash(v.dir[k], n)) return true;
  for (unsigned k = 0; k < kFatCopies; ++k)
    if (clash(v.fat_copy[k], n)) return true;
  for (unsigned c = 0; c < lay.clusters; ++c) {
    if (v.fat[c] == FAT_FREE) continue;
    const unsigned side = cluster_side(lay, c), first = cluster_first_r(lay, c);
    for (unsigned r = first; r < first + lay.sectors_per_cluster; ++r) {
      const uint8_t* p = find_sector(v, side, r);
      if (p && clash(p, n)) return true;
    }
  }
  return false;
}

// The directory entry a new file takes: the first deleted entry or the end mark. Entries
// before v.slot_from are all in use (wv_remove moves it back), so a put of many files
// looks at each entry once. -1 when the directory is full.
static int take_slot(WriteVolume& v) {
  for (unsigned i = v.slot_from; i < v.entries; ++i) {
    const uint8_t first = wv_entry(v, i)[0];
    if (first == kEntryDeleted || first == kEntryEnd) {
      v.slot_from = i + 1;
      return static_cast<int>(i);
    }
  }
  v.slot_from = v.entries;
  return -1;
}

// The first `need` free clusters in the allocation order, into chain. The clusters of the
// order before v.order_from are all taken (freeing a chain moves it back to the start).
static void take_clusters(WriteVolume& v, size_t need, unsigned* chain) {
  size_t n = 0;
  unsigned k = v.order_from;
  while (k < v.order_count && !allocatable(v, v.order[k])) ++k;
  v.order_from = k;
  for (; k < v.order_count && n < need; ++k)
    if (allocatable(v, v.order[k])) chain[n++] = v.order[k];
}

// The sectors of the file's clusters, in order, where the reader finds them. 0, or 1 with
// a message when one is missing.
static int file_sectors(const WriteVolume& v, const unsigned* chain, size_t used, uint8_t** sectors) {
  const DiskLayout& lay = *v.layout;
  for (size_t s = 0; s < used; ++s) {
    const unsigned c = chain[s / lay.sectors_per_cluster];
    const unsigned side = cluster_side(lay, c);
    const unsigned r = cluster_first_r(lay, c) + static_cast<unsigned>(s % lay.sectors_per_cluster);
    sectors[s] = find_sector(v, side, r);
    if (!sectors[s]) {
      sector_missing(v.sink, side, r);
      return 1;
    }
  }
  return 0;
}

// Whether the file's sectors may run into a sector that must be kept: only where one of its
// clusters shares bytes with another sector of the disk (wv_open notes those) is every
// sector compared.
static bool runs_into_kept(const WriteVolume& v, const unsigned* chain, size_t clusters, uint8_t* const* sectors,
                           size_t used) {
  bool maybe = false;
  for (size_t k = 0; k < clusters && !maybe; ++k) maybe = v.overlapping[chain[k]];
  return maybe && overlaps_kept_sector(v, sectors, used);
}

// Copies the bytes into the sectors, the last one padded with zeros, and links the chain:
// each cluster names the next, the last holds 0xC0 + the sectors it uses.
static void write_chain(WriteVolume& v, const PutFile& f, const unsigned* chain, size_t clusters, uint8_t* const* sectors,
                        size_t used) {
  for (size_t s = 0; s < used; ++s) {
    const size_t from = s * kSectorSize;
    const size_t len = f.size - from < kSectorSize ? f.size - from : kSectorSize;
    std::memcpy(sectors[s], f.data + from, len);
    if (len < kSectorSize) std::memset(sectors[s] + len, 0x00, kSectorSize - len);
  }
  for (size_t k = 0; k + 1 < clusters; ++k) v.fat[chain[k]] = static_cast<uint8_t>(chain[k + 1]);
  const size_t last_sectors = used - (clusters - 1) * v.layout->sectors_per_cluster;
  v.fat[chain[clusters - 1]] = static_cast<uint8_t>(FAT_END + last_sectors);
}

// Fills directory entry `slot` for the file. An N88 entry keeps bytes 11..15 as the format
// left them (0xFF), as the machine's SAVE does; a Micro entry holds the load and execution
// addresses there. An entry that took the end mark's place makes the next entry the end
// mark, so that no stale bytes behind the old mark ever show as files.
static void write_entry(WriteVolume& v, unsigned slot, const PutFile& f, unsigned first_cluster) {
  uint8_t* e = wv_entry(v, slot);
  const bool was_end = entry_is_end(e);
  std::memcpy(e, f.name, kDirNameSize);
  e[kDirAttrAt] = f.attr;
  e[kDirClusterAt] = static_cast<uint8_t>(first_cluster);
  if (v.os_type == OS_MICRO) {
    put_u16le(e + kDirLoadAt, f.load);
    put_u16le(e + kDirExecAt, f.exec);
    e[kDirEntrySize - 1] = 0;
  } else {
    std::memset(e + kDirLoadAt, kFormatFill, kDirEntrySize - kDirLoadAt);
  }
  if (was_end && slot + 1 < v.entries) std::memset(wv_entry(v, slot + 1), kEntryEnd, kDirEntrySize);
}

int wv_put(WriteVolume& v, const PutFile& f, bool replace) {
  const DiskLayout& lay = *v.layout;
  char name[10];
  clean_name(reinterpret_cast<const char*>(f.name), name);
  if (f.size == 0) {
    // A chain ends in 0xC0 + 1 or more sectors: a file holds at least one byte.
    sink_report(v.sink, MSG_EMPTY_FILE, {disk_name_arg(name)});
    return WRITE_FAILED;
  }
  int slot = wv_find(v, f.name);
  if (slot >= 0 && !replace) return WRITE_EXISTS;
  if (slot >= 0) {
    fat_free_chain(v.fat, lay, entry_first_cluster(wv_entry(v, static_cast<unsigned>(slot))));
    v.order_from = 0;
  }

  const size_t need = (f.size + cluster_size(lay) - 1) / cluster_size(lay);
  const unsigned free_count = wv_free_clusters(v);
  if (need > free_count) {
    sink_report(v.sink, MSG_DISK_FULL, {disk_name_arg(name), need, free_count});
    return WRITE_FAILED;
  }
  if (slot < 0 && (slot = take_slot(v)) < 0) {
    sink_report(v.sink, MSG_DIRECTORY_FULL, {disk_name_arg(name)});
    return WRITE_FAILED;
  }
  unsigned chain[256];
  take_clusters(v, need, chain);
  // Every sector the file uses is found before a byte is written.
  uint8_t* sectors[256 * kMaxSectorsPerTrack];
  const size_t used = (f.size + kSectorSize - 1) / kSectorSize;
  if (file_sectors(v, chain, used, sectors) != 0) return WRITE_FAILED;
  if (runs_into_kept(v, chain, need, sectors, used)) {
    refuse_damaged(v, MSG_DAMAGE_OVERLAP_FILE);
    return WRITE_FAILED;
  }
  write_chain(v, f, chain, need, sectors, used);
  const bool was_used = wv_find(v, f.name) == slot;
  write_entry(v, static_cast<unsigned>(slot), f, chain[0]);
  if (!was_used) index_name(v, static_cast<unsigned>(slot));
  return WRITE_OK;
}

int wv_remove(WriteVolume& v, unsigned i) {
  uint8_t* e = wv_entry(v, i);
  fat_free_chain(v.fat, *v.layout, entry_first_cluster(e));
  unindex_name(v, i);
  e[0] = kEntryDeleted;
  if (i < v.slot_from) v.slot_from = i;
  v.order_from = 0;
  return WRITE_OK;
}

int wv_rename(WriteVolume& v, unsigned i, const uint8_t name[9]) {
  const int other = wv_find(v, name);
  if (other >= 0 && static_cast<unsigned>(other) != i) return WRITE_EXISTS;
  unindex_name(v, i);
  std::memcpy(wv_entry(v, i), name, 9);
  index_name(v, i);
  return WRITE_OK;
}

int wv_commit(WriteVolume& v) {
  for (unsigned k = 0; k < kFatCopies; ++k) std::memcpy(v.fat_copy[k], v.fat, sizeof v.fat);
  bool kept = header_print(v) == v.header_print;
  for (unsigned g = 0; g < v.guarded && kept; ++g)
    kept = std::memcmp(v.image->bytes + v.guard_at[g], v.guard_bytes[g], kSectorSize) == 0;
  if (kept) return WRITE_OK;
  refuse_damaged(v, MSG_DAMAGE_OVERLAP_HEADERS);
  return WRITE_FAILED;
}
