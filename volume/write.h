// Writing Disk-BASIC disks: blank disks, adding, deleting and renaming files.
//
// Everything here works on the bytes of a D88 file held in memory (a disk is at most a few
// megabytes): the disk is mounted by the reader over those bytes, each sector is found by
// the reader's own search (sector_bytes), and changed in place in the buffer. Nothing
// here touches a file; the caller writes the whole buffer anew (host_replace_file), so an
// image on the disk is never changed in place and a failure leaves it as it was.
//
// Every function that can fail returns 0 on success and 1 with a message reported through
// the sink (host/message.h); the buffer may then hold a half-made change and must not be written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "image/d88.h"
#include "volume/dirent.h"
#include "volume/names.h"
#include "volume/space.h"
#include "volume/volume.h"

constexpr unsigned kFatCopies = 3;           // the FAT sector and its two copies

// The layout of that name ("1D", "2D", "2DD", "2HD"), or nullptr.
const DiskLayout* find_layout(const char* name);

// --- Blank disks ---

// Size in bytes of the blank disk of a layout.
size_t blank_disk_size(const DiskLayout& lay);
// Writes a blank formatted data disk into out (blank_disk_size bytes): header with its
// disk name (at most 16 bytes, Shift-JIS) and track table (track side s at index 2C + H),
// every track side with sectors 1..n in order holding the format's fill byte, the
// directory all 0xFF, the ID sector all 0x00 and the three FAT sectors with 0xFE at the
// reserved clusters. With `micro` the IPL sector 2 carries the Micro Disk Basic signature,
// and the IPL's clusters are reserved so that no file ever overwrites it.
void make_blank_disk(const DiskLayout& lay, bool micro, const char* disk_name, uint8_t* out);

// --- A volume opened for writing ---

struct WriteVolume {
  const DiskLayout* layout;
  uint8_t os_type;                       // OS_N88 or OS_MICRO
  uint8_t fat[256];                      // the FAT as it will be written
  uint8_t* dir[kMaxDirEntries / 16];     // the directory sectors, in order
  uint8_t* fat_copy[kFatCopies];         // the FAT sector and its two copies
  unsigned entries;                      // directory entries
  DiskImage* image;                      // the reader's disk, in memory: where each sector lies
  MessageSink sink;
  // What no change may touch, noted when the disk is opened: the sector headers of every
  // track (a fingerprint), and the sectors where another layout the reader may try
  // before this one looks for its FAT (their bytes), with the clusters holding them.
  uint64_t header_print;
  unsigned guarded;
  uint64_t guard_at[kLayoutGuards];
  uint8_t guard_bytes[kLayoutGuards][kSectorSize];
  bool blocked[256];                     // clusters no file is put into, whatever the FAT says
  // Noted once for all the files of a call: the order in which clusters are given, the
  // first directory entry that may be free, and which clusters share bytes with another
  // sector of the disk (a damaged image whose tracks overlap: a file put there is compared
  // sector by sector with what must be kept).
  unsigned order[256];
  unsigned order_count;
  unsigned order_from;                   // the clusters of the order before it are taken
  unsigned slot_from;                    // the directory entries before it are in use
  bool overlapping[256];
  // The used directory entries by a hash of their names (wv_find): the first entry of each
  // hash and the next entry of the same hash, -1 at the end; kept by put, rm and rename.
  int16_t name_head[64];
  int16_t name_next[kMaxDirEntries];
};

// Opens a disk for writing. `vol` is the disk mounted by the reader over the D88 file's
// bytes in memory (image_over_memory before the mount): its layout and dialect are the
// reader's, and every sector is written in those bytes where the reader finds it. Refused
// (with its reason) unless the disk is whole enough to be written without making it worse:
// the system track's sectors are there, the three FAT copies agree, the reserved clusters
// are marked, every FAT entry is a cluster, an end code of 1 to sectors-per-cluster
// sectors, 0xFE or 0xFF, and every file's chain ends without looping or sharing a cluster
// with another file.
int wv_open(WriteVolume& v, Volume& vol);

