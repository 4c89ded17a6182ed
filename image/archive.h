// Archives that disk images and tapes come in: ZIP and gzip, read without unpacking to disk.
//
// The ZIP container is read here (its central directory and local headers, below); the
// compressed data is inflated by zlib. A member is unpacked into memory only, never past
// the bound its caller gives: a member whose size, as the archive states it, exceeds the
// bound is refused before anything is inflated, and inflating stops at that stated size,
// so an archive that lies about it (a "ZIP bomb") costs no more memory than it claims.
//
// ZIP end of central directory (the last 22 bytes of the file, before a comment of at most
// 65,535 bytes; little-endian)
//   offset  size  meaning
//   0       4     50 4B 05 06
//   10      2     entries in the central directory
//   12      4     size of the central directory
//   16      4     its offset from the start of the file
//   20      2     comment length
// Central directory entry
//   0       4     50 4B 01 02
//   8       2     flags (bit 0: encrypted)
//   10      2     method (0 stored, 8 deflated)
//   16      4     CRC-32 of the data
//   20      4     compressed size
//   24      4     uncompressed size
//   28      2     name length;  30  2  extra length;  32  2  comment length
//   42      4     offset of the local header
//   46      ...   name, extra, comment
// Local header: 50 4B 03 04, name length at 26, extra length at 28; the data follows at 30
// plus both.
//
// gzip: 1F 8B 08, flags at 3 (FEXTRA 4, FNAME 8, FCOMMENT 16, FHCRC 2); the name (FNAME) is
// the member's name. A file may hold several gzip members back to back (they unpack as one);
// anything else after the last one is refused as trailing garbage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

enum ArchiveKind : uint8_t { ARCHIVE_NONE, ARCHIVE_GZIP, ARCHIVE_ZIP };

// The archive a file's first bytes are the signature of (n of them at head).
ArchiveKind archive_kind(const uint8_t* head, size_t n);
// "ZIP" or "gzip".
const char* archive_name(ArchiveKind kind);

// The most a member may unpack to, unless the caller bounds it otherwise (host/limits.h).
constexpr uint64_t kMemberLimit = kArchiveMemberLimit;

struct ArchiveMember {
  std::string name;         // as the archive stores it (gzip: its FNAME, or empty)
  uint64_t size = 0;        // unpacked, as the archive states it (gzip: unknown, 0)
  uint64_t packed = 0;      // ZIP: compressed size
  uint64_t header_at = 0;   // ZIP: offset of its local header
  uint32_t crc = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  bool folder = false;      // a ZIP folder entry (name ends in '/')
};

// What went wrong with an archive or one of its members: a message name and its numbers
// (the front end puts the archive or member name first).
struct ArchiveFault {
  uint16_t id = 0;
  uint64_t a = 0, b = 0;
};

// The members of the archive in file f (ZIP: in central-directory order; gzip: one).
// 0, or 1 with *fault set when the archive itself cannot be read.
int archive_list(HostFile* f, ArchiveKind kind, std::vector<ArchiveMember>& members, ArchiveFault* fault);
// Unpacks member m into out, at most `limit` bytes. 0, or 1 with *fault set (out cleared).
int archive_read(HostFile* f, ArchiveKind kind, const ArchiveMember& m, uint64_t limit, std::string& out,
                 ArchiveFault* fault);
// The first bytes of member m (at most n, fewer when it is shorter), to tell its kind; no
// checksum is checked. 0, or 1 with *fault set.
int archive_peek(HostFile* f, ArchiveKind kind, const ArchiveMember& m, size_t n, std::string& out,
                 ArchiveFault* fault);
// True when the member's name would leave the folder it is unpacked in: an absolute path,
// a drive letter, or a ".." part.
bool member_name_unsafe(const std::string& name);
