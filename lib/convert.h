// convert, split and join whole: disks from one kind of file into another (a D88 file or a
// raw sector image), a file of several disks into one file per disk, and disks of several
// files into one. Each is one call that takes the request as the front end parsed it.
//
// An output is made whole in memory and written through host_replace_file: beside its
// place, flushed, read back and renamed over it, so that a failure leaves nothing behind.
// An output that is a folder, not a regular file, a member of an archive or the input
// itself is refused; one that exists, unless forced.
//
// A raw image holds only the sectors' data in the layout's order: what the D88 file says
// beyond it (the disk's name, its write protection, a sector's size code or status) is
// told as a loss; data left out or made up (sectors missing, of another size, twice over,
// deleted or outside the layout) and disks left out stop the write unless forced. The
// layout is the one the disk mounts in; for a disk that mounts in none, the one asked for,
// else the one the output's extension names, else the one of the header's media byte.
//
// What is refused or fails is told through the tool sink (lib/say.h); the messages about an
// input (opening it, its disks) through ConvertTalk::about with the input's name; what was
// done through the other sinks of a ConvertTalk. Each call returns 0, 1 (the messages told)
// or 2 (a bad value, as the tool's usage errors).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/message.h"

// What convert, split and join say besides their refusals. A sink left empty drops what it
// is given; an empty `about` sends the messages about an input to the tool sink.
struct ConvertTalk {
  MessageSink done;    // -v: the bytes written, and where
  MessageSink notice;  // a raw image's losses that do not stop the write (none with quiet)
  // A message about the input `image` (as the request names it).
  std::function<void(const std::string& image, const Message& m)> about;
  // split: each file once it has been written, in turn.
  std::function<void(const std::string& path)> wrote;
};

struct ConvertRequest {
  std::string in, out;  // out "-": the bytes handed back instead of written
  std::string to;       // "d88" or "raw" (any case); empty: from OUT's extension
  std::string layout;   // a raw image's layout (any case), for a disk that mounts in none
  unsigned disk = 0;    // only that disk (from 1); 0: every disk
  bool force = false;   // write despite losses; replace OUT
  bool quiet = false;   // losses told only when they stop the write
  bool verbose = false; // say the bytes written, and where
};

struct SplitRequest {
  std::string file, dir = ".";  // into DIR/NAME-1.d88, DIR/NAME-2.d88, ...
  bool force = false, verbose = false;
};

struct JoinRequest {
  std::string out;
  std::vector<std::string> inputs;
  std::vector<unsigned> disks;  // only those disks of each input, in that order; empty: all
  bool force = false, verbose = false;
};

// With r.out "-" the image's bytes are put in *bytes (which must be given) and nothing is
// written.
int convert_disks(const ConvertRequest& r, const ConvertTalk& talk, std::string* bytes = nullptr);
int split_disks(const SplitRequest& r, const ConvertTalk& talk);
int join_disks(const JoinRequest& r, const ConvertTalk& talk);
