// Digests of a D88 disk, for telling disks apart and alike: SHA-1 and CRC-32 of the disk's
// bytes, and SHA-1 of its sectors' data alone, which two dumps of one disk share when they
// differ only in the header (name, write protection) or in the sector headers.
//
//   sha1, crc32  the disk's `disk size` bytes (header 0x1C) from its first header byte;
//                in a file of several disks each disk's own span, and bytes after the
//                last disk belong to none.
//   data_sha1    every sector record's data, concatenated, nothing else. Tracks in the
//                table's order 0, 1, 2, ... (an entry of 0, or one not below the disk
//                size, skipped; the table ends where the first track begins, at most 164
//                entries); within a track the records in stored order, as many as the
//                first record's sector-count field (+4) says (at least one, none past the
//                disk's end); a record's data is its `data size` (+0x0E) bytes after its
//                16-byte header, cut at the disk's end. Not hashed: the D88 header and
//                the sector headers.
//
// A disk the file holds only in part is hashed as far as it goes; what is missing is
// named (DiskDigest::missing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SHA-1 (FIPS 180-4), fed a piece at a time.
struct Sha1 {
  uint32_t h[5];
  uint64_t length = 0;  // bytes fed
  uint8_t block[64];
  size_t used = 0;
  Sha1();
  void update(const void* data, size_t n);
  void finish(uint8_t out[20]);
};

// The CRC-32 of zlib, PNG and ZIP (reflected 0xEDB88320): crc32_update(0, p, n) is the
// CRC of n bytes, and the CRC of more bytes continues from it.
uint32_t crc32_update(uint32_t crc, const void* data, size_t n);

// Lower-case hexadecimal of n bytes.
std::string hex_lower(const uint8_t* p, size_t n);

// What is missing of a damaged disk: records of track `track` from the `first`-th (from
// 1) that are not there, `count` of them (a record cut short: count 1), and why.
struct DigestGap {
  unsigned track;
  unsigned first;
  unsigned count;
  const char* what;  // "past the end of the disk", "data cut short", "past the end of the file"
};

struct DiskDigest {
  uint8_t sha1[20];
  uint8_t data_sha1[20];
  uint32_t crc32 = 0;
  uint64_t bytes = 0;       // bytes in sha1 and crc32: the disk size, or what the file holds
  uint64_t lacking = 0;     // bytes of the disk size the file does not hold
  uint64_t data_bytes = 0;  // bytes in data_sha1
  unsigned records = 0;     // sector records whose data is in it
  std::vector<DigestGap> missing;
};

// The digests of a disk whose first `held` bytes are at d (the file's bytes from its first
// header byte, at most disk_size of them) and whose header says disk_size.
void digest_disk(const uint8_t* d, size_t held, uint32_t disk_size, DiskDigest& out);
