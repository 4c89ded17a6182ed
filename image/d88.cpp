// The D88 container: header checks, the disks of a file, track tables and cluster reading
// (formats in image/d88.h).
//
// A sector is searched for among the headers of its track: from the track's first header,
// as many as that header's sector count says, the first record with the wanted C, H, R and
// N = 1. Some tools write N = 0 into every header of a track although each record holds
// 256 bytes; on a track without a single N = 1 header for its C and H, a record with the
// wanted C, H and R whose data size is 256 serves instead.
#include "image/d88.h"

#include <cstdio>
#include <cstring>

#include "host/bytes.h"

namespace {

constexpr unsigned kHeaderCheckBytes = 48;
constexpr unsigned kTrackTableOffset = 0x20;
constexpr unsigned kSectorHeaderSize = 16;

bool header_values_ok(const uint8_t* h) {
  const uint8_t protect = h[0x1A];
  const uint8_t media = h[0x1B];
  return (protect == 0x00 || protect == 0x10) && (media == 0x00 || media == 0x10 || media == 0x20);
}

// Reads up to n bytes at pos of the disk; nothing of it past the disk's limit.
size_t read_at(const DiskImage& img, uint64_t pos, void* dest, size_t n) {
  if (img.limit != 0) {
    if (pos >= img.limit) return 0;
    if (n > img.limit - pos) n = static_cast<size_t>(img.limit - pos);
  }
  host_seek_set(img.file, pos);
  return host_read(img.file, dest, n);
}

}  // namespace

int check_d88_header(HostFile* f, Message* why) {
  Message none;
  Message& w = why ? *why : none;
  uint64_t file_size = host_size(f);
  if (file_size < kHeaderSize) {
    w = make_message(MSG_FILE_TOO_SHORT, {file_size});
    return 1;
  }
  uint8_t h[kHeaderCheckBytes];
  if (host_read(f, h, sizeof h) < sizeof h) {
    w = make_message(MSG_BAD_FORMAT);
    return 1;
  }
  uint32_t disk_size = u32le(h + 0x1C);
  if (!header_values_ok(h)) {
    const uint8_t protect = h[0x1A];
    w = protect == 0x00 || protect == 0x10 ? make_message(MSG_BAD_MEDIA_BYTE, {h[0x1B]})
                                           : make_message(MSG_BAD_PROTECT_BYTE, {protect});
    return 1;
  }
  if (disk_size < kHeaderSize) {
    w = make_message(MSG_SIZE_BELOW_HEADER, {disk_size});
    return 1;
  }
  if (disk_size > file_size) {
    w = make_message(MSG_SIZE_PAST_FILE, {disk_size, file_size});
    return 1;
  }
  return 0;
}

int next_disk(HostFile* f, uint64_t at, DiskHeader* out) {
  const uint64_t file_size = host_size(f);
  if (at >= file_size || file_size - at < kHeaderSize) return DISK_END;
  uint8_t h[kHeaderCheckBytes];
  host_seek_set(f, at);
  if (host_read(f, h, sizeof h) < sizeof h) return DISK_END;
  const uint32_t disk_size = u32le(h + 0x1C);
  if (!header_values_ok(h) || disk_size < kHeaderSize) return DISK_END;
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, h, kDiskNameSize);
  out->write_protect = h[0x1A];
  out->media = h[0x1B];
  out->disk_size = disk_size;
  return disk_size > file_size - at ? DISK_PAST_END : DISK_FOUND;
}

void select_disk(DiskImage& img, uint64_t base, uint32_t size, bool bounded) {
  img.base = base;
  img.limit = bounded ? base + size : 0;
}

void load_track_table(DiskImage& img) {
  uint8_t raw[kTrackCount * 4];
  std::memset(raw, 0, sizeof raw);
  read_at(img, img.base + kTrackTableOffset, raw, sizeof raw);
  for (unsigned t = 0; t < kTrackCount; ++t) img.track_table[t] = u32le(raw + 4 * t);
  std::memset(img.track_scan, SCAN_NONE, sizeof img.track_scan);
}

void select_layout(DiskImage& img, uint8_t id, uint8_t one_step) {
  if (id >= LAYOUT_COUNT) id = LAYOUT_2D;
  if (kLayouts[id].sides != 1) one_step = 0;
  if (img.layout == id && img.one_step == one_step) return;
  img.layout = id;
  img.one_step = one_step;
  std::memset(img.track_scan, SCAN_NONE, sizeof img.track_scan);
}