// The 16 bytes of directory entry i.
uint8_t* wv_entry(const WriteVolume& v, unsigned i);
// Index of the used entry with these 9 name bytes (the first of several), or -1, from an
// index of the names kept since wv_open. Entries after the end mark
// (first byte 0xFF) are not part of the directory.
int wv_find(const WriteVolume& v, const uint8_t name[9]);
// Free clusters.
unsigned wv_free_clusters(const WriteVolume& v);

// A file as the disk stores it: its bytes and its directory fields (make_file makes one).
struct PutFile {
  uint8_t name[9];
  uint8_t attr;        // N88: ATTR_ASCII, ATTR_MACHINE, ATTR_BASIC
  uint16_t load;       // Micro: directory bytes 11..12 (MICRO_BASIC_LOAD for BASIC)
  uint16_t exec;       // Micro: directory bytes 13..14
  const uint8_t* data; // the file's bytes as stored (an N88 machine file with its header)
  size_t size;         // at least 1
};

// A file to write, by its type and addresses.
struct NewFile {
  uint8_t name[9];       // directory bytes (disk_file_name, volume/names.h)
  uint8_t type;          // TYPE_BASIC, TYPE_ASCII or TYPE_MACHINE
  uint16_t load;         // TYPE_MACHINE: where it loads
  bool has_exec;         // TYPE_MACHINE: an execution address is given (else: the load address)
  uint16_t exec;
  const uint8_t* body;   // a tokenized program, the text, or the machine code without header
  size_t size;
};

// Why make_file does not make a file.
enum FileFault : int {
  FILE_MADE = 0,
  FILE_NO_ASCII_TYPE,    // a Micro Disk Basic directory has no type for an ASCII file
  FILE_PAST_FFFF,        // the machine code runs past address FFFF from its load address
  FILE_NO_EXEC,          // an N88-DISK BASIC directory keeps no execution address
  FILE_EMPTY,            // nothing to store
};

// The bytes a file is stored as in `bytes` and its directory fields in f (f.data points
// into bytes), for a disk of dialect os_type:
//   BASIC    attribute 0x80; a Micro entry's load and execution addresses 0xFFFF
//   ASCII    attribute 0x00, the text ending in 0x1A (added when missing); N88 only
//   machine  attribute 0x01; N88: the 4-byte address header before the code (the load
//            address and the address after its last byte); Micro: the load and execution
//            addresses in the entry
FileFault make_file(uint8_t os_type, const NewFile& s, std::vector<uint8_t>& bytes, PutFile& f);

// The address header of an N88 machine-language file's bytes: the load address and the
// count of bytes it names. 0; 1 when the bytes are shorter than a header; 2 when the count
// is not the count of bytes after the header (`named` says what it names).
int read_machine_header(const uint8_t* data, size_t n, uint16_t& load, unsigned& named);

// Adds a file. A file of the same name is refused (WRITE_EXISTS, without a message) unless
// `replace`, which frees its clusters first and reuses its entry. Clusters are taken in the
// allocation order (see write.cpp); the chain's last FAT entry is 0xC0 + sectors used.
// "disk full: NAME needs N clusters, M free" when it does not fit (WRITE_FAILED).
int wv_put(WriteVolume& v, const PutFile& f, bool replace);
// Deletes entry i: frees its chain and marks the entry deleted (first byte 0x00).
int wv_remove(WriteVolume& v, unsigned i);
// Renames entry i; only its 9 name bytes change. A name taken by another file is refused
// (WRITE_EXISTS).
int wv_rename(WriteVolume& v, unsigned i, const uint8_t name[9]);
// Writes the FAT into its sector and both copies, then makes sure the changes left every
// sector header and every other layout's FAT sectors as they were (a damaged disk whose
// tracks overlap could otherwise be made worse). 0, or 1 with a message: the buffer is
// then not to be written.
int wv_commit(WriteVolume& v);
