// The D88 container: the disks of a file, their headers, track tables and sector search,
// the layouts of N88-DISK BASIC disks, and reading clusters.
//
// This layer stands on the host services alone. It reports through the MessageSink its
// caller gives it; everything above it (FAT, directory, file contents) sees a disk only as
// numbered clusters of the disk's layout.
//
// Interfaces here are shared by the readers and the writers of disks: keep them stable.
//
// D88 header of one disk (all numbers little-endian; offsets from the disk's first byte)
//   offset  size  meaning
//   0x00    17    disk name, NUL-terminated
//   0x11    9     reserved
//   0x1A    1     write protect: 0x00 writable, 0x10 protected
//   0x1B    1     media: 0x00 2D, 0x10 2DD, 0x20 2HD
//   0x1C    4     disk size in bytes (at least 672); the next disk of the file starts there
//   0x20    640   track table: 160 offsets from the disk's first byte; index t is
//                 cylinder t>>1, head t&1 (one-sided disks: see DiskImage::one_step)
//
// Sector record: a 16-byte header, then the sector's data
//   offset  size  meaning
//   0       1     C, cylinder
//   1       1     H, head
//   2       1     R, sector number
//   3       1     N, size code (1 = 256 bytes)
//   4       2     number of sectors in the track (read from the track's first header)
//   6       1     density
//   7       1     deleted-data mark
//   8       1     status
//   9       5     reserved
//   14      2     size of the data that follows the header
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "host/result.h"

// The results of the core's operations: host/result.h.

constexpr unsigned kSectorSize = 256;
constexpr unsigned kHeaderSize = 0x2A0;   // 672: D88 header with its track table
constexpr unsigned kTrackCount = 160;     // entries of the track table
// The header's fields (the table above).
constexpr unsigned kD88ProtectAt = 0x1A;
constexpr unsigned kD88MediaAt = 0x1B;
constexpr unsigned kD88SizeAt = 0x1C;
constexpr unsigned kD88TrackTableAt = 0x20;
constexpr uint8_t kD88Protected = 0x10;   // write protect byte of a protected disk
// Some tools write a table of 164 entries (to 0x2B0) and put the first track after it; the
// reader uses the first 160, the tracks of the largest layout (2DD: 80 x 2).
constexpr unsigned kTrackTableMax = 164;
constexpr unsigned kTrackTableEndMax = kD88TrackTableAt + 4 * kTrackTableMax;  // 0x2B0

// The sector record's header (the table above), as its fields.
constexpr unsigned kSectorHeaderSize = 16;
struct RecordHeader {
  uint8_t c, h, r, n;
  uint16_t count;      // sectors in the track
  uint8_t density;     // 0x00 double (MFM), 0x40 single (FM)
  uint8_t deleted;     // 0x10: deleted data mark
  uint8_t status;      // 0x00: read without error
  uint16_t size;       // data bytes that follow
};
constexpr uint8_t kDensitySingle = 0x40;
constexpr uint8_t kDeletedMark = 0x10;
// The fields of the 16 header bytes at p, and the 16 bytes of a record's fields (the
// reserved bytes 0).
RecordHeader read_record_header(const uint8_t* p);
void write_record_header(const RecordHeader& rec, uint8_t* p);
// Writes a disk's header (kHeaderSize bytes): its name (at most 16 bytes, the rest 0), the
// write protect and media bytes, the disk's size and an empty track table.
void write_d88_header(const char* name, uint8_t protect, uint8_t media, uint32_t disk_size, uint8_t* out);
// Sets entry t of the track table of the disk whose header is at out.
void set_track_offset(uint8_t* header, unsigned t, uint32_t offset);
// Entry t of the track table of a disk held in `size` bytes at d (0 past them).
uint32_t track_offset(const uint8_t* d, size_t size, unsigned t);
constexpr unsigned kDiskNameSize = 17;    // header bytes 0x00..0x10
constexpr unsigned kMaxSectorsPerTrack = 26;
constexpr unsigned kMaxReserved = 3;

// ---------------------------------------------------------------------------------------
// Layouts of N88-DISK BASIC disks. Sector size is 256 bytes everywhere.
//
// A cluster is `sectors_per_cluster` consecutive sectors of one track side. Track side s
// holds `sectors_per_track / sectors_per_cluster` clusters; cluster c lies on track side
// s = c / that, cylinder s / sides, head s % sides, sectors from
// (c % clusters per side) * sectors_per_cluster + 1 on.
//
// The system track (cylinder `system_cylinder`, head `system_head`) holds the directory
// in sectors 1..dir_sectors (16 entries of 16 bytes each), the ID sector, the FAT sector
// and its copies. The FAT holds one byte per cluster: below 0xC0 the next cluster of the
// chain, 0xC0 + n the last cluster (n sectors used: v & end_mask), 0xFE reserved, 0xFF
// free. The clusters of `reserved` are 0xFE on every disk of the layout.
// ---------------------------------------------------------------------------------------

