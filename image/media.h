// Opening any file a user holds: what it is, told by its content and never by its name, and
// the media inside it.
//
//   kind          recognised by
//   ZIP, gzip     their signatures (50 4B 03 04 or 50 4B 05 06; 1F 8B 08): the members
//                 inside are recognised in turn (an archive inside an archive is not opened)
//   D88 (D77)     the header check of its first disk (image/d88.h)
//   raw image     its exact size: 143,360 (1D), 327,680 (2D), 655,360 (2DD), 1,025,024 (2HD)
//   tape          a T88 header, or a run of CMT marker bytes (tape_sniff below)
//
// The disks come out as one list, whatever held them: a D88 file's disks are read where
// they lie in the file; a raw image is laid out as a D88 disk in memory; the D88 and raw
// members of an archive are unpacked into memory, each member's disks one after another
// (DiskSlot::member names the member). An archive's other members (a text, a folder entry)
// are passed over; members that cannot be read (encrypted, too large, damaged, a name that
// leaves the folder) are passed over with a note each, and the others still open.
//
// A tape is not a disk: it comes out as its bytes (Media::tapes), for the tape reader
// (image/tape.h, read_tape).
//
// An archive member is named after the archive's path with a separator between:
// `disks.zip/GAME.D88` (media_split_path finds where the archive ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "image/archive.h"
#include "image/disks.h"

enum MediaKind : uint8_t { MEDIA_D88, MEDIA_RAW, MEDIA_TAPE, MEDIA_UNKNOWN };

// The kind of a whole file's bytes (not an archive): size is the file's size, head (n bytes)
// its first bytes (at least 48 when it has them).
MediaKind media_kind(const uint8_t* head, size_t n, uint64_t size);
// True when the bytes begin as a CMT stream or a T88 file does: the tape reader's own test
// (image/tape.h, tape_kind_of), so that what opens as a tape is what the reader reads.
bool tape_sniff(const uint8_t* head, size_t n);

// What went wrong, for a message: its name, the archive member or archive it is about
// (may be empty) and its numbers. media_message makes the message.
struct MediaFault {
  uint16_t id = 0;
  std::string member;
  uint64_t a = 0, b = 0;
  Message d88_why;  // MSG_BAD_FORMAT: the header check's reason (MSG_BAD_FORMAT itself when none)
};

struct MediaTape {
  std::string member;  // the archive member; empty: the file itself
  std::string bytes;
};

struct Media {
  ArchiveKind archive = ARCHIVE_NONE;
  MediaKind kind = MEDIA_D88;     // of what was opened: D88 or raw disks, or tapes
  std::vector<DiskSlot> disks;
  // The bytes the disks are read from when they are not the file itself (a raw image laid
  // out as D88, archive members); in_memory tells.
  bool in_memory = false;
  std::string d88;
  std::vector<MediaTape> tapes;
  std::vector<MediaFault> notes;  // archive members passed over, and why
  uint64_t file_size = 0;         // the file's size (an archive: the archive's)
};

// How opening ended.
constexpr int MEDIA_OPENED = 0;
constexpr int MEDIA_CANNOT_OPEN = 1;  // it does not open for reading; host_last_error() says why
constexpr int MEDIA_BAD = 2;          // it opens but holds nothing to read; *fault says why

// Opens the file at path (standard input when path is nullptr) and what it holds. member
// (UTF-8, may be nullptr or empty): the archive member to open alone. On success with
// disks, *file reads them (the caller closes it); with only tapes *file is nullptr. `limit`
// bounds what one archive member may unpack to. On failure nothing is left open.
int media_open(const HostChar* path, const char* member, Media& m, HostFile** file, MediaFault* fault,
               uint64_t limit = kMemberLimit);
// The same over a file already opened for reading (host_open_read), which it takes over:
// closed on failure, or handed on as *file.
int media_open_file(HostFile* f, const char* member, Media& m, HostFile** file, MediaFault* fault,
                    uint64_t limit = kMemberLimit);
// The same over bytes already in memory (a file of the web page, a fuzz input).
int media_open_bytes(const uint8_t* data, size_t n, const char* member, Media& m, HostFile** file,
                     MediaFault* fault, uint64_t limit = kMemberLimit);
// Another handle that reads the disks of m, for a second reader: the file at path again, or
// the bytes in memory. nullptr when it cannot be opened (host_last_error()).
HostFile* media_reopen(const Media& m, const HostChar* path);

// The message of a fault (its texts point into f: keep f while the message is used). A
// MSG_BAD_FORMAT fault's message carries the header check's reason as its cause.
Message media_message(const MediaFault& f);

// Where a path that names no file splits into an archive and a member: the longest part
// up to a separator that is a file, and the rest. false (file = the path, member empty) when
// the path names something itself, or no part of it is a file.
bool media_split_path(const std::string& path, std::string& file, std::string& member);
