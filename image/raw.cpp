// Raw sector images (formats in image/raw.h).
#include "image/raw.h"

#include <cstring>

#include "host/bytes.h"

namespace {

constexpr unsigned kRecordHeader = 16;
// Where the first track starts: after the header, its 160 track offsets and the 4 more
// entries (zeros) that most tools, and this one's own mkdisk, leave before the tracks.
constexpr unsigned kFirstTrack = kHeaderSize + 16;

void put16(std::string& out, size_t at, unsigned v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, size_t at, uint32_t v) {
  for (unsigned i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The record of one sector as a D88 disk holds it, read from the disk's bytes.
struct Record {
  uint8_t c, h, r, n, deleted, status;
  uint16_t size;
};

void note(std::vector<RawLoss>& losses, uint8_t kind, const Record& rec, uint32_t value) {
  for (RawLoss& l : losses)
    if (l.kind == kind) {
      ++l.count;
      return;
    }
  RawLoss l;
  l.kind = kind;
  l.count = 1;
  l.c = rec.c;
  l.h = rec.h;
  l.r = rec.r;
  l.value = value;
  losses.push_back(l);
}

}  // namespace

uint8_t raw_layout_of_size(uint64_t size) {
  for (uint8_t id = 0; id < LAYOUT_COUNT; ++id)
    if (raw_size(kLayouts[id]) == size) return id;
  return LAYOUT_COUNT;
}

void raw_to_d88(const uint8_t* raw, uint8_t layout, std::string& out) {
  const DiskLayout& l = kLayouts[layout];
  const unsigned sides = side_count(l);
  const size_t track_bytes = static_cast<size_t>(l.sectors_per_track) * (kRecordHeader + kSectorSize);
  const size_t at = out.size();
  const size_t size = kFirstTrack + sides * track_bytes;
  out.resize(at + size, '\0');
  out[at + 0x1B] = static_cast<char>(l.media);
  put32(out, at + 0x1C, static_cast<uint32_t>(size));
  for (unsigned s = 0; s < sides; ++s) {
    const size_t track = kFirstTrack + s * track_bytes;
    put32(out, at + 0x20 + 4 * side_track(l, 0, s), static_cast<uint32_t>(track));
    for (unsigned k = 0; k < l.sectors_per_track; ++k) {
      const size_t rec = at + track + k * (kRecordHeader + kSectorSize);
      out[rec + 0] = static_cast<char>(s / l.sides);
      out[rec + 1] = static_cast<char>(s % l.sides);
      out[rec + 2] = static_cast<char>(k + 1);
      out[rec + 3] = 1;
      put16(out, rec + 4, l.sectors_per_track);
      put16(out, rec + 14, kSectorSize);
      std::memcpy(&out[rec + kRecordHeader], raw + (static_cast<size_t>(s) * l.sectors_per_track + k) * kSectorSize,
                  kSectorSize);
    }
  }
}

void d88_to_raw(DiskImage& img, const DiskHeader& h, uint8_t layout, std::string& out, std::vector<RawLoss>& losses) {
  const DiskLayout& l = kLayouts[layout];
  const unsigned sides = side_count(l);
  losses.clear();
  Record none{};
  if (h.name[0] != '\0') note(losses, LOSS_NAME, none, 0);
  if (h.write_protect != 0) note(losses, LOSS_PROTECT, none, 0);

  // A one-sided disk: the track step that finds more of its sectors.
  uint8_t step = 0;
  if (l.sides == 1) {
    unsigned found[2] = {0, 0};
    for (uint8_t st = 0; st < 2; ++st)
      for (unsigned s = 0; s < sides; ++s)
        for (unsigned r = 1; r <= l.sectors_per_track; ++r)
          if (probe_sector(img, layout, st, side_track(l, st, s), r) != 0) ++found[st];
    step = found[1] > found[0] ? 1 : 0;
  }

  out.assign(static_cast<size_t>(raw_size(l)), '\0');
  for (unsigned s = 0; s < sides; ++s) {
    const unsigned t = side_track(l, step, s);
    for (unsigned r = 1; r <= l.sectors_per_track; ++r) {
      const uint64_t data = probe_sector(img, layout, step, t, r);
      uint8_t* dest = reinterpret_cast<uint8_t*>(&out[(static_cast<size_t>(s) * l.sectors_per_track + r - 1) * kSectorSize]);
      if (data == 0 || image_read(img, data, dest, kSectorSize) != kSectorSize) {
        std::memset(dest, 0, kSectorSize);
        Record rec{static_cast<uint8_t>(s / l.sides), static_cast<uint8_t>(s % l.sides), static_cast<uint8_t>(r), 0, 0, 0, 0};
        note(losses, LOSS_MISSING, rec, 0);
      }
    }
  }

  // Every record of the disk's tracks, for what the raw image leaves out. Each sector of the
  // layout is taken once: a second record of it is a duplicate.
  std::vector<uint8_t> seen(static_cast<size_t>(sides) * l.sectors_per_track, 0);
  for (unsigned t = 0; t < kTrackCount; ++t) {
    if (img.track_table[t] == 0) continue;
    uint64_t pos = img.base + img.track_table[t];
    uint8_t hdr[kRecordHeader];
    if (image_read(img, pos, hdr, sizeof hdr) != sizeof hdr) continue;
    const unsigned count = u16le(hdr + 4);
    for (unsigned i = 0; i < count; ++i) {
      if (image_read(img, pos, hdr, sizeof hdr) != sizeof hdr) break;
      const Record rec{hdr[0], hdr[1], hdr[2], hdr[3], hdr[7], hdr[8], u16le(hdr + 14)};
      pos += kRecordHeader + rec.size;
      if (rec.c >= l.cylinders || rec.h >= l.sides || rec.r < 1 || rec.r > l.sectors_per_track) {
        note(losses, LOSS_OUTSIDE, rec, 0);
        continue;
      }
      const unsigned s = static_cast<unsigned>(rec.c) * l.sides + rec.h;
      // Only the tracks the layout reads hold its sectors; a record of the layout's C and H on
      // another track is one the reader never finds.
      if (side_track(l, step, s) != t) {
        note(losses, LOSS_OUTSIDE, rec, 0);
        continue;
      }
      uint8_t& once = seen[static_cast<size_t>(s) * l.sectors_per_track + rec.r - 1];
      if (rec.size != kSectorSize) {
        note(losses, LOSS_SIZE, rec, rec.size);
        continue;
      }
      if (once) {
        note(losses, LOSS_DUPLICATE, rec, 0);
        continue;
      }
      once = 1;
      if (rec.n != 1) note(losses, LOSS_SIZE_CODE, rec, rec.n);
      if (rec.deleted != 0) note(losses, LOSS_DELETED, rec, rec.deleted);
      if (rec.status != 0) note(losses, LOSS_STATUS, rec, rec.status);
    }
  }
}
