// The writing commands whole: mkdisk, put (onto a disk or a tape), rm, rename and set, each
// one call that takes the request as the front end parsed it and does all of the work.
//
// A change of an image file takes the image's write lock (one writer at a time; it waits
// up to `wait` seconds for another), loads the disks the file's headers describe, makes
// the change to one disk in memory (volume/write.h, through lib/edit.h) and writes the
// whole file anew through host_replace_file: into a new file beside the image, flushed,
// read back and compared byte for byte, checked as a disk again, then renamed over it,
// with whatever followed the last disk copied unchanged. Whatever fails (a name, a full
// disk, a write, a signal), the image stays byte for byte as it was and no temporary file
// is left; a signal that asks the program to stop is held until the outcome is told. A
// file of several names (hard links) is written anew under the one name given, and said
// so; a symbolic link stays a link, the file it names being replaced.
//
// An image held in memory instead (`memory` set: a page's copy of a file) is changed the
// same way by the same calls, less the lock and the rename: its bytes take the new image
// only once it has been made whole and checked, and `image` only names it in the messages.
//
// What is refused or fails is told through the tool sink (lib/say.h), as the command-line
// tool prints it; what was done, what a dry run would do and the notes of -v go to the
// sinks of a WriteTalk. Each call returns 0, 1 (the messages told) or 2 (a bad value, as
// the tool's usage errors).
#pragma once

#include <string>
#include <vector>

#include "host/message.h"
#include "lib/edit.h"

// Seconds a write waits for another writer of the same image.
constexpr unsigned kDefaultWait = 5;

// What a write says besides its refusals. A sink left empty drops what it is given.
struct WriteTalk {
  MessageSink done;    // what was done (-v) or would be done (a dry run): one message a line
  MessageSink notice;  // a notice about the work (a dry run's end), which -q leaves out
  MessageSink note;    // -v notes about the input (how a text file was read)
  bool quiet = false;  // -q: the files a pattern removed are not told
};

struct MkdiskRequest {
  std::string image, layout, name;  // layout: 2D when not given
  std::string from;                 // --from DIR: the files of a folder extract wrote
  bool micro = false, force = false;
  bool verbose = false;  // -v: say what was done
  bool dry_run = false;  // -n: say what would be made, write nothing
  unsigned wait = kDefaultWait;
};

struct PutRequest {
  std::string image, as, type, load, exec;
  std::string charset;  // text files (ASCII, --tokenize): as for tokenize
  std::vector<std::string> files;  // host files (a tape among them gives its files)
  std::vector<PutItem> items;      // files given by their bytes, put after `files`
  unsigned disk = 1;
  bool raw = false, tokenize = false, force = false;
  bool protect = false;    // --protect: stored as SAVE "NAME",P stores it (BASIC, N88)
  bool read_only = false;  // --read-only: the read-only flag set (N88)
  bool verbose = false;  // -v: say what was put
  bool dry_run = false;  // -n: say what would be put, write nothing
  bool n88 = false, micro = false;  // --tokenize for this dialect instead of the disk's
  unsigned wait = kDefaultWait;
  std::string* memory = nullptr;  // the image's bytes, when it is held in memory
};

struct RmRequest {
  std::string image;
  std::vector<std::string> names;
  unsigned disk = 1;
  bool force = false;
  bool verbose = false;
  bool dry_run = false;  // -n: say what would be deleted, write nothing
  unsigned wait = kDefaultWait;
  std::string* memory = nullptr;
};

struct RenameRequest {
  std::string image, old_name, new_name;
  unsigned disk = 1;
  bool force = false;
  bool verbose = false;
  bool dry_run = false;  // -n: say what would be renamed, write nothing
  unsigned wait = kDefaultWait;
  std::string* memory = nullptr;
};

// set: a disk's header (write protection, name, media byte) and a file's read-only flag.
// Values as typed: write_protect and read_only "on" or "off", media a layout's name (its
// media byte); an empty text leaves that field as it is; name_given tells an empty name
// from none. Every value is checked before the image is read.
struct SetRequest {
  std::string image, entry;
  unsigned disk = 1;
  std::string write_protect, name, media, read_only;
  bool name_given = false;
  bool force = false;
  bool dry_run = false;  // -n: say what would be set, write nothing
  bool verbose = false;
  unsigned wait = kDefaultWait;
  std::string* memory = nullptr;
};

int write_mkdisk(const MkdiskRequest& r, const WriteTalk& talk);
int write_put(const PutRequest& r, const WriteTalk& talk);
int write_rm(const RmRequest& r, const WriteTalk& talk);
int write_rename(const RenameRequest& r, const WriteTalk& talk);
int write_set(const SetRequest& r, const WriteTalk& talk);
