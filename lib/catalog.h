// The catalogue of a mounted disk as records, and the one JSON form of them that the
// command-line tool (`ls --json`) and the web page both read.
//
//   disk:  image, disk, [member (of an archive), raw (a raw sector image),] disk_name, media, write_protected, layout, os_type, dialect,
//          free_clusters, free_bytes, entries
//   entry: row, name, dotted, type, attr, flags (their names), first_cluster, clusters, bytes, length (null when its
//          chain cannot be read), start, end, exec, addr, host_name, dialect, [sha1 (ls --hash)]
//   a disk that cannot be read: image, [disk, disk_name, media, write_protected,] error,
//          error_code
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/text.h"
#include "image/disks.h"
#include "volume/volume.h"

struct EntryRecord {
  unsigned row = 0;
  std::string name;          // as a listing shows it, in the charset asked for (UTF-8)
  std::string dotted;        // NAME.EXT (UTF-8, the machine's characters)
  char type = '?';           // B, A, M or ?
  uint8_t flags = 0;         // ATTR_READ_ONLY, ATTR_PROTECTED, ATTR_VERIFY
  unsigned attr = 0, first_cluster = 0, clusters = 0, bytes = 0;
  long length = -1;          // the real length; -1 where the chain cannot be read
  unsigned start = 0, end = 0, exec = 0;
  std::string addr;          // the addresses as the file list shows them
  std::string host_name;     // the name extract writes it under
  const char* dialect = "";  // the BASIC dialect it is listed in
  // ls --hash: the SHA-1 of the file's stored bytes (as export writes them) in lower-case
  // hex; empty when not asked for, or (sha1_failed) when its chain cannot be read.
  std::string sha1;
  bool sha1_failed = false;
  // As the Windows program shows and saves it (Shift-JIS, the machine's bytes): the name its
  // list shows (the directory's name cleaned for display) and the name of its file in the
  // program's scratch folder and Export dialog (that name made safe for a host file name).
  std::string program_name;
  std::string program_file_name;
};

// The header facts of one disk of a file.
struct DiskFacts {
  unsigned disk = 0;  // from 1
  std::string member;  // the archive member it came from; empty: the file itself
  bool raw = false;    // read from a raw sector image
  std::string name;   // the header's name (UTF-8)
  std::string name_bytes;  // the header's name as stored, up to its NUL (Shift-JIS)
  const char* media = "2D";
  bool write_protected = false;
};
DiskFacts disk_facts(unsigned n, const DiskSlot& s);
// The facts of disk n (from 1) of an open file.
struct OpenedFile;
DiskFacts file_disk_facts(const OpenedFile& f, unsigned n);

struct DiskRecord {
  std::string image;
  DiskFacts facts;
  const char* layout = "";
  uint8_t os_type = OS_N88;
  const char* dialect = "";
  unsigned free_clusters = 0, free_bytes = 0;
  std::vector<EntryRecord> entries;
};

// The flags of an entry as -l shows them: R read-only, P protected, V read-after-write,
// '-' for each not set.
std::string flag_letters(const CatalogEntry& e);

// The real length of each file of the mounted disk (entry_length), read from the disk; -1
// where its chain cannot be read (nothing reported: that is check's work). With
// `dialects`, also each file's dialect (program_dialect for a BASIC program, else the
// disk's).
std::vector<long> entry_lengths(Volume& vol, std::vector<uint8_t>* dialects = nullptr);

// The records of the mounted catalogue with what the catalogue itself tells, nothing read
// from the files: all but length (a tape's file has it: its bytes on the tape), host_name,
// dialect and sha1.
void catalog_rows(const Volume& vol, Charset cs, std::vector<EntryRecord>& out);
// The same over the open file's mounted disk (none when none is).
void file_rows(const OpenedFile& f, Charset cs, std::vector<EntryRecord>& out);
// The name of the dialect of the open file's mounted disk ("N88-DISK BASIC", ...).
const char* file_dialect(const OpenedFile& f);

// The records of the mounted disk n (from 1) of the file at image, its names shown in cs.
void catalog_record(Volume& vol, const std::string& image, unsigned n, const DiskSlot& s, Charset cs,
                    DiskRecord& out);

// The JSON object of a disk's record, appended to out.
void catalog_json(const DiskRecord& d, std::string& out);
// ls --hash: each entry's sha1 of its stored bytes, read from the mounted disk. 0, or 1
// when a chain could not be read (reported through the volume's sink).
int catalog_hashes(Volume& vol, DiskRecord& d);
// The JSON object of a disk (or file, when facts is nullptr) that could not be read: the
// text and code of the message that said why.
void catalog_error_json(const std::string& image, const DiskFacts* facts, const std::string& error,
                        const char* error_code, std::string& out);

// A cassette tape mounted in vol: its reader's findings, and a catalogue that cannot hold
// all its files, reported through the volume's sink (1 when any was).
int tape_said(Volume& vol, const std::string& path);
// A tape's JSON object: image, tape (CMT or T88), tape_bytes, entries (row, name, type,
// attr, bytes, length, start, end, addr, host_name, dialect, position, damaged).
void tape_json(Volume& vol, const std::string& path, std::string& out);
