// The disks of a D88 file, one way for every front end: open a file, list its disks, and
// make one of them the disk an image record reads, its reads bounded to its own bytes.
//
// A file holds one or more disks back to back (image/d88.h): the first must pass the
// header check; each further one starts where the one before ends and counts while its
// header passes. A header that passes but whose size runs past the end of the file is the
// last one listed, marked `past_end`; it cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "image/d88.h"

// One disk of a file, as its header describes it.
struct DiskSlot {
  uint64_t base = 0;      // file offset of its first byte
  DiskHeader header{};
  bool past_end = false;  // its header passes, but its size runs past the end of the file
  bool raw = false;       // read from a raw sector image (image/raw.h), laid out as a D88 disk
  std::string member;     // the archive member it came from (image/media.h); empty: the file
};

// How opening a file ended (open_d88).
constexpr int D88_OPENED = 0;
constexpr int D88_CANNOT_OPEN = 1;  // it does not open for reading; host_last_error() says why
constexpr int D88_BAD_FORMAT = 2;   // the header of its first disk fails the check

// Opens the file at path (standard input when path is nullptr) for reading, checks its
// first disk and lists its disks. On success *file is the open handle (the caller closes
// it) and disks holds at least one disk. On failure *file is nullptr and nothing is left
// open. No message: each front end tells its user in its own way; for D88_BAD_FORMAT *why
// (if given) is the header check's reason (check_d88_header).
int open_d88(const HostChar* path, HostFile** file, std::vector<DiskSlot>& disks, Message* why = nullptr);

// The disks of an open file whose first disk passed check_d88_header.
void list_disks(HostFile* f, std::vector<DiskSlot>& disks);

// Makes img, over the file the disks were listed from, read disk `index` (from 0):
// DISK_FOUND. DISK_END when there is no such disk; DISK_PAST_END when its size runs past
// the end of the file; img is unchanged then. In a file of one disk the reads go to the end
// of the file, as the Windows program reads a D88 file; in a file of several each disk's
// reads stay inside its own bytes. The caller mounts it afterwards (mount_disk loads its track table).
int choose_disk(DiskImage& img, const std::vector<DiskSlot>& disks, size_t index);
