// Writing Disk-BASIC disks in memory; see write.h.
//
// Directory entry as written (16 bytes):
//   offset  size  N88-DISK BASIC                 Micro Disk Basic
//   0       6     name, padded with spaces       the same
//   6       3     extension, padded with spaces  the same
//   9       1     attribute: 0x00 ASCII,         0x80 BASIC, 0x01 machine language
//                 0x01 machine language, 0x80 BASIC
//   10      1     first cluster                  the same
//   11      2     0                              load address; 0xFFFF for BASIC
//   13      2     0                              execution address
//   15      1     0                              0
// A deleted entry has first byte 0x00; the first entry whose first byte is 0xFF ends the
// directory.
//
// FAT (one byte per cluster, the same 256 bytes in the FAT sector and its two copies):
//   0x00 .. clusters-1   the next cluster of the chain
//   0xC0 + n             the last cluster, n sectors of it used (1 .. cluster_sectors)
//   0xFE                 reserved (the system track; the IPL of a Micro disk)
//   0xFF                 free
#include "volume/write.h"

#include <cstdio>
#include <cstring>

#include "host/bytes.h"

namespace {

constexpr unsigned kFirstTrackAt = 0x2B0;    // where common D88 files put track 0
constexpr unsigned kRecordHeader = 16;

// A freshly formatted disk holds this byte in every sector the format does not set
// otherwise: the directory (all 0xFF, as on every formatted disk) shows the format's fill.
constexpr uint8_t kFormatFill = 0xFF;
constexpr uint8_t kIdFill = 0x00;            // the ID sector of a data disk
constexpr uint8_t kFree = 0xFF;
constexpr uint8_t kReserved = 0xFE;
constexpr uint8_t kEnd = 0xC0;
constexpr uint8_t kEntryDeleted = 0x00;
constexpr uint8_t kEntryEnd = 0xFF;

// Cluster 0 begins with the IPL; its sector 2 carries the dialect's signature, which
// decides how the disk mounts. No file is ever put there.
constexpr unsigned kIplCluster = 0;

constexpr char kMicroSignature[] = "PC-8001 Micro Disk Basic";
constexpr unsigned kSignatureAt = 256;       // byte 0 of IPL sector 2

void store_u16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void store_u32(uint8_t* p, size_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

unsigned cluster_side(const DiskLayout& lay, unsigned c) { return c / clusters_per_side(lay); }
unsigned cluster_first_r(const DiskLayout& lay, unsigned c) {
  return (c % clusters_per_side(lay)) * lay.sectors_per_cluster + 1;
}
unsigned side_count(const DiskLayout& lay) { return static_cast<unsigned>(lay.cylinders) * lay.sides; }

bool is_end(const DiskLayout& lay, uint8_t v) { return v >= kEnd && v <= kEnd + lay.sectors_per_cluster; }

// Where no file is placed: taken clusters, the IPL's, clusters that miss a sector or hold
// a guarded one (see wv_open), and past the disk's last.
bool allocatable(const WriteVolume& v, unsigned c) {
  return c != kIplCluster && c < v.layout->clusters && v.fat[c] == kFree && !v.blocked[c];
}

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

// A file name as the catalogue shows it: the 9 bytes cleaned, trailing spaces cut.
void shown_name(const uint8_t name[9], char out[10]) {
  std::memcpy(out, name, 9);
  out[9] = '\0';
  fix_disp_name(out);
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
  return kFirstTrackAt + static_cast<size_t>(side_count(lay)) * lay.sectors_per_track * (kRecordHeader + kSectorSize);
}

void make_blank_disk(const DiskLayout& lay, bool micro, const char* disk_name, uint8_t* out) {
  const size_t total = blank_disk_size(lay);
  const unsigned spt = lay.sectors_per_track;
  std::memset(out, 0, kFirstTrackAt);
  size_t name_len = std::strlen(disk_name);
  std::memcpy(out, disk_name, name_len < 16 ? name_len : 16);
  out[0x1B] = lay.media;
  store_u32(out + 0x1C, total);
  // Sector r of track side s; the tracks follow each other in side order.
  auto sector_at = [&](unsigned s, unsigned r) {
    return out + kFirstTrackAt + (static_cast<size_t>(s) * spt + r - 1) * (kRecordHeader + kSectorSize) + kRecordHeader;
  };
  for (unsigned s = 0; s < side_count(lay); ++s) {
    const unsigned cyl = s / lay.sides, head = s % lay.sides;
    store_u32(out + 0x20 + 4 * (2 * cyl + head), static_cast<size_t>(sector_at(s, 1) - kRecordHeader - out));
    for (unsigned r = 1; r <= spt; ++r) {
      uint8_t* h = sector_at(s, r) - kRecordHeader;
      std::memset(h, 0, kRecordHeader);
      h[0] = static_cast<uint8_t>(cyl);
      h[1] = static_cast<uint8_t>(head);
      h[2] = static_cast<uint8_t>(r);
      h[3] = 1;
      store_u16(h + 4, spt);
      store_u16(h + 14, kSectorSize);
      std::memset(h + kRecordHeader, kFormatFill, kSectorSize);
    }
  }
  // The system track: directory (already the fill, 0xFF), ID sector, FAT and copies.
  uint8_t fat[256];
  std::memset(fat, kFree, sizeof fat);
  for (unsigned i = 0; i < lay.reserved_count; ++i) fat[lay.reserved[i]] = kReserved;
  if (micro) {
    for (unsigned c = 0; c < clusters_per_side(lay); ++c) fat[c] = kReserved;
    std::memcpy(sector_at(0, 2) + kSignatureAt - kSectorSize, kMicroSignature, sizeof kMicroSignature - 1);
  }
  const unsigned sys = system_side(lay);
  std::memset(sector_at(sys, lay.id_sector), kIdFill, kSectorSize);
  std::memcpy(sector_at(sys, lay.fat_sector), fat, sizeof fat);
  for (uint8_t copy : lay.fat_copies) std::memcpy(sector_at(sys, copy), fat, sizeof fat);
}

// --- File names ---

int disk_file_name(const char* text, uint8_t out[9], Message* why) {
  Message none;
  Message& w = why ? *why : none;
  static const char kRefused[] = "\"*,./:;<>?\\|";
  std::memset(out, ' ', 9);
  const char* dot = std::strchr(text, '.');
  const size_t base_len = dot ? static_cast<size_t>(dot - text) : std::strlen(text);
  const size_t ext_len = dot ? std::strlen(dot + 1) : 0;
  if (base_len == 0) {
    w = make_message(MSG_NAME_EMPTY);
    return 1;
  }
  if (base_len > 6 || ext_len > 3) {
    w = make_message(MSG_NAME_TOO_LONG);
    return 1;
  }
  for (size_t part = 0; part < 2; ++part) {
    const char* p = part == 0 ? text : (dot ? dot + 1 : "");
    const size_t len = part == 0 ? base_len : ext_len;
    for (size_t i = 0; i < len; ++i) {
      const auto b = static_cast<unsigned char>(p[i]);
      if (b <= 0x20 || b == 0x7F || (b >= 0x80 && b <= 0xA0) || b >= 0xE0 ||
          (b < 0x80 && std::strchr(kRefused, b))) {
        if (b > 0x20 && b < 0x7F)
          w = make_message(MSG_NAME_BAD_CHAR, {b});
        else
          w = make_message(MSG_NAME_BAD_BYTE, {b});
        return 1;
      }
      out[(part == 0 ? 0 : 6) + i] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    }
  }
  return 0;
}

// --- A volume opened for writing ---

uint8_t* wv_entry(const WriteVolume& v, unsigned i) {
  return v.dir[i / (kSectorSize / kDirEntrySize)] + (i % (kSectorSize / kDirEntrySize)) * kDirEntrySize;
}

int wv_find(const WriteVolume& v, const uint8_t name[9]) {
  for (unsigned i = 0; i < v.entries; ++i) {
    const uint8_t* e = wv_entry(v, i);
    if (e[0] == kEntryEnd) break;
    if (e[0] != kEntryDeleted && std::memcmp(e, name, 9) == 0) return static_cast<int>(i);
  }
  return -1;
}

unsigned wv_free_clusters(const WriteVolume& v) {
  unsigned n = 0;
  for (unsigned c = 0; c < v.layout->clusters; ++c) n += allocatable(v, c) ? 1 : 0;
  return n;
}

static int check_chains(WriteVolume& v) {
  const DiskLayout& lay = *v.layout;
  for (unsigned c = 0; c < lay.clusters; ++c) {
    const uint8_t f = v.fat[c];
    if (f < lay.clusters || is_end(lay, f) || f == kReserved || f == kFree) continue;
    refuse_damaged(v, MSG_DAMAGE_FAT_ENTRY, {c, f});
    return 1;
  }
  for (unsigned i = 0; i < lay.reserved_count; ++i) {
    if (v.fat[lay.reserved[i]] == kReserved) continue;
    refuse_damaged(v, MSG_DAMAGE_NOT_RESERVED, {lay.reserved[i]});
    return 1;
  }
  uint8_t owner[256];
  std::memset(owner, 0, sizeof owner);
  for (unsigned i = 0; i < v.entries; ++i) {
    const uint8_t* e = wv_entry(v, i);
    if (e[0] == kEntryEnd) break;
    if (e[0] == kEntryDeleted) continue;
    char name[10];
    shown_name(e, name);
    uint16_t problem = 0;
    unsigned c = e[10];
    for (;;) {
      if (c >= lay.clusters || v.fat[c] == kFree || v.fat[c] == kReserved) {
        problem = MSG_DAMAGE_CHAIN_FOREIGN;
        break;
      }
      if (owner[c] != 0) {
        problem = owner[c] == i + 1 ? MSG_DAMAGE_CHAIN_LOOPS : MSG_DAMAGE_CHAIN_SHARED;
        break;
      }
      owner[c] = static_cast<uint8_t>(i + 1);
      if (is_end(lay, v.fat[c])) break;
      c = v.fat[c];
    }
    if (problem) {
      refuse_damaged(v, problem, {disk_name_arg(name), c});
      return 1;
    }
  }
  return 0;
}

// The 256 bytes of sector r of track side `side`, where the reader finds them; nullptr
// when the disk has no such sector, or none that can take 256 bytes without running into
// the next record or past the disk.
static unsigned table_index(const DiskLayout& l, uint8_t one_step, unsigned side);

static uint8_t* find_sector(const WriteVolume& v, unsigned side, unsigned r) {
  const unsigned t = table_index(*v.layout, v.image->one_step, side);
  const uint64_t at = sector_offset(*v.image, t, r);
  const uint64_t end = v.image->limit != 0 && v.image->limit < v.file_size ? v.image->limit : v.file_size;
  if (at < kRecordHeader || at > end || end - at < kSectorSize) return nullptr;
  if (u16le(v.file + at - kRecordHeader + 14) < kSectorSize) return nullptr;
  return v.file + at;
}

// The track-table index of a track side of a layout (one-sided disks: by one_step).
static unsigned table_index(const DiskLayout& l, uint8_t one_step, unsigned side) {
  const unsigned cyl = side / l.sides, head = side % l.sides;
  return l.sides == 1 ? (one_step ? cyl : 2 * cyl) : 2 * cyl + head;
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
    for (const DiskLayout& l : kLayouts)
      for (uint8_t step = 0; step < (l.sides == 1 ? 2 : 1); ++step) {
        const unsigned t = table_index(l, step, system_side(l));
        if (t < kTrackCount) out[t] = kWalkGuard;
      }
  for (unsigned s = 0; s < side_count(lay); ++s) {
    const unsigned t = table_index(lay, v.image->one_step, s);
    if (t < kTrackCount) out[t] = kWalkOwn;
  }
}

// A fingerprint of the sector headers of those tracks, walked as the reader walks them
// (from the track's first record, as many as its count says, each record's data size on
// to the next): FNV-1a over each header's place and bytes.
static uint64_t header_print(const WriteVolume& v) {
  const DiskImage& img = *v.image;
  const uint64_t end = img.limit != 0 && img.limit < v.file_size ? img.limit : v.file_size;
  uint8_t walk[kTrackCount];
  walked_tracks(v, walk);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t x) {
    for (int i = 0; i < 8; ++i) {
      h ^= (x >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (unsigned t = 0; t < kTrackCount; ++t) {
    // Another layout's system track whose entry lies inside the header (0: no such track)
    // is no track of the disk: a walk from there runs through the header and on at random,
    // and is left to the read-back of the new image. The disk's own tracks are walked
    // wherever their entries point, as the reader walks them.
    if (walk[t] == 0 || (walk[t] == kWalkGuard && img.track_table[t] < kHeaderSize)) continue;
    uint64_t pos = img.base + img.track_table[t];
    if (pos > end || end - pos < kRecordHeader) continue;
    const unsigned count = u16le(v.file + pos + 4);
    for (unsigned i = 0; i < count && pos <= end && end - pos >= kRecordHeader; ++i) {
      mix(pos);
      for (unsigned k = 0; k < kRecordHeader; ++k) mix(v.file[pos + k]);
      pos += kRecordHeader + u16le(v.file + pos + 14);
    }
  }
  return h;
}

// A disk that does not mount as 2D is read in the first other layout whose system track
// shows its FAT (0xFE at its reserved clusters, copies that agree); the media byte decides
// their order. File data written onto the sectors where such a layout looks for its FAT
// could come to show one, and the disk would then read in that layout. So on disks of any
// layout but 2D (which is always tried first, and whose own FAT always shows) those
// sectors are guarded: their bytes are noted, and no file is put into a cluster that
// holds one. On a regular 2DD disk these are clusters 36 and 37 (1D's and 2D's system
// track; 2HD's FAT sector 24 is past a 2DD track's 16); on a 2HD disk 36, 37 and 80.
static void guard_other_layouts(WriteVolume& v) {
  DiskImage& img = *v.image;
  const uint8_t own = img.layout, own_step = img.one_step;
  if (own == LAYOUT_2D) return;
  for (uint8_t id = 0; id < LAYOUT_COUNT; ++id) {
    const DiskLayout& l = kLayouts[id];
    for (uint8_t step = 0; step < (l.sides == 1 ? 2 : 1); ++step) {
      if (id == own && step == own_step) continue;
      select_layout(img, id, step);
      const unsigned t = table_index(l, step, system_side(l));
      const unsigned rs[kFatCopies] = {l.fat_sector, l.fat_copies[0], l.fat_copies[1]};
      for (unsigned r : rs) {
        const uint64_t at = sector_offset(img, t, r);
        if (at == 0 || at + kSectorSize > v.file_size || v.guarded == kLayoutGuards) continue;
        v.guard_at[v.guarded] = at;
        std::memcpy(v.guard_bytes[v.guarded], v.file + at, kSectorSize);
        ++v.guarded;
      }
    }
  }
  select_layout(img, own, own_step);
}

static bool overlaps(uint64_t a, uint64_t b) { return a < b + kSectorSize && b < a + kSectorSize; }

int wv_open(WriteVolume& v, Volume& vol, uint8_t* file, size_t file_size) {
  std::memset(&v, 0, sizeof v);
  const DiskLayout& lay = vol_layout(vol);
  v.file = file;
  v.file_size = file_size;
  v.image = &vol.image;
  v.layout = &lay;
  v.os_type = vol.os_type;
  v.sink = vol.sink;
  v.entries = lay.dir_entries;
  const unsigned sys = system_side(lay);
  for (unsigned k = 0; k < lay.dir_sectors; ++k) {
    v.dir[k] = find_sector(v, sys, 1 + k);
    if (!v.dir[k]) {
      sector_missing(v.sink, sys, 1 + k);
      return 1;
    }
  }
  const unsigned fat_sectors[kFatCopies] = {lay.fat_sector, lay.fat_copies[0], lay.fat_copies[1]};
  for (unsigned k = 0; k < kFatCopies; ++k) {
    v.fat_copy[k] = find_sector(v, sys, fat_sectors[k]);
    if (!v.fat_copy[k]) {
      sector_missing(v.sink, sys, fat_sectors[k]);
      return 1;
    }
  }
  v.header_print = header_print(v);
  guard_other_layouts(v);
  // The reader reads a cluster whole: one that misses a sector (or has one too short to
  // write) takes no file, and neither does one that holds a guarded sector.
  for (unsigned c = 0; c < lay.clusters; ++c) {
    const unsigned side = cluster_side(lay, c), first = cluster_first_r(lay, c);
    for (unsigned r = first; r < first + lay.sectors_per_cluster && !v.blocked[c]; ++r) {
      const uint8_t* p = find_sector(v, side, r);
      if (!p) v.blocked[c] = true;
      for (unsigned g = 0; p && g < v.guarded; ++g)
        if (overlaps(static_cast<uint64_t>(p - v.file), v.guard_at[g])) v.blocked[c] = true;
    }
  }
  std::memcpy(v.fat, v.fat_copy[0], sizeof v.fat);
  for (unsigned k = 1; k < kFatCopies; ++k) {
    // Only the bytes of the disk's clusters are FAT entries.
    if (std::memcmp(v.fat_copy[k], v.fat, lay.clusters) != 0) {
      refuse_damaged(v, MSG_DAMAGE_FAT_COPIES);
      return 1;
    }
  }
  return check_chains(v);
}

static void free_chain(WriteVolume& v, unsigned c) {
  for (;;) {
    const uint8_t next = v.fat[c];
    v.fat[c] = kFree;
    if (is_end(*v.layout, next)) return;
    c = next;
  }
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
    if (v.fat[c] == kFree) continue;
    const unsigned side = cluster_side(lay, c), first = cluster_first_r(lay, c);
    for (unsigned r = first; r < first + lay.sectors_per_cluster; ++r) {
      const uint8_t* p = find_sector(v, side, r);
      if (p && clash(p, n)) return true;
    }
  }
  return false;
}

int wv_put(WriteVolume& v, const PutFile& f, bool replace) {
  const DiskLayout& lay = *v.layout;
  char name[10];
  shown_name(f.name, name);
  if (f.size == 0) {
    // A chain ends in 0xC0 + 1 or more sectors: a file holds at least one byte.
    sink_report(v.sink, MSG_EMPTY_FILE, {disk_name_arg(name)});
    return 1;
  }
  int slot = wv_find(v, f.name);
  if (slot >= 0 && !replace) return 2;
  if (slot >= 0) free_chain(v, wv_entry(v, static_cast<unsigned>(slot))[10]);

  const size_t cluster_bytes = static_cast<size_t>(lay.sectors_per_cluster) * kSectorSize;
  const size_t need = (f.size + cluster_bytes - 1) / cluster_bytes;
  const unsigned free_count = wv_free_clusters(v);
  if (need > free_count) {
    sink_report(v.sink, MSG_DISK_FULL, {disk_name_arg(name), need, free_count});
    return 1;
  }
  if (slot < 0) {
    for (unsigned i = 0; i < v.entries && slot < 0; ++i) {
      const uint8_t first = wv_entry(v, i)[0];
      if (first == kEntryDeleted || first == kEntryEnd) slot = static_cast<int>(i);
    }
    if (slot < 0) {
      sink_report(v.sink, MSG_DIRECTORY_FULL, {disk_name_arg(name)});
      return 1;
    }
  }

  unsigned order[256];
  const unsigned order_count = allocation_order(lay, order);
  unsigned chain[256];
  unsigned n = 0;
  for (unsigned k = 0; k < order_count && n < need; ++k)
    if (allocatable(v, order[k])) chain[n++] = order[k];

  // Every sector the file uses is found before a byte is written.
  uint8_t* sectors[256 * kMaxSectorsPerTrack];
  const size_t used_sectors = (f.size + kSectorSize - 1) / kSectorSize;
  for (size_t s = 0; s < used_sectors; ++s) {
    const unsigned c = chain[s / lay.sectors_per_cluster];
    const unsigned side = cluster_side(lay, c);
    const unsigned r = cluster_first_r(lay, c) + static_cast<unsigned>(s % lay.sectors_per_cluster);
    sectors[s] = find_sector(v, side, r);
    if (!sectors[s]) {
      sector_missing(v.sink, side, r);
      return 1;
    }
  }
  if (overlaps_kept_sector(v, sectors, used_sectors)) {
    refuse_damaged(v, MSG_DAMAGE_OVERLAP_FILE);
    return 1;
  }
  for (size_t s = 0; s < used_sectors; ++s) {
    const size_t from = s * kSectorSize;
    const size_t len = f.size - from < kSectorSize ? f.size - from : kSectorSize;
    std::memcpy(sectors[s], f.data + from, len);
    if (len < kSectorSize) std::memset(sectors[s] + len, 0x00, kSectorSize - len);
  }
  for (unsigned k = 0; k + 1 < n; ++k) v.fat[chain[k]] = static_cast<uint8_t>(chain[k + 1]);
  const size_t last_sectors = used_sectors - (n - 1) * lay.sectors_per_cluster;
  v.fat[chain[n - 1]] = static_cast<uint8_t>(kEnd + last_sectors);

  uint8_t* e = wv_entry(v, static_cast<unsigned>(slot));
  const bool was_end = e[0] == kEntryEnd;
  std::memcpy(e, f.name, 9);
  e[9] = f.attr;
  e[10] = static_cast<uint8_t>(chain[0]);
  if (v.os_type == OS_MICRO) {
    store_u16(e + 11, f.load);
    store_u16(e + 13, f.exec);
  } else {
    store_u16(e + 11, 0);
    store_u16(e + 13, 0);
  }
  e[15] = 0;
  // The entry took the end mark's place: the next entry becomes the end mark, so that no
  // stale bytes behind the old mark ever show as files.
  if (was_end && static_cast<unsigned>(slot) + 1 < v.entries)
    std::memset(wv_entry(v, static_cast<unsigned>(slot) + 1), kEntryEnd, kDirEntrySize);
  return 0;
}

int wv_remove(WriteVolume& v, unsigned i) {
  uint8_t* e = wv_entry(v, i);
  free_chain(v, e[10]);
  e[0] = kEntryDeleted;
  return 0;
}

int wv_rename(WriteVolume& v, unsigned i, const uint8_t name[9]) {
  const int other = wv_find(v, name);
  if (other >= 0 && static_cast<unsigned>(other) != i) return 2;
  std::memcpy(wv_entry(v, i), name, 9);
  return 0;
}

int wv_commit(WriteVolume& v) {
  for (unsigned k = 0; k < kFatCopies; ++k) std::memcpy(v.fat_copy[k], v.fat, sizeof v.fat);
  bool kept = header_print(v) == v.header_print;
  for (unsigned g = 0; g < v.guarded && kept; ++g)
    kept = std::memcmp(v.file + v.guard_at[g], v.guard_bytes[g], kSectorSize) == 0;
  if (kept) return 0;
  refuse_damaged(v, MSG_DAMAGE_OVERLAP_HEADERS);
  return 1;
}
