// Writing Disk-BASIC disks: blank disks, adding, deleting and renaming files.
//
// Everything here works on the bytes of a D88 file held in memory (a disk is at most a few
// megabytes): the disk is mounted by the reader, each sector is found through the sector
// headers of its track exactly as the reader finds it (sector_offset), and changed in place
// in the buffer. Nothing
// here touches a file; the caller writes the whole buffer anew (host_replace_file), so an
// image on the disk is never changed in place and a failure leaves it as it was.
//
// Every function that can fail returns 0 on success and 1 with a message reported through
// the sink (host/message.h); the buffer may then hold a half-made change and must not be written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "image/d88.h"
#include "volume/volume.h"

constexpr unsigned kFatCopies = 3;           // the FAT sector and its two copies
constexpr unsigned kDirEntrySize = 16;
constexpr unsigned kLayoutGuards = 16;       // FAT sectors of the other layouts and steps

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

// --- File names ---

// The 9 directory bytes of a file name given as single-byte Shift-JIS text: NAME or
// NAME.EXT, a name of 1 to 6 and an extension of up to 3 characters, lower-case letters
// made upper case, each part padded with spaces. 0, or 1 with the reason in *why (if given):
// MSG_NAME_EMPTY, MSG_NAME_TOO_LONG, MSG_NAME_BAD_CHAR or MSG_NAME_BAD_BYTE.
int disk_file_name(const char* text, uint8_t out[9], Message* why);

// --- A volume opened for writing ---

struct WriteVolume {
  uint8_t* file;                         // the whole D88 file's bytes
  const DiskLayout* layout;
  uint8_t os_type;                       // OS_N88 or OS_MICRO
  uint8_t fat[256];                      // the FAT as it will be written
  uint8_t* dir[kMaxDirEntries / 16];     // the directory sectors, in order
  uint8_t* fat_copy[kFatCopies];         // the FAT sector and its two copies
  unsigned entries;                      // directory entries
  DiskImage* image;                      // the reader's disk: where each sector lies
  size_t file_size;
  MessageSink sink;
  // What no change may touch, noted when the disk is opened: the sector headers of every
  // track (a fingerprint), and the sectors where another layout the reader may try
  // before this one looks for its FAT (their bytes), with the clusters holding them.
  uint64_t header_print;
  unsigned guarded;
  uint64_t guard_at[kLayoutGuards];
  uint8_t guard_bytes[kLayoutGuards][kSectorSize];
  bool blocked[256];                     // clusters no file is put into
};

// Opens a disk for writing. `vol` is the disk mounted by the reader from the file whose
// bytes are `file` (file_size of them): its layout and dialect are the reader's, and every
// sector is written where the reader finds it. Refused (with its reason) unless the disk
// is whole enough to be written without making it worse: the system track's sectors are
// there, the three FAT copies agree, the reserved clusters are marked, every FAT entry is
// a cluster, an end code of 1 to sectors-per-cluster sectors, 0xFE or 0xFF, and every
// file's chain ends without looping or sharing a cluster with another file.
int wv_open(WriteVolume& v, Volume& vol, uint8_t* file, size_t file_size);

// The 16 bytes of directory entry i.
uint8_t* wv_entry(const WriteVolume& v, unsigned i);
// Index of the used entry with these 9 name bytes, or -1. Entries after the end mark
// (first byte 0xFF) are not part of the directory.
int wv_find(const WriteVolume& v, const uint8_t name[9]);
// Free clusters.
unsigned wv_free_clusters(const WriteVolume& v);

struct PutFile {
  uint8_t name[9];
  uint8_t attr;        // N88: 0x00 ASCII, 0x01 machine language, 0x80 BASIC
  uint16_t load;       // Micro: directory bytes 11..12 (0xFFFF for BASIC)
  uint16_t exec;       // Micro: directory bytes 13..14
  const uint8_t* data; // the file's bytes as stored (an N88 machine file with its header)
  size_t size;         // at least 1
};

// Adds a file. A file of the same name is refused unless `replace`, which frees its
// clusters first and reuses its entry: 2, without a message. Clusters are taken in the
// allocation order (see write.cpp); the chain's last FAT entry is 0xC0 + sectors used.
// "disk full: NAME needs N clusters, M free" when it does not fit (1).
int wv_put(WriteVolume& v, const PutFile& f, bool replace);
// Deletes entry i: frees its chain and marks the entry deleted (first byte 0x00).
int wv_remove(WriteVolume& v, unsigned i);
// Renames entry i; only its 9 name bytes change. A name taken by another file is refused.
int wv_rename(WriteVolume& v, unsigned i, const uint8_t name[9]);
// Writes the FAT into its sector and both copies, then makes sure the changes left every
// sector header and every other layout's FAT sectors as they were (a damaged disk whose
// tracks overlap could otherwise be made worse). 0, or 1 with a message: the buffer is
// then not to be written.
int wv_commit(WriteVolume& v);
