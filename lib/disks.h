// Opening a file a user holds and mounting its disks, one way for every front end.
//
// A file opens through image/media.h, which tells D88 files, raw sector images, archives and
// tapes by their content, and yields its disks (DiskSlot). A disk is then mounted and
// catalogued into a Volume, which stays mounted while it is used. Every failure is reported
// through the volume's sink (a message of the core's, or the library's own where the core
// stopped without one), and what was opened is closed again.
#pragma once

#include <string>
#include <vector>

#include "image/disks.h"
#include "image/media.h"
#include "lib/text.h"
#include "volume/volume.h"

// What differs between the front ends in opening a file and reading its disks. The
// command-line tool and the page take the defaults; the Windows program keeps its own ways
// (all false), those its users have always had.
struct OpenWay {
  // A path may be "-" (standard input) or ARCHIVE/MEMBER (one member of an archive); false:
  // a path is a file's name and nothing else.
  bool path_forms = true;
  // An N88 attribute tells the type by its kind bits (Volume::kind_bits); false: by the
  // Windows program's rule.
  bool kind_bits = true;
  // Every fault told with its reasons, the archive members passed over, the failures the
  // core left unexplained. false (the Windows program's boxes): a file that is no image, a
  // tape that reads as none and a disk whose size runs past the file are MSG_BAD_FORMAT
  // alone, with the reason as its cause; the members passed over and the unexplained
  // failures are not told; of a damaged tape file, the first of its reader's findings about
  // it; a tape's first finding is told when it is mounted.
  bool tell_all = true;
};

// Opens the file at path (UTF-8; "-" standard input; ARCHIVE/MEMBER one member of an
// archive) into vol.image.file and lists its disks. 0 on success; on failure the message
// has been reported and nothing is left open. Members of an archive passed over are told
// as notes (their count in *notes, when given). `media` (if given) keeps what
// reopen_image_file needs. `for_writing`: only a D88 file itself is written; an archive or
// raw image is refused.
int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks, Media* media = nullptr,
                    unsigned* notes = nullptr, bool for_writing = false, const OpenWay& way = OpenWay());
// The same over a file's bytes already in memory (kept by the caller while vol reads them);
// `name` is what the messages call it.
int open_image_bytes(const uint8_t* data, size_t n, const char* name, Volume& vol, std::vector<DiskSlot>& disks,
                     Media& media, unsigned* notes = nullptr);
// True, with the message said (tool_say), when path names no file but a member of a ZIP
// or gzip archive (ARCHIVE/MEMBER): archives are only read, so nothing is written there.
bool refuse_archive_member(const std::string& path);
// A second handle over the disks of the file at path, opened as open_image_file did.
// nullptr when it cannot be opened (host_last_error()).
HostFile* reopen_image_file(const char* path, const Media& media);

// Mounts and catalogues disk n (from 1) of the open file. 0 on success; on failure the
// messages have been reported; the file stays open. *catalog_failed (when given) tells a
// disk that mounted (its dialect known) but whose catalogue could not be read whole.
int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n, const OpenWay& way = OpenWay(),
                 bool* catalog_failed = nullptr);

// Both: opens the file at path and mounts its disk n. On failure the file is closed.
int open_volume_disk(const char* path, unsigned n, Volume& vol);

// Reports that the image at path could not be opened (MSG_CANNOT_OPEN) with the system's
// reason for the last failure of the host layer; a folder is named (MSG_CANNOT_OPEN_FOLDER).
void report_cannot_open(Volume& vol, const char* path);
void close_volume(Volume& vol);

// Reads an entry's whole chain into buf. 0 on success (the failure reported otherwise).
int read_entry(Volume& vol, const CatalogEntry& e, std::string& buf);
// The same, the content as its file means it (program_content): a protected program
// decoded. For views, listings, lengths and extract's raw form; export and --sectors read
// the stored bytes with read_entry.
int read_program(Volume& vol, const CatalogEntry& e, std::string& buf);
// Both into dest, which has room for the entry's size_bytes; on success every one of them
// is written.
int read_entry(Volume& vol, const CatalogEntry& e, uint8_t* dest);
int read_program(Volume& vol, const CatalogEntry& e, uint8_t* dest);

// The mounted disk of vol read whole, with one read, into the calling thread's buffer
// while this lives, for a reader about to read most of the disk's files (image_hold):
// their clusters then come from memory. Nothing when the disk is read from its file as
// before (a tape, a disk in memory or held already, one larger than any layout's, no
// memory to spare).
struct DiskHold {
  explicit DiskHold(Volume& vol);
  ~DiskHold();
  DiskHold(const DiskHold&) = delete;
  DiskHold& operator=(const DiskHold&) = delete;
  Volume& vol;
  bool taken = false;
};
// Lends vol the calling thread's buffer, so that every disk mounted in it from now on is
// held whole from the start, its catalogue read from memory too: for a reader that reads
// most of every disk (the lengths of ls -l and --json).
void hold_every_disk(Volume& vol);
// For a view of a protected program as text whose decoding does not hold together to its
// end mark: true, with `cut` the entry cut to its whole lines and the message about `name`
// said (tool_say; the caller lists `cut` and exits 1). False for anything else.
bool protected_cut(const CatalogEntry& e, const std::string& content, const std::string& name, CatalogEntry& cut);

// A file opened and one of its disks mounted, kept while a front end shows it.
struct OpenedFile {
  std::string path;
  Volume vol;
  Media media;
  std::vector<DiskSlot> disks;
  OpenWay way;          // set before open_file
  unsigned notes = 0;   // archive members passed over
  bool open = false;    // the file opened
  unsigned disk = 0;    // the disk mounted (from 1), 0 for none
  // The last disk asked for mounted, its dialect known, but its catalogue not read whole.
  bool catalog_failed = false;
};
// Opens path into f (closing what f held), in f.way; messages through sink. 0 on success.
int open_file(OpenedFile& f, const std::string& path, MessageSink sink);
// Mounts disk n of f unless it is the one mounted. 0 on success.
int mount_file_disk(OpenedFile& f, unsigned n);
void close_file(OpenedFile& f);
// Whether the open file is a cassette tape, and its kind ("CMT", "T88"; "" for disks).
bool file_is_tape(const OpenedFile& f);
const char* file_tape_kind(const OpenedFile& f);
// True when row is no entry of the mounted catalogue, or a tape's file that its reader
// found damaged; what the reader found is then told (in f.way).
bool file_entry_unreadable(OpenedFile& f, unsigned row);
// The bytes of the mounted catalogue's entry at row: as stored (export), or with
// `program` as the file means them (read_program: a protected program decoded). 0 on
// success; a failure is told in f.way. A failure to find memory for them throws
// std::bad_alloc, for the front end to tell.
int read_file_entry(OpenedFile& f, unsigned row, std::string& out, bool program);
// The layout each disk of the open file mounts in ("2D", "2HD", ...), each disk mounted
// on its own, quietly, from the same file; for one that mounts in none, the layout its
// media byte names. Nothing for a tape.
std::vector<const char*> file_disk_layouts(OpenedFile& f);
