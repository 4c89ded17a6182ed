#include "image/tracks.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

}  // namespace

unsigned track_table_entries(const uint8_t* d, size_t size) {
  if (size < kD88TrackTableAt) return 0;
  size_t first = size;
  for (unsigned i = 0; i < kTrackTableMax; ++i) {
    const uint32_t off = track_offset(d, size, i);
    if (off != 0 && off < first) first = off;
  }
  return static_cast<unsigned>(
      std::min<size_t>(kTrackTableMax, first > kD88TrackTableAt ? (first - kD88TrackTableAt) / 4 : 0));
}

std::vector<TrackRecord> walk_track(const uint8_t* d, size_t size, unsigned t, unsigned spt,
                                    std::vector<TrackIrregular>* irregular) {
  std::vector<TrackRecord> out;
  std::vector<TrackIrregular> none;
  std::vector<TrackIrregular>& notes = irregular ? *irregular : none;
  const uint32_t off = track_offset(d, size, t);
  if (off == 0) return out;
  size_t at = off;
  unsigned count = 0, k = 0;
  int tc = -1, th = -1;
  for (;;) {
    if (at + kSectorHeaderSize > size) {
      if (k < count || k == 0) notes.push_back({t, tc, th, -1, "its sector records are cut short by the end of the disk"});
      break;
    }
    const RecordHeader h = read_record_header(&d[at]);
    if (k == 0) {
      count = h.count;
      tc = h.c;
      th = h.h;
    }
    const unsigned n = h.n, bytes = h.size;
    const TrackIrregular base{t, h.c, h.h, h.r, ""};
    auto note = [&](const std::string& what) {
      TrackIrregular i = base;
      i.what = what;
      notes.push_back(i);
    };
    if (n != 1) note("N=" + std::to_string(n) + " (" + std::to_string(128u << (n & 7)) + " bytes)");
    if (bytes != (128u << (n & 7))) note("holds " + std::to_string(bytes) + " data bytes, N says " + std::to_string(128u << (n & 7)));
    if (h.density == kDensitySingle) note("single density (FM)");
    else if (h.density != 0) note("density byte " + hex2(h.density));
    if (h.deleted != 0) note(h.deleted == kDeletedMark ? std::string("deleted data mark") : "deleted-data byte " + hex2(h.deleted));
    if (h.status != 0) note("status " + hex2(h.status));
    if (h.count != count) note("says " + std::to_string(h.count) + " sectors in the track, its first " + std::to_string(count));
    if (h.c != tc || h.h != th) note("C=" + std::to_string(h.c) + " H=" + std::to_string(h.h) + " in a track of C=" + std::to_string(tc) + " H=" + std::to_string(th));
    for (const TrackRecord& seen : out)
      if (seen.h.r == h.r) {
        note("R=" + std::to_string(h.r) + " a second time");
        break;
      }
    out.push_back({h, static_cast<uint32_t>(at + kSectorHeaderSize)});
    at += kSectorHeaderSize + bytes;
    if (++k >= count) break;
  }
  for (unsigned r = 1; r <= spt; ++r) {
    bool found = false;
    for (const TrackRecord& s : out) found = found || s.h.r == r;
    if (!found) notes.push_back({t, tc, th, static_cast<int>(r), "missing"});
  }
  return out;
}

DiskWalk walk_disk(const uint8_t* d, size_t size, unsigned spt) {
  DiskWalk f;
  f.table_entries = track_table_entries(d, size);
  for (unsigned t = 0; t < f.table_entries; ++t) {
    if (track_offset(d, size, t) == 0) continue;
    ++f.tracks;
    for (const TrackRecord& r : walk_track(d, size, t, spt, &f.irregular)) {
      ++f.sectors;
      ++f.sizes[r.h.size];
    }
  }
  return f;
}