enum LayoutId : uint8_t {
  LAYOUT_2D = 0,  // the layout of a zero-initialised DiskImage
  LAYOUT_1D = 1,
  LAYOUT_2DD = 2,
  LAYOUT_2HD = 3,
  LAYOUT_COUNT = 4,
};

struct DiskLayout {
  char name[4];                  // "2D", "1D", "2DD", "2HD"
  uint8_t media;                 // the header's media byte for this kind of disk
  uint8_t cylinders;
  uint8_t sides;                 // 1 or 2
  uint8_t sectors_per_track;
  uint8_t sectors_per_cluster;
  uint16_t clusters;             // the disk's clusters: 0 .. clusters-1
  // Cluster numbers a chain may hold: 0 .. chain_limit-1. On 2D, as the Windows program
  // reads it, every FAT value below 0xC0 is a next cluster (192); the other layouts stop at
  // their last cluster, and a FAT that names one past it is refused.
  uint16_t chain_limit;
  uint8_t system_cylinder;
  uint8_t system_head;
  uint8_t dir_sectors;           // directory: sectors 1 .. dir_sectors of the system track
  uint16_t dir_entries;          // dir_sectors * 16
  uint8_t id_sector;
  uint8_t fat_sector;
  uint8_t fat_copies[2];         // sectors written identically to the FAT sector
  uint8_t reserved_count;
  uint8_t reserved[kMaxReserved];  // clusters marked 0xFE
  uint8_t end_mask;              // sectors used of a chain's last cluster: FAT value & end_mask
};

inline constexpr DiskLayout kLayouts[LAYOUT_COUNT] = {
    // name   media cyl sides spt spc clusters limit sysC sysH dirS entries ID FAT copies  reserved         mask
    {"2D",  0x00, 40, 2, 16, 8, 160, 192, 18, 1, 12, 192, 13, 14, {15, 16}, 2, {74, 75, 0}, 0x0F},
    {"1D",  0x00, 35, 1, 16, 8, 70, 70, 18, 0, 12, 192, 13, 14, {15, 16}, 2, {36, 37, 0}, 0x0F},
    {"2DD", 0x10, 80, 2, 16, 16, 160, 160, 40, 0, 12, 192, 13, 14, {15, 16}, 1, {80, 0, 0}, 0x1F},
    {"2HD", 0x20, 77, 2, 26, 26, 154, 154, 35, 0, 22, 352, 23, 24, {25, 26}, 3, {0, 1, 70}, 0x1F},
};

constexpr unsigned kMaxClusterSize = 26 * kSectorSize;  // 6656, a 2HD cluster
constexpr unsigned kMaxDirEntries = 352;                // 2HD

constexpr unsigned cluster_size(const DiskLayout& l) { return l.sectors_per_cluster * kSectorSize; }
constexpr unsigned clusters_per_side(const DiskLayout& l) {
  return l.sectors_per_track / l.sectors_per_cluster;
}
// The track sides of a disk of the layout, and the track side (cylinder * sides + head) and
// first sector of cluster c.
constexpr unsigned side_count(const DiskLayout& l) { return static_cast<unsigned>(l.cylinders) * l.sides; }
constexpr unsigned cluster_side(const DiskLayout& l, unsigned c) { return c / clusters_per_side(l); }
constexpr unsigned cluster_first_r(const DiskLayout& l, unsigned c) {
  return c % clusters_per_side(l) * l.sectors_per_cluster + 1;
}
// The track side (cylinder * sides + head) of the system track.
constexpr unsigned system_side(const DiskLayout& l) { return l.system_cylinder * l.sides + l.system_head; }
// The cluster that holds sector r of the system track, and where in it the sector starts.
constexpr unsigned system_cluster(const DiskLayout& l, unsigned r) {
  return system_side(l) * clusters_per_side(l) + (r - 1) / l.sectors_per_cluster;
}
constexpr unsigned system_offset(const DiskLayout& l, unsigned r) {
  return (r - 1) % l.sectors_per_cluster * kSectorSize;
}

// ---------------------------------------------------------------------------------------
// The disks of a file. A D88 file holds one or more disks back to back: each starts with
// its own header, its track offsets count from its own first byte, and the next disk
// starts at its first byte plus its disk size. Bytes after the last disk (padding, a stray
// byte) are not a disk unless a whole header there passes the header check and its size
// fits in the file.
// ---------------------------------------------------------------------------------------

struct DiskHeader {
  char name[kDiskNameSize + 1];  // header bytes 0x00..0x10 up to the first NUL, NUL-terminated
  uint8_t write_protect;         // 0x00 or 0x10
  uint8_t media;                 // 0x00, 0x10 or 0x20
  uint32_t disk_size;
};

