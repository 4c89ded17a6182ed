// The tracks of a D88 disk as the file holds them: each track's sector records in their
// order, and every record that is not what the machine's format writes (the size code N
// other than 1, a data length N does not give, single density, a deleted data mark, an
// error status, a sector count or C/H that differ within the track, an R twice, a sector
// of the layout missing, records cut short by the end of the disk).
//
// `toruvo info` reports these for the whole disk; the web page shows one track's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/d88.h"

// A record that is not what the format writes: its track (index in the table), the C and
// H of the track's first record (-1: none read), its R (-1: the track as a whole).
struct TrackIrregular {
  unsigned track;
  int c = -1, h = -1, r = -1;
  std::string what;
};

struct TrackRecord {
  RecordHeader h;
  uint32_t data_at;  // its data bytes, from the disk's start
};

struct DiskWalk {
  unsigned tracks = 0, sectors = 0, table_entries = 0;
  std::map<unsigned, unsigned> sizes;  // data bytes -> sectors
  std::vector<TrackIrregular> irregular;
};

// The entries of the track table of the disk held in `size` bytes at d: from its start to
// the first track's data (160 or 164).
unsigned track_table_entries(const uint8_t* d, size_t size);
// The records of track t of the table, in the file's order (none when the entry is 0),
// its irregular records appended to *irregular when given. `spt` is the sectors a track of
// the disk's layout holds (0 when none is known): the R values 1 .. spt not there are
// missing.
std::vector<TrackRecord> walk_track(const uint8_t* d, size_t size, unsigned t, unsigned spt,
                                    std::vector<TrackIrregular>* irregular);
// Every track of the disk.
DiskWalk walk_disk(const uint8_t* d, size_t size, unsigned spt);
