// A mounted Disk-BASIC volume: the D88 image, its FAT and its catalogue.
//
// `Volume` is the one record of a mounted volume's state: the image handle and its track
// table, the shared cluster buffer, the FAT, the dialect and the catalogue. A front end
// owns one (the Windows program exactly one; the command-line tool and the tests make
// their own) and passes it as the first argument.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"

constexpr unsigned kSectorSize = 256;
constexpr unsigned kClusterSize = 2048;  // eight sectors, half a track
constexpr unsigned kTrackCount = 160;
constexpr unsigned kHeaderSize = 0x2A0;  // 672: D88 header with its track table
constexpr unsigned kDirEntries = 192;
constexpr unsigned kMaxCluster = 191;    // highest valid chain member (0xBF)
constexpr unsigned kDirCluster = 74;     // directory, entries 0..127
constexpr unsigned kFatCluster = 75;     // directory entries 128..191, then the FAT
constexpr unsigned kFatOffset = 1280;    // FAT: sector 14 of track 37

// OsType
constexpr uint8_t OS_N88 = 1;    // N88-DISK BASIC
constexpr uint8_t OS_MICRO = 2;  // PC-8001 Micro Disk Basic

// EntryType
constexpr uint8_t TYPE_UNKNOWN = 0;  // "?"
constexpr uint8_t TYPE_MACHINE = 1;  // "M"
constexpr uint8_t TYPE_BASIC = 2;    // "B"
constexpr uint8_t TYPE_ASCII = 3;    // "A"

// The letter the file list shows for an EntryType.
char type_letter(uint8_t type);
// The name of a dialect as the TYPE field shows it: "Micro Disk Basic" for OS_MICRO,
// "N88-DISK BASIC" for any other value.
const char* dialect_name(uint8_t os_type);

struct CatalogEntry {
  uint32_t size_bytes;     // chain_bytes of first_cluster
  uint32_t cluster_count;  // chain_clusters of first_cluster
  uint16_t start_addr;     // type 1 only
  uint16_t end_addr;       // inclusive; type 1 only
  uint16_t exec_addr;      // 0xFFFF for none; type 1 only
  uint8_t type;            // EntryType
  uint8_t attr;            // directory entry byte 9
  uint8_t first_cluster;   // directory entry byte 10
  char name[10];           // directory bytes 0..8 and a NUL, uncleaned
  char clean_name[10];     // the same, cleaned by fix_disp_name
};

// How the search of a track's sector headers ended (DiskImage::track_scan).
constexpr uint8_t SCAN_NONE = 0;   // not searched since the track table was loaded
constexpr uint8_t SCAN_DONE = 1;   // all `count` headers examined, or all 16 sectors found
constexpr uint8_t SCAN_SHORT = 2;  // a header read came up short before that
constexpr uint8_t SCAN_EMPTY = 3;  // not even the first header is there

struct DiskImage {
  HostFile* file;                     // read-only handle; owned by the front end
  uint32_t track_table[kTrackCount];  // file offset of each track's first sector record
  // What the search of each track's headers found, so that a track is walked once per
  // mount however often its sectors are read (a track may claim 65535 headers). Cleared
  // by load_track_table. sector_data[t][r - 1] is the file offset of the data of the
  // first matching record of sector r (N = 1), 0 when none matched.
  uint8_t track_scan[kTrackCount];
  uint64_t sector_data[kTrackCount][16];
};

struct Volume {
  DiskImage image;
  uint8_t cluster[kClusterSize];  // the shared ClusterBuffer
  uint8_t fat[256];               // FatTable
  uint8_t os_type;                // OsType of the mounted volume
  CatalogEntry records[kDirEntries];
  // Catalog: references into `records` in directory order; the slot after the last
  // entry is always nullptr.
  CatalogEntry* catalog[kDirEntries + 1];
  unsigned catalog_count;
  MessageSink sink;
};

// The Addr column of the file list: "%04X-%04X" (start, end) or "%04X-%04X,%04X" (with
// the execution address) for type M, empty otherwise. Returns the length written into
// out (NUL-terminated).
size_t addr_text(const CatalogEntry& e, char out[16]);

// The texts with which a front end's Open reports an image it cannot use (Shift-JIS).
// "ファイルが開けません": the file cannot be opened.
inline constexpr char kMsgCannotOpen[] =
    "\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
// "フォーマットが不正です": the header check failed.
inline constexpr char kMsgBadFormat[] =
    "\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xaa\x95s\x90\xb3\x82\xc5\x82\xb7";

// Reports a Shift-JIS message through the volume's sink.
void report(const Volume& vol, const char* sjis_text);

// --- D88 image and cluster reading (image/d88.cpp) ---
// 0 when the freshly opened file is an acceptable D88 image, 1 when not. No message.
int check_d88_header(HostFile* f);
void load_track_table(Volume& vol);
// Reads cluster c (below 320) into dest (2048 bytes). 0 on success, 1 on failure.
int read_cl(Volume& vol, unsigned c, uint8_t* dest);

// --- FAT and cluster chains (volume/fat.cpp) ---
int load_fat(Volume& vol);  // 0, 3 (FAT unreadable) or 4 (no 0xFE marks)
uint32_t chain_clusters(const Volume& vol, unsigned start);
uint32_t chain_bytes(const Volume& vol, unsigned start);
// Copies the chain from `start` into dest, which holds `capacity` bytes. 0 when the whole
// chain was copied; 1 on failure (message shown), also for a chain that loops or that
// would need more than `capacity` bytes.
int read_chain(Volume& vol, unsigned start, uint8_t* dest, uint32_t capacity);

// --- Mount and catalogue (volume/catalog.cpp) ---
int mount_disk(Volume& vol);  // 0, 1 (IPL unreadable), 3 or 4 (from load_fat)
uint8_t detect_os(const uint8_t* cluster0);
int load_catalog(Volume& vol);  // 0; 1 directory unreadable or bad OsType; 2 ML header
int read_dir_n88(Volume& vol);
int read_dir_micro(Volume& vol);
void fix_disp_name(char* s);
// Empties the Catalog (on Close).
void clear_catalog(Volume& vol);
