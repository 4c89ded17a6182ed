// The directory entry of a Disk-BASIC disk, and the dialect signature of its IPL: read by
// the catalogue and written by the writer through these names alone.
//
// Directory: the layout's entries of 16 bytes in sectors 1.. of its system track (2D: 192
// entries in sectors 1..12 of track 37; entries 0..127 are cluster 74, entries 128..191
// the first 1024 bytes of cluster 75).
//   offset  size  N88-DISK BASIC                 Micro Disk Basic
//   0       6     name, padded with spaces       the same
//   6       3     extension, padded with spaces  the same
//   9       1     attribute: 0x00 ASCII,         attribute (kept; the type is told by
//                 0x01 machine language,         the load address)
//                 0x80 BASIC
//   10      1     first cluster                  the same
//   11      2     0                              load address; 0xFFFF: BASIC program
//   13      2     0                              execution address
//   15      1     0                              0
// A deleted entry has first byte 0x00 and is skipped; the first entry whose first byte is
// 0xFF ends the directory (a freshly formatted directory is all 0xFF).
#pragma once

#include <cstdint>

#include "host/bytes.h"

constexpr unsigned kDirEntrySize = 16;
constexpr unsigned kDirNameSize = 9;      // name and extension
constexpr unsigned kDirAttrAt = 9;
constexpr unsigned kDirClusterAt = 10;
constexpr unsigned kDirLoadAt = 11;
constexpr unsigned kDirExecAt = 13;
constexpr uint8_t kEntryDeleted = 0x00;
constexpr uint8_t kEntryEnd = 0xFF;

inline bool entry_is_end(const uint8_t* e) { return e[0] == kEntryEnd; }
inline bool entry_is_deleted(const uint8_t* e) { return e[0] == kEntryDeleted; }
inline uint8_t entry_attr(const uint8_t* e) { return e[kDirAttrAt]; }
inline uint8_t entry_first_cluster(const uint8_t* e) { return e[kDirClusterAt]; }
inline uint16_t entry_load(const uint8_t* e) { return u16le(e + kDirLoadAt); }
inline uint16_t entry_exec(const uint8_t* e) { return u16le(e + kDirExecAt); }

// PC-8001 Micro Disk Basic disks carry this text in sector 2 of their IPL (cluster 0); the
// writer puts it at the sector's first byte, the reader finds it anywhere in the sector.
constexpr char kMicroSignature[] = "PC-8001 Micro Disk Basic";
constexpr unsigned kSignatureLength = sizeof kMicroSignature - 1;  // 24
constexpr unsigned kSignatureSector = 2;
constexpr unsigned kSignatureAt = (kSignatureSector - 1) * 256;     // its first byte in cluster 0
