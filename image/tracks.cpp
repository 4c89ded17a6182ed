/*
 * Follows the sector records of a D88 image from header to header and notes where they depart from
 * the regular form. walk_disk sizes the track table, then has walk_track read each nonzero entry,
 * adding up counts, a tally of data lengths and the notes in one DiskWalk. Nothing is kept between
 * calls, and the image bytes are only read.
 */
#include "image/tracks.h"

#include <algorithm>
#include <initializer_list>

#include "host/message.h"

namespace {

// The note of an irregular record: its text in the table of messages, in English, as the
// report of info and the page's view of a track give it.
std::string note_text(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  return msg_text(make_message(id, args), MSG_EN);
}

}  // namespace

unsigned track_table_entries(const uint8_t* d, size_t size) {
  if (size < kD88TrackTableAt) return 0;
  size_t first = size;
  for (unsigned i = 0; i < kTrackTableMax; ++i) {
    const uint32_t off = track_offset(d, size, i);
    if (off != 0 && off < first) first = off;
  }
  // The test before the subtraction keeps the unsigned difference from wrapping. A first track 656
  // bytes past the table's start gives 656 / 4 = 164 entries.
  return static_cast<unsigned>(
      std::min<size_t>(kTrackTableMax, first > kD88TrackTableAt ? (first - kD88TrackTableAt) / 4 : 0));
}

std::vector<TrackRecord> walk_track(const uint8_t* d, size_t size, unsigned t, unsigned spt,
                                    std::vector<TrackIrregular>* irregular) {
  std::vector<TrackRecord> out;
  std::vector<TrackIrregular> none;
  // Without a caller's list the notes go to a local one, so the code below needs no null test.
  std::vector<TrackIrregular>& notes = irregular ? *irregular : none;
  const uint32_t off = track_offset(d, size, t);
  if (off == 0) return out;
  size_t at = off;
  unsigned count = 0, k = 0;
  int tc = -1, th = -1;
  for (;;) {
    if (at + kSectorHeaderSize > size) {
      if (k < count || k == 0) notes.push_back({t, tc, th, -1, note_text(MSG_TRACK_CUT_SHORT)});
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
    auto note = [&](uint16_t id, std::initializer_list<MsgArg> args) {
      TrackIrregular i = base;
      i.what = note_text(id, args);
      notes.push_back(i);
    };
    // The mask keeps the shift within 0 .. 7: N = 1 gives 256 bytes, N = 3 gives 1024, and N = 9
    // gives 256 again.
    const unsigned n_bytes = 128u << (n & 7);
    if (n != 1) note(MSG_TRACK_SIZE_CODE, {n, n_bytes});
    if (bytes != n_bytes) note(MSG_TRACK_DATA_LENGTH, {bytes, n_bytes});
    if (h.density == kDensitySingle) note(MSG_TRACK_SINGLE_DENSITY, {});
    else if (h.density != 0) note(MSG_TRACK_DENSITY_BYTE, {h.density});
    if (h.deleted == kDeletedMark) note(MSG_TRACK_DELETED_MARK, {});
    else if (h.deleted != 0) note(MSG_TRACK_DELETED_BYTE, {h.deleted});
    if (h.status != 0) note(MSG_TRACK_STATUS, {h.status});
    if (h.count != count) note(MSG_TRACK_COUNT, {h.count, count});
    if (h.c != tc || h.h != th) note(MSG_TRACK_OTHER_CH, {h.c, h.h, tc, th});
    // This must run before the record joins out, or each record would match itself.
    for (const TrackRecord& seen : out)
      if (seen.h.r == h.r) {
        note(MSG_TRACK_R_TWICE, {h.r});
        break;
      }
    out.push_back({h, static_cast<uint32_t>(at + kSectorHeaderSize)});
    // The next header is found by the stored length, even where N gives another.
    at += kSectorHeaderSize + bytes;
    // A first record with a count of 0 is still kept, as k is already 1 here.
    if (++k >= count) break;
  }
  for (unsigned r = 1; r <= spt; ++r) {
    bool found = false;
    for (const TrackRecord& s : out) found = found || s.h.r == r;
    if (!found) notes.push_back({t, tc, th, static_cast<int>(r), note_text(MSG_TRACK_MISSING)});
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
