// The program's limits, each with the reason for its value. Every one bounds memory or
// work that a hostile or broken input could otherwise make unbounded; none is a fact of the
// disk (those stand with the format they belong to: image/d88.h, volume/layouts).
#pragma once

#include <cstddef>
#include <cstdint>

// The most that is read whole into memory from one input (a file to put, a program, a
// text, an image that comes through a pipe), and the most that a rewritten image may hold
// beyond its last disk. 256 MiB: more than a thousand 2HD disks in one file, far past any
// image a collection holds, and still memory a small machine has.
constexpr uint64_t kHostInputLimit = uint64_t(256) << 20;
constexpr unsigned kHostInputLimitMiB = static_cast<unsigned>(kHostInputLimit >> 20);  // as messages give it

// The most one archive member may unpack to (image/archive.h). 64 MiB: the largest
// D88 file of many disks a collection zips stays below it; a member that inflates past it
// (a "zip bomb") is passed over with a note instead of filling memory.
constexpr uint64_t kArchiveMemberLimit = uint64_t(64) << 20;

// The read window a host layer keeps for a file opened for reading (host/read_window.h):
// 8 KiB holds a whole track of the largest layout (2HD: 26 records of 16 + 256 bytes,
// 7,072 bytes), so a track's sector search is one read of the system, on either system.
constexpr size_t kReadWindow = 8 * 1024;

// The most of one disk a reader holds in memory to read most of it (lib/disks.h DiskHold
// and hold_every_disk): 4 MiB, larger than a disk of any layout (2HD, the largest: 77
// cylinders, 2 sides, 26 records of 16 + 256 bytes, 1,089,088 bytes behind its 672-byte
// header), so that every disk a listing, a check or an extraction reads is read once, in
// long reads. A disk larger than that, of some other make, is read as it is asked. Each
// thread that holds disks keeps one buffer of this size, its pages taken only as a disk
// fills them.
constexpr size_t kHoldLimit = size_t(4) << 20;

// How long a named FIFO that no process writes yet is given to find one before it counts
// as empty (POSIX): long enough for a shell to start the writer of a pipeline, short
// enough that a forgotten FIFO does not hang a batch.
constexpr unsigned kFifoGraceSeconds = 2;

// The command-line tool's batches. Images are opened on at most kImageThreads threads at
// once: the work is reading files, which more threads do not speed up on one disk, and
// each thread holds a volume of its own. kImageBatch images (and kDiskBatch disks of files
// of several) are worked on at a time, so that memory is bounded by the batch however many
// images a command is given, while a batch is large enough to keep the threads busy.
constexpr unsigned kImageThreads = 4;
constexpr size_t kImageBatch = 128;
constexpr size_t kDiskBatch = 128;