// What lies at a position of a file (next_disk).
constexpr int DISK_FOUND = 0;      // a disk whose header passes the check
constexpr int DISK_END = 1;        // the end of the file, or bytes that are not a disk
constexpr int DISK_PAST_END = 2;   // a header that would pass, but its size runs past the file

// 0 when the freshly opened file is an acceptable D88 image (its first disk), 1 when not.
// Reads from the file's current position, its start. No message; *why (if given) is set
// to the reason on failure (MSG_FILE_TOO_SHORT, MSG_SIZE_PAST_FILE, MSG_SIZE_BELOW_HEADER,
// MSG_BAD_PROTECT_BYTE, MSG_BAD_MEDIA_BYTE; MSG_BAD_FORMAT when the file cannot be read),
// for the caller's MSG_BAD_FORMAT as its cause.
int check_d88_header(HostFile* f, Message* why = nullptr);
// Examines the header of a disk at file offset `at` (a multiple disk file's next disk
// starts at the previous one's offset plus its size). Fills *h when one is there.
int next_disk(HostFile* f, uint64_t at, DiskHeader* h);

// ---------------------------------------------------------------------------------------
// The sector device: one disk of a D88 file, read from an open file or from the file's
// bytes held in memory (and then also written in place), its track table and what the
// search of its tracks has found so far.
//
// A sector is searched for among the headers of its track: from the track's first header,
// as many as that header's sector count says, the first record with the wanted C, H, R and
// N = 1. Some tools write N = 0 into every header of a track although each record holds
// 256 bytes; on a track without a single N = 1 header for its C and H, a record with the
// wanted C, H and R whose data size is 256 serves instead. The search of a track goes only
// as far as the sectors asked for need, and goes on from there when later ones are asked
// for, so that a track is walked at most once per mount however often it is read (a track
// may claim 65535 headers). Reads from a file are positioned reads of what the search and
// the sectors asked for need, a track's records at most, never more.
// ---------------------------------------------------------------------------------------

// How the search of a track's sector headers stands (TrackSearch::state).
constexpr uint8_t SCAN_NONE = 0;   // not searched since the track table was loaded
constexpr uint8_t SCAN_OPEN = 1;   // searched part of the way; goes on when asked
constexpr uint8_t SCAN_DONE = 2;   // all `count` headers examined, or all sectors found
constexpr uint8_t SCAN_SHORT = 3;  // a header read came up short before that
constexpr uint8_t SCAN_EMPTY = 4;  // not even the first header is there

// The search of one track in one layout: how far it went and what it found. at[r - 1] is
// the file offset of the data of sector r with N = 1, loose[r - 1] that of a record of the
// wanted C, H and R of 256 bytes whatever its N (0: none found so far).
struct TrackSearch {
  uint64_t next;        // file offset of the next header to examine
  uint32_t examined;    // headers examined
  uint16_t count;       // the count of the track's first header
  uint8_t state;
  uint8_t found;        // sectors found with N = 1
  bool any_n1;          // a header of this track's C and H with N = 1 was seen
  uint64_t at[kMaxSectorsPerTrack];
  uint64_t loose[kMaxSectorsPerTrack];
};

// Positioned reads of a file device land here: the stretch of a track the search needed.
constexpr unsigned kRunBytes = 8192;

struct DiskImage {
  HostFile* file;        // read-only handle; owned by the front end
  // The whole D88 file in memory instead of `file` (bytes_size bytes): reads come from it,
  // and sector_bytes gives its sectors to write in place. Set by image_over_memory.
  uint8_t* bytes;
  uint64_t bytes_size;
  uint64_t base;         // file offset of the disk's first byte (0 for the first disk)
  // Reads of this disk stop here: a header or sector past it is cut short as at the end
  // of the file. 0: the end of the file (a file of one disk).
  uint64_t limit;
  uint64_t end;          // where reads stop: the limit, or the file's size at load_track_table
  uint8_t layout;        // LayoutId the clusters are read in
  // One-sided disks only: tools differ on where cylinder C's track stands in the track
  // table. 0: index 2C (as on two-sided disks); 1: index C.
  uint8_t one_step;
  uint32_t track_table[kTrackCount];  // offset of each track's first sector record
  // The search of each track in the current layout. Cleared by load_track_table and
  // select_layout.
  TrackSearch search[kTrackCount];
  uint64_t run_at;       // file offset of run[run_from]
  uint32_t run_len;      // bytes valid in run from run_from on
  // Where in run the bytes read start: their file offset's place in a stretch of 64, so
  // that the copy the system makes of them runs between equally aligned bytes.
  uint32_t run_from;
  alignas(64) uint8_t run[kRunBytes + 64];
  // The disk's bytes from `base` on, read whole by image_hold (held_len of them), or
  // nullptr: reads come from there before the file. Dropped by select_disk and
  // load_track_table.
  const uint8_t* held;
  uint64_t held_len;
  // A buffer lent by the reader (hold_cap bytes), or nullptr: load_track_table then holds
  // the disk in it (image_hold) whenever it fits, for a reader that reads most of every
  // disk.
  uint8_t* hold_buf;
  size_t hold_cap;
};