ClusterPlace cluster_place(const DiskImage& img, unsigned cluster) {
  const DiskLayout& l = image_layout(img);
  const unsigned per_side = clusters_per_side(l);
  const unsigned side = cluster / per_side;
  const unsigned cyl = side / l.sides;
  const unsigned head = side % l.sides;
  ClusterPlace p;
  p.track = l.sides == 1 ? (img.one_step ? cyl : 2 * cyl) : 2 * cyl + head;
  p.c = static_cast<uint8_t>(cyl);
  p.h = static_cast<uint8_t>(head);
  p.first_r = static_cast<uint8_t>(cluster % per_side * l.sectors_per_cluster + 1);
  p.sectors = l.sectors_per_cluster;
  return p;
}

void report_cluster_out_of_range(const MessageSink& sink, unsigned c) {
  sink_report(sink, MSG_CLUSTER_OUT_OF_RANGE, {c});
}

// Walks the headers of track t once: up to the count of its first header, noting where
// the data of the first matching record of each sector R of this track lies. A search for
// any one sector from the track's first header would examine the same headers in the same
// order, so what it finds, and how it ends when it finds nothing, is read from here.
static void scan_track(DiskImage& img, unsigned t) {
  const DiskLayout& l = image_layout(img);
  const unsigned per_track = l.sectors_per_track;
  uint64_t* at = img.sector_data[t];
  std::memset(at, 0, sizeof img.sector_data[t]);
  const bool one_sided_by_cylinder = l.sides == 1 && img.one_step;
  const uint8_t want_c = static_cast<uint8_t>(one_sided_by_cylinder ? t : t >> 1);
  const uint8_t want_h = static_cast<uint8_t>(one_sided_by_cylinder ? 0 : t & 1);
  uint64_t loose[kMaxSectorsPerTrack] = {};  // records of the wanted C, H, R of 256 bytes
  bool any_n1 = false;                       // a header of this C, H with N = 1
  uint8_t hdr[kSectorHeaderSize];
  uint64_t pos = img.base + img.track_table[t];
  if (read_at(img, pos, hdr, sizeof hdr) < sizeof hdr) {
    img.track_scan[t] = SCAN_EMPTY;
    return;
  }
  const unsigned count = u16le(hdr + 4);
  unsigned found = 0;
  img.track_scan[t] = SCAN_DONE;
  for (unsigned i = 0; i < count && found < per_track; ++i) {
    if (read_at(img, pos, hdr, sizeof hdr) < sizeof hdr) {
      img.track_scan[t] = SCAN_SHORT;
      return;
    }
    pos += kSectorHeaderSize;
    const unsigned r = hdr[2];
    const unsigned size = u16le(hdr + 14);
    if (hdr[0] == want_c && hdr[1] == want_h) {
      if (hdr[3] == 1) any_n1 = true;
      if (r >= 1 && r <= per_track) {
        if (hdr[3] == 1 && at[r - 1] == 0) {
          at[r - 1] = pos;
          ++found;
        } else if (size == kSectorSize && loose[r - 1] == 0) {
          loose[r - 1] = pos;
        }
      }
    }
    pos += size;
  }
  if (!any_n1) std::memcpy(at, loose, sizeof loose);
}

uint64_t sector_offset(DiskImage& img, unsigned t, unsigned r) {
  if (t >= kTrackCount || r < 1 || r > image_layout(img).sectors_per_track) return 0;
  if (img.track_scan[t] == SCAN_NONE) scan_track(img, t);
  return img.sector_data[t][r - 1];
}

int read_cl(DiskImage& img, const MessageSink& sink, unsigned c, uint8_t* dest) {
  if (img.layout != LAYOUT_2D && c >= image_layout(img).clusters) {
    report_cluster_out_of_range(sink, c);
    return 1;
  }
  const ClusterPlace p = cluster_place(img, c);
  const unsigned t = p.track;
  if (t >= kTrackCount) return 1;  // 2D: c of 320 or more; callers pass at most 255
  if (img.track_scan[t] == SCAN_NONE) scan_track(img, t);
  for (unsigned r = p.first_r; r < p.first_r + p.sectors; ++r) {
    const uint64_t data = img.sector_data[t][r - 1];
    if (data == 0) {
      // A header read cut short ends the search without a message. A track that starts
      // at or too near the end of the file has nothing of it there: not found.
      if (img.track_scan[t] != SCAN_SHORT) sink_report(sink, MSG_SECTOR_NOT_FOUND, {c, t, r});
      return 1;
    }
    if (read_at(img, data, dest + (r - p.first_r) * kSectorSize, kSectorSize) < kSectorSize) {
      sink_report(sink, MSG_FILE_READ_ERROR, {c, t, r});
      return 1;
    }
  }
  return 0;
}
