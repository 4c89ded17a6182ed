// Writing Disk-BASIC disks: blank disks, adding, deleting and renaming files.
//
// Everything here works on the bytes of a D88 file held in memory (a disk is at most a few
// megabytes): a disk is found by its header, each sector through the sector headers of its
// track, exactly as the reader finds them, and changed in place in the buffer. Nothing
// here touches a file; the caller writes the whole buffer anew (host_replace_file), so an
// image on the disk is never changed in place and a failure leaves it as it was.
//
// Every function that can fail returns 0 on success and 1 with a message reported through
// the sink (Shift-JIS); the buffer may then hold a half-made change and must not be written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host.h"
#include "volume/volume.h"

// The numbers of one disk layout that writing needs. A track side s is cylinder s / sides,
// head s % sides; cluster c is track side c / (sectors / cluster_sectors), its sectors
// counted from R = (c % (sectors / cluster_sectors)) * cluster_sectors + 1.
struct WriteLayout {
  const char* name;           // "1D", "2D", "2DD", "2HD"
  uint8_t media;              // D88 header byte 0x1B
  unsigned cylinders;
  unsigned sides;             // 1 or 2
  unsigned sectors;           // per track side, R = 1..sectors, 256 bytes each
  unsigned cluster_sectors;   // sectors per cluster
  unsigned clusters;          // clusters 0 .. clusters - 1
  unsigned system_side;       // track side of the directory, ID sector and FAT
  unsigned dir_sectors;       // directory: sectors 1 .. dir_sectors of the system track
  unsigned id_sector;         // the ID sector, right after the directory
  unsigned fat_sector;        // the FAT; its two copies follow in the next two sectors
  uint8_t reserved[3];        // clusters marked 0xFE in the FAT
  unsigned reserved_count;
  unsigned table_step;        // D88 track-table index of track side s is s * table_step
};

constexpr unsigned kFatCopies = 3;
constexpr unsigned kMaxDirSectors = 22;
constexpr unsigned kDirEntrySize = 16;

// The layout of that name ("1D", "2D", "2DD", "2HD"), or nullptr.
const WriteLayout* find_write_layout(const char* name);
const WriteLayout& default_write_layout();  // 2D

// The layout of a disk in memory: 2D when its system track shows a 2D FAT (0xFE at the
// reserved clusters), otherwise the first other layout whose system track shows its FAT,
// one that the header's media byte names before the others; nullptr when none does.
const WriteLayout* detect_write_layout(uint8_t* disk, size_t size);

// --- Disks of a D88 file ---

// Where disk n (counted from 1) of a D88 file lies: 0 with its offset and size, 1 when the
// file holds no such disk (a header that fails the check ends the chain of disks).
int locate_disk(const uint8_t* file, size_t size, unsigned n, size_t* offset, size_t* disk_size);
// The disk's write-protect flag (header byte 0x1A = 0x10).
bool disk_write_protected(const uint8_t* disk);

// Sector r of track side `side` of a disk in memory: its 256 data bytes, or nullptr when
// no record of the track matches. The search is the reader's: from the track's first
// record, the records its count names, the first with the wanted C, H, R and N = 1 (one
// whose own data size is 256 serves when none has N = 1). A record whose data runs past
// the disk is not used.
uint8_t* disk_sector(uint8_t* disk, size_t size, const WriteLayout& lay, unsigned side, unsigned r);

// --- Blank disks ---

// Size in bytes of the blank disk of a layout.
size_t blank_disk_size(const WriteLayout& lay);
// Writes a blank formatted data disk into out (blank_disk_size bytes): header with its
// disk name (at most 16 bytes, Shift-JIS) and track table, every track side with sectors
// 1..sectors in order holding the format's fill byte, the directory all 0xFF, the ID
// sector all 0x00 and the three FAT sectors with 0xFE at the reserved clusters. With
// `micro` the IPL sector 2 carries the Micro Disk Basic signature, and the IPL's clusters
// are reserved so that no file ever overwrites it.
void make_blank_disk(const WriteLayout& lay, bool micro, const char* disk_name, uint8_t* out);

// --- File names ---

// The 9 directory bytes of a file name given as single-byte Shift-JIS text: NAME or
// NAME.EXT, a name of 1 to 6 and an extension of up to 3 characters, lower-case letters
// made upper case, each part padded with spaces. 0, or 1 with the reason in why (ASCII).
int disk_file_name(const char* text, uint8_t out[9], char* why, size_t cap);

// --- A volume opened for writing ---

struct WriteVolume {
  uint8_t* disk;                         // the disk's bytes, its header first
  size_t size;
  const WriteLayout* layout;
  uint8_t os_type;                       // OS_N88 or OS_MICRO
  uint8_t fat[256];                      // the FAT as it will be written
  uint8_t* dir[kMaxDirSectors];          // the directory sectors, in order
  uint8_t* fat_copy[kFatCopies];         // the FAT sector and its two copies
  unsigned entries;                      // directory entries
  MessageSink sink;
};

// Opens the disk for writing after checking that it is whole enough to be written without
// making it worse: the system track's sectors are there, the three FAT copies agree, the
// reserved clusters are marked, every FAT entry is a cluster, an end code of 1 to
// cluster_sectors sectors, 0xFE or 0xFF, and every file's chain ends without looping or
// sharing a cluster with another file.
int wv_open(WriteVolume& v, uint8_t* disk, size_t size, const WriteLayout& lay, MessageSink sink);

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
// clusters first and reuses its entry. Clusters are taken in the allocation order (see
// write.cpp); the chain's last FAT entry is 0xC0 + sectors used. "disk full: NAME needs N
// clusters, M free" when it does not fit.
int wv_put(WriteVolume& v, const PutFile& f, bool replace);
// Deletes entry i: frees its chain and marks the entry deleted (first byte 0x00).
int wv_remove(WriteVolume& v, unsigned i);
// Renames entry i; only its 9 name bytes change. A name taken by another file is refused.
int wv_rename(WriteVolume& v, unsigned i, const uint8_t name[9]);
// Writes the FAT into its sector and both copies.
void wv_commit(WriteVolume& v);
