// ZIP and gzip files made in memory for the tests and the fuzz seeds, with the faults an
// archive in the wild may have: an encrypted member, another compression method, a size
// that lies, a wrong CRC, a name that leaves the folder, bytes after a gzip stream.
//
//     d88::ZipMember m{"GAME.D88", disk_bytes};
//     d88::Bytes zip = d88::make_zip({m, d88::ZipMember{"readme.txt", text}});
//     d88::Bytes gz = d88::make_gzip(disk_bytes, "GAME.D88");
//
// Compression is zlib's (deflate); the container bytes are written here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"

namespace d88 {

struct ZipMember {
  std::string name;
  Bytes data;
  bool deflate = true;
  uint16_t flags = 0;          // bit 0: encrypted (the data is written as it is)
  int method = -1;             // forced method number (-1: 8 deflated or 0 stored)
  int64_t stated_size = kAuto; // the uncompressed size written into the headers
  int64_t stated_crc = kAuto;
};

// A ZIP file of the members, in order, with its central directory and end record.
Bytes make_zip(const std::vector<ZipMember>& members);
// A gzip file of the data (FNAME when name is not empty), then `trailing`.
Bytes make_gzip(const Bytes& data, const std::string& name = std::string(), const Bytes& trailing = Bytes());

}  // namespace d88