inline const DiskLayout& image_layout(const DiskImage& img) { return kLayouts[img.layout]; }

// Makes the device read the D88 file held at bytes (size of them) instead of its file,
// and lets sector_bytes hand out its sectors for writing. The bytes stay the caller's.
void image_over_memory(DiskImage& img, uint8_t* bytes, size_t size);
// Reads up to n bytes at file offset pos, none of them past the disk's end; the count read.
size_t image_read(DiskImage& img, uint64_t pos, void* dest, size_t n);
// Reads the whole disk from its file (from base to where its reads stop, set by
// load_track_table) into buf, `cap` bytes, with one read, for a reader about to read most
// of it: every later read of the disk is then served from buf, which must stay until the
// next select_disk or load_track_table. Reads give the same bytes either way. false, and
// reads go on from the file, when the disk is larger than cap, is in memory already, or
// cannot be read whole.
bool image_hold(DiskImage& img, uint8_t* buf, size_t cap);

// Makes img the disk at file offset `base` of `size` bytes. `bounded`: reads stop at the
// disk's end (a file of several disks); otherwise at the end of the file.
void select_disk(DiskImage& img, uint64_t base, uint32_t size, bool bounded);
// Reads the disk's 160 track offsets and forgets every track search.
void load_track_table(DiskImage& img);
// Reads clusters in layout `id` (one_step as for DiskImage) from now on; forgets every
// track search when that changes anything.
void select_layout(DiskImage& img, uint8_t id, uint8_t one_step);

// The layouts (with the track steps of one-sided ones) a disk may be read in. The mount
// tries the first, 2D, before all others; then those the header's media byte names, then
// the rest, each group in this order.
struct LayoutChoice {
  uint8_t id, one_step;
};
inline constexpr LayoutChoice kLayoutChoices[] = {
    {LAYOUT_2D, 0}, {LAYOUT_1D, 0}, {LAYOUT_1D, 1}, {LAYOUT_2DD, 0}, {LAYOUT_2HD, 0}};
constexpr unsigned kLayoutChoiceCount = sizeof kLayoutChoices / sizeof kLayoutChoices[0];

// The track-table index of track side `side` (cylinder * sides + head) of a layout.
constexpr unsigned side_track(const DiskLayout& l, uint8_t one_step, unsigned side) {
  return l.sides == 1 ? (one_step ? side : 2 * side) : side;
}

// The file offset of the 256 data bytes of sector r of track index t as the search of
// another layout (one_step as for DiskImage) finds it, leaving the image's own searches as
// they are; 0 when the sector is not there. r from 1 to that layout's sectors per track.
uint64_t probe_sector(DiskImage& img, uint8_t layout, uint8_t one_step, unsigned t, unsigned r);
// A device in memory: the 256 bytes of sector r of track index t where the reader finds
// them, to read or write in place; nullptr when the disk has no such sector, or none that
// can take 256 bytes without running into the next record or past the disk.
uint8_t* sector_bytes(DiskImage& img, unsigned t, unsigned r);
// A fingerprint of the sector headers a search of track t may examine, walked afresh (from
// the track's first record, as many as its count says, each record's data size on to the
// next): each header's place and bytes mixed into h.
uint64_t track_print(DiskImage& img, unsigned t, uint64_t h);

// Reads cluster c into dest (cluster_size of the layout). 0 on success, 1 on failure;
// MSG_SECTOR_NOT_FOUND ("read_cl(): Sector not found CL=%u TR=%u R=%u") and
// MSG_FILE_READ_ERROR ("File Read error"), each with the cluster, track and R, are reported
// through sink. On 2D disks c must be below 320 (callers pass at most 255); on the other
// layouts a cluster past the disk's last is refused with the out-of-range message.
int read_cl(DiskImage& img, const MessageSink& sink, unsigned c, uint8_t* dest);
// The same, with the same results and messages, but only the first `sectors` sectors of
// the cluster are read into dest: the others are only found and checked to be whole.
int read_cl_part(DiskImage& img, const MessageSink& sink, unsigned c, uint8_t* dest, unsigned sectors);

// MSG_CLUSTER_OUT_OF_RANGE ("ｸﾗｽﾀ番号が領域外です CL=%02x"): a cluster number past the
// disk's clusters.
void report_cluster_out_of_range(const MessageSink& sink, unsigned c);
