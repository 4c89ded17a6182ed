// The health report of a mounted disk (or tape), as records, as text and as JSON, the same
// for `toruvo check` and the web page.
//
// Findings, each naming its file (when one is concerned) and cluster:
//   fat_copy       a FAT copy sector disagrees with the FAT on a cluster's entry
//   first_cluster  a directory entry's first cluster lies past the disk's last cluster
//   past_end       a chain names a next cluster past the disk's last
//   end_code       a chain ends with a value other than 0xC1 .. 0xC0 + sectors per cluster
//   loop           a chain comes back to one of its own clusters
//   shared         a chain runs into a cluster of another file's chain
//   unreachable    a cluster marked used in the FAT that no file's chain reaches
//   duplicate      two entries of the directory hold the same 9 name bytes (no cluster:
//                  the finding names both rows; a name then picks neither of them)
// Cluster numbers are the layout's own, in decimal.
#pragma once

#include <string>
#include <vector>

#include "volume/volume.h"

struct Finding {
  explicit Finding(const char* k) : kind(k) {}
  const char* kind;
  int file = -1;  // catalogue row, or -1
  bool has_cluster = true;
  unsigned cluster = 0;
  int other = -1;  // shared: the row of the file that holds the cluster
  std::string text;  // in the language of the texts (lib/say.h)
};

struct DiskReport {
  std::string image;
  unsigned disk = 0;     // from 1
  bool several = false;  // the file holds several disks
  bool failed = false;
  std::string error;  // UTF-8, when failed
  const char* error_code = "";
  const char* layout = "";
  std::vector<std::string> names;  // file names of the catalogue rows (UTF-8)
  std::vector<Finding> findings;
};

// The findings of the mounted disk (or tape) of vol: its layout, names and findings into r.
void check_disk(Volume& vol, DiskReport& r);
// The report as check prints it: "IMAGE[ disk N]: [FILE: ][cluster C: ]TEXT" a finding, or
// the clean line (unless quiet); nothing for a disk that failed (its messages say why).
void check_text(const DiskReport& r, bool quiet, std::string& out);
// The report as a JSON object: image, disk, then error and error_code, or layout, clean
// and the findings (kind, cluster, file, other, text).
void check_json(const DiskReport& r, std::string& out);
