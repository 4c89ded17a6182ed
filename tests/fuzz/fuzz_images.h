// Images that fuzzing found hard, built with the D88 builder; shared by the seed generator
// (so every fuzz run starts from them) and by the regression tests of the normal suite.
#pragma once

#include <cstdint>

#include "tests/builder/d88_builder.h"

namespace d88 {

// Every track's table entry points at one run of records. Its first header claims 65535
// headers (and matches nothing), then come `zero_headers` headers of zeros (a zero data
// size, so each follows the last), and only then the records of the IPL, the directory
// track and clusters 2 .. 2 + chain - 1. All 192 directory entries are N88 machine-language
// files on that one chain, whose first cluster starts with the address header C000-C7FF.
// Each sector search walks over all the zero headers first, so a reader that searches
// every sector afresh examines zero_headers headers per sector: 192 entries, each with
// a chain of `chain` clusters, made the catalogue and views of a 64 KB file take seconds.
inline Bytes long_walk_image(unsigned zero_headers, unsigned chain) {
  VolumeWriter w(Dialect::N88);
  std::vector<uint8_t> clusters;
  for (unsigned i = 0; i < chain; ++i) clusters.push_back(static_cast<uint8_t>(2 + i));
  Bytes content(chain * kClusterSize);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i / kSectorSize);
  content[0] = 0x00;
  content[1] = 0xC0;
  content[2] = 0x00;
  content[3] = 0xC8;
  w.place_chain(clusters, content);
  for (unsigned i = 0; i < kDirEntryCount; ++i)
    w.add_entry("F" + std::to_string(i), 0x01, clusters.front());

  Image disk = w.to_image();
  Image img;
  Track& run = img.tracks[0];
  SectorRecord first = sector_with(0xFF, 0xFF, 0xFF, 0xFF, {});
  first.count = 65535;
  run.records.push_back(first);
  for (unsigned i = 0; i < zero_headers; ++i) {
    SectorRecord z = sector_with(0, 0, 0, 0, {});
    z.count = 0;
    run.records.push_back(z);
  }
  std::vector<unsigned> tracks{0, kDirCluster / 2};
  for (unsigned c : clusters)
    if (tracks.back() != c / 2) tracks.push_back(c / 2);
  for (unsigned t : tracks)
    for (const SectorRecord& r : disk.tracks[t].records) run.records.push_back(r);
  for (unsigned t = 0; t < kTracks; ++t) img.track_offset[t] = 0x2B0;  // where track 0 lands
  return build(img);
}

}  // namespace d88
