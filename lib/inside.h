// A look inside a disk, for a front end that draws it: the sector records of one track with
// their bytes, and the disk's clusters as its FAT marks them and the files' chains reach
// them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/tracks.h"
#include "lib/disks.h"

// One track of disk n of an open file (mounted or not: a disk that does not mount still
// has tracks). `tracks` the table entries that hold a track; the records of entry `track`
// in the file's order (none when the entry is past the table or 0), the ones the format
// does not write listed in `irregular`; their data bytes at `bytes` + data_at.
struct TrackView {
  std::vector<unsigned> tracks;
  std::vector<TrackRecord> records;
  std::vector<TrackIrregular> irregular;
  std::vector<uint8_t> bytes;  // the disk, as far as the file holds it
};
// 0 on success; 1 when the disk's bytes cannot be read (nothing reported: the file opened).
int track_view(OpenedFile& f, unsigned n, unsigned track, TrackView& v);

// What each cluster of a mounted disk is: kinds[c] one letter
//   'f' free: takes a new file (volume/space.h)
//   'x' free in the FAT but taking none (the IPL's cluster, or one holding a sector where
//       another layout's mount looks for its FAT)
//   'r' reserved (0xFE)
//   'u' used
// and owner[c] the catalogue row whose chain (walked as the reader walks it) reaches the
// cluster first, -1 for none. `free` counts the 'f' clusters: what `ls` reports free.
struct ClusterMap {
  std::string layout;
  unsigned cluster_bytes = 0;
  std::string kinds;
  std::vector<int> owner;
  unsigned free = 0, used = 0, reserved = 0;
};
void cluster_map(Volume& vol, ClusterMap& m);
