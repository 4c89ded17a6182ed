// The D88 container: header checks, the disks of a file, track tables, the sector search
// and cluster reading (formats and the search in image/d88.h).
#include "image/d88.h"

#include <cstdio>
#include <cstring>

#include "host/bytes.h"

namespace {

constexpr unsigned kHeaderCheckBytes = 48;

bool header_values_ok(const uint8_t* h) {
  const uint8_t protect = h[kD88ProtectAt];
  const uint8_t media = h[kD88MediaAt];
  return (protect == 0x00 || protect == kD88Protected) && (media == 0x00 || media == 0x10 || media == 0x20);
}

// A record of a regular track: its header and 256 bytes of data.
constexpr unsigned kRecordBytes = kSectorHeaderSize + kSectorSize;

// Where the bytes at pos of the disk are, with at least n of them up to the disk's end:
// in memory, or read into the run from the file. A read from the file takes in what lies
// up to `upto` as well (the rest of the stretch a search is about to walk), as far as the
// run holds; past `upto` (a track laid out otherwise than the regular one: records out of
// order, of other sizes, more of them) a whole run is read, so that a long walk makes one
// read per run and not one per header. nullptr when fewer than n bytes are there.
const uint8_t* fetch(DiskImage& img, uint64_t pos, size_t n, uint64_t upto) {
  if (pos > img.end || img.end - pos < n) return nullptr;
  if (img.bytes) return img.bytes + pos;
  if (img.held && pos >= img.base && pos - img.base <= img.held_len && img.held_len - (pos - img.base) >= n)
    return img.held + (pos - img.base);
  if (pos >= img.run_at && pos - img.run_at + n <= img.run_len) return img.run + img.run_from + (pos - img.run_at);
  uint64_t want = upto >= pos + n ? upto - pos : kRunBytes;
  if (want > kRunBytes) want = n > kRunBytes ? n : kRunBytes;
  if (want > img.end - pos) want = img.end - pos;
  if (want > kRunBytes) return nullptr;  // callers ask for a header or a sector at most
  img.run_at = pos;
  img.run_from = static_cast<uint32_t>(pos & 63);
  uint8_t* to = img.run + img.run_from;
  img.run_len = static_cast<uint32_t>(host_read_at(img.file, pos, to, static_cast<size_t>(want)));
  return img.run_len >= n ? to : nullptr;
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
  if (host_read_at(f, 0, h, sizeof h) < sizeof h) {
    w = make_message(MSG_BAD_FORMAT);
    return 1;
  }
  uint32_t disk_size = u32le(h + kD88SizeAt);
  if (!header_values_ok(h)) {
    const uint8_t protect = h[kD88ProtectAt];
    w = protect == 0x00 || protect == kD88Protected ? make_message(MSG_BAD_MEDIA_BYTE, {h[kD88MediaAt]})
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
  if (host_read_at(f, at, h, sizeof h) < sizeof h) return DISK_END;
  const uint32_t disk_size = u32le(h + kD88SizeAt);
  if (!header_values_ok(h) || disk_size < kHeaderSize) return DISK_END;
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->name, h, kDiskNameSize);
  out->write_protect = h[kD88ProtectAt];
  out->media = h[kD88MediaAt];
  out->disk_size = disk_size;
  return disk_size > file_size - at ? DISK_PAST_END : DISK_FOUND;
}

RecordHeader read_record_header(const uint8_t* p) {
  return RecordHeader{p[0], p[1], p[2], p[3], u16le(p + 4), p[6], p[7], p[8], u16le(p + 14)};
}

void write_record_header(const RecordHeader& rec, uint8_t* p) {
  std::memset(p, 0, kSectorHeaderSize);
  p[0] = rec.c;
  p[1] = rec.h;
  p[2] = rec.r;
  p[3] = rec.n;
  put_u16le(p + 4, rec.count);
  p[6] = rec.density;
  p[7] = rec.deleted;
  p[8] = rec.status;
  put_u16le(p + 14, rec.size);
}

void write_d88_header(const char* name, uint8_t protect, uint8_t media, uint32_t disk_size, uint8_t* out) {
  std::memset(out, 0, kHeaderSize);
  const size_t n = std::strlen(name);
  std::memcpy(out, name, n < kDiskNameSize - 1 ? n : kDiskNameSize - 1);
  out[kD88ProtectAt] = protect;
  out[kD88MediaAt] = media;
  put_u32le(out + kD88SizeAt, disk_size);
}

void set_track_offset(uint8_t* header, unsigned t, uint32_t offset) {
  if (t < kTrackTableMax) put_u32le(header + kD88TrackTableAt + 4 * t, offset);
}

uint32_t track_offset(const uint8_t* d, size_t size, unsigned t) {
  const size_t at = kD88TrackTableAt + 4 * static_cast<size_t>(t);
  return at + 4 <= size ? u32le(d + at) : 0;
}

static void forget_searches(DiskImage& img) {
  for (TrackSearch& ts : img.search) ts.state = SCAN_NONE;
}

void image_over_memory(DiskImage& img, uint8_t* bytes, size_t size) {
  img.bytes = bytes;
  img.bytes_size = size;
}

size_t image_read(DiskImage& img, uint64_t pos, void* dest, size_t n) {
  if (pos >= img.end) return 0;
  if (n > img.end - pos) n = static_cast<size_t>(img.end - pos);
  if (img.bytes) {
    std::memcpy(dest, img.bytes + pos, n);
    return n;
  }
  if (img.held && pos >= img.base && pos - img.base <= img.held_len && img.held_len - (pos - img.base) >= n) {
    std::memcpy(dest, img.held + (pos - img.base), n);
    return n;
  }
  return host_read_at(img.file, pos, dest, n);
}

bool image_hold(DiskImage& img, uint8_t* buf, size_t cap) {
  // The disk lands where its first byte has the place in a stretch of 64 bytes that it has
  // in the file: the system's copy out of its cache is several times slower between bytes
  // aligned otherwise (16 bytes apart, say) on some processors.
  const size_t skip = static_cast<size_t>((img.base - reinterpret_cast<uintptr_t>(buf)) & 63);
  if (cap < skip) return false;
  buf += skip;
  cap -= skip;
  if (img.bytes || !img.file || img.end <= img.base || img.end - img.base > cap) return false;
  const size_t n = static_cast<size_t>(img.end - img.base);
  if (host_read_at(img.file, img.base, buf, n) != n) return false;
  img.held = buf;
  img.held_len = n;
  return true;
}

void select_disk(DiskImage& img, uint64_t base, uint32_t size, bool bounded) {
  img.base = base;
  img.limit = bounded ? base + size : 0;
  img.held = nullptr;
}

void load_track_table(DiskImage& img) {
  const uint64_t size = img.bytes ? img.bytes_size : host_size(img.file);
  img.end = img.limit != 0 && img.limit < size ? img.limit : size;
  img.run_len = 0;
  img.held = nullptr;
  if (img.hold_buf) image_hold(img, img.hold_buf, img.hold_cap);
  uint8_t raw[kTrackCount * 4];
  std::memset(raw, 0, sizeof raw);
  image_read(img, img.base + kD88TrackTableAt, raw, sizeof raw);
  for (unsigned t = 0; t < kTrackCount; ++t) img.track_table[t] = u32le(raw + 4 * t);
  forget_searches(img);
}

void select_layout(DiskImage& img, uint8_t id, uint8_t one_step) {
  if (id >= LAYOUT_COUNT) id = LAYOUT_2D;
  if (kLayouts[id].sides != 1) one_step = 0;
  if (img.layout == id && img.one_step == one_step) return;
  img.layout = id;
  img.one_step = one_step;
  forget_searches(img);
}

namespace {

// Where a cluster lies: its track table index, the C and H its headers carry, and its
// sectors first_r .. first_r + sectors - 1.
struct ClusterPlace {
  unsigned track;
  uint8_t c, h, first_r, sectors;
};

ClusterPlace cluster_place(const DiskImage& img, unsigned cluster) {
  const DiskLayout& l = image_layout(img);
  const unsigned side = cluster_side(l, cluster);
  ClusterPlace p;
  p.track = side_track(l, img.one_step, side);
  p.c = static_cast<uint8_t>(side / l.sides);
  p.h = static_cast<uint8_t>(side % l.sides);
  p.first_r = static_cast<uint8_t>(cluster_first_r(l, cluster));
  p.sectors = l.sectors_per_cluster;
  return p;
}

}  // namespace

void report_cluster_out_of_range(const MessageSink& sink, unsigned c) {
  sink_report(sink, MSG_CLUSTER_OUT_OF_RANGE, {c});
}

namespace {

// The sector header at pos: its 16 bytes into hdr, and pos moved on to the next header
// (past this record's data as its size says). false when the header is not there whole.
bool next_header(DiskImage& img, uint64_t& pos, uint8_t* hdr, uint64_t upto) {
  const uint8_t* p = fetch(img, pos, kSectorHeaderSize, upto);
  if (!p) return false;
  std::memcpy(hdr, p, kSectorHeaderSize);
  pos += kSectorHeaderSize + u16le(hdr + 14);
  return true;
}

// What a search of one track looks for: the C and H its headers carry and its sectors.
struct TrackWant {
  uint8_t c, h;
  unsigned per_track;
};

TrackWant track_want(const DiskLayout& l, uint8_t one_step, unsigned t) {
  const bool by_cylinder = l.sides == 1 && one_step;
  return TrackWant{static_cast<uint8_t>(by_cylinder ? t : t >> 1), static_cast<uint8_t>(by_cylinder ? 0 : t & 1),
                   l.sectors_per_track};
}

void start_search(DiskImage& img, TrackSearch& ts, unsigned t, uint64_t upto) {
  std::memset(&ts, 0, sizeof ts);
  ts.next = img.base + img.track_table[t];
  uint8_t hdr[kSectorHeaderSize];
  uint64_t pos = ts.next;
  if (!next_header(img, pos, hdr, upto)) {
    ts.state = SCAN_EMPTY;
    return;
  }
  ts.count = u16le(hdr + 4);
  ts.state = SCAN_OPEN;
}

// Examines the next header of the track; false when the search has ended.
bool search_step(DiskImage& img, TrackSearch& ts, const TrackWant& w, uint64_t upto) {
  if (ts.examined >= ts.count || ts.found >= w.per_track) {
    ts.state = SCAN_DONE;
    return false;
  }
  uint8_t hdr[kSectorHeaderSize];
  const uint64_t data = ts.next + kSectorHeaderSize;
  if (!next_header(img, ts.next, hdr, upto)) {
    ts.state = SCAN_SHORT;
    return false;
  }
  ++ts.examined;
  const unsigned r = hdr[2];
  if (hdr[0] == w.c && hdr[1] == w.h) {
    if (hdr[3] == 1) ts.any_n1 = true;
    if (r >= 1 && r <= w.per_track) {
      if (hdr[3] == 1 && ts.at[r - 1] == 0) {
        ts.at[r - 1] = data;
        ++ts.found;
      } else if (u16le(hdr + 14) == kSectorSize && ts.loose[r - 1] == 0) {
        ts.loose[r - 1] = data;
      }
    }
  }
  return true;
}

// How many bytes from pos on are in memory already (the disk's bytes, the disk held, or
// the run of the last read), none past the disk's end, and where they are (*p); 0 when
// none. Never reads.
uint64_t at_hand(const DiskImage& img, uint64_t pos, const uint8_t** p) {
  if (pos >= img.end) return 0;
  const uint64_t to_end = img.end - pos;
  if (img.bytes) {
    *p = img.bytes + pos;
    return to_end;
  }
  if (img.held && pos >= img.base && pos - img.base < img.held_len) {
    *p = img.held + (pos - img.base);
    const uint64_t n = img.held_len - (pos - img.base);
    return n < to_end ? n : to_end;
  }
  if (pos >= img.run_at && pos - img.run_at < img.run_len) {
    *p = img.run + img.run_from + (pos - img.run_at);
    const uint64_t n = img.run_len - (pos - img.run_at);
    return n < to_end ? n : to_end;
  }
  return 0;
}

// The headers of a track as the format writes it, taken in one go as search_step takes
// them one at a time: while every header examined so far was a sector found, and the next
// one (in memory already) is record k + 1 of the track's C and H with N = 1 and 256 data
// bytes, it is sector k + 1 and the next header follows its data. The search stands
// afterwards exactly as search_step would leave it after the same headers; it goes on
// from there header by header.
void take_regular(const DiskImage& img, TrackSearch& ts, const TrackWant& w) {
  if (ts.examined != ts.found) return;
  const uint8_t* p = nullptr;
  uint64_t n = at_hand(img, ts.next, &p);
  unsigned k = ts.examined;
  const unsigned stop = ts.count < w.per_track ? ts.count : w.per_track;
  for (; k < stop && n >= kSectorHeaderSize; ++k) {
    if (p[0] != w.c || p[1] != w.h || p[2] != k + 1 || p[3] != 1 || p[14] != (kSectorSize & 0xFF) ||
        p[15] != (kSectorSize >> 8) || ts.at[k] != 0)
      break;
    ts.at[k] = ts.next + kSectorHeaderSize;
    ts.next += kRecordBytes;
    if (n < kRecordBytes) {
      ++k;
      break;
    }
    p += kRecordBytes;
    n -= kRecordBytes;
  }
  if (k == ts.examined) return;
  ts.examined = k;
  ts.found = static_cast<uint8_t>(k);
  ts.any_n1 = true;
}

// Sector r of the track as the search finds it, searching on as far as needed. `last_r`
// is the last sector the caller is about to ask for: on a regular track (records 1, 2, ...
// in order) the file is read once up to its record.
uint64_t search_sector(DiskImage& img, TrackSearch& ts, const TrackWant& w, unsigned t, unsigned r,
                       unsigned last_r) {
  const uint64_t track_at = img.base + img.track_table[t];
  const uint64_t upto = track_at + static_cast<uint64_t>(last_r) * kRecordBytes;
  if (ts.state == SCAN_NONE) {
    start_search(img, ts, t, upto);
    if (ts.state == SCAN_OPEN) take_regular(img, ts, w);
  }
  while (ts.at[r - 1] == 0 && ts.state == SCAN_OPEN)
    if (search_step(img, ts, w, upto)) take_regular(img, ts, w);
  if (ts.at[r - 1] != 0) return ts.at[r - 1];
  // Records of the wanted C, H and R of 256 bytes serve only on a track that holds no
  // N = 1 header of its C and H at all.
  if (!ts.any_n1 && ts.state != SCAN_OPEN) return ts.loose[r - 1];
  return 0;
}

uint64_t find_sector(DiskImage& img, unsigned t, unsigned r, unsigned last_r) {
  const DiskLayout& l = image_layout(img);
  if (t >= kTrackCount || r < 1 || r > l.sectors_per_track) return 0;
  return search_sector(img, img.search[t], track_want(l, img.one_step, t), t, r, last_r);
}

}  // namespace

uint64_t probe_sector(DiskImage& img, uint8_t layout, uint8_t one_step, unsigned t, unsigned r) {
  const DiskLayout& l = kLayouts[layout < LAYOUT_COUNT ? layout : static_cast<uint8_t>(LAYOUT_2D)];
  if (t >= kTrackCount || r < 1 || r > l.sectors_per_track) return 0;
  TrackSearch ts;
  ts.state = SCAN_NONE;
  return search_sector(img, ts, track_want(l, l.sides == 1 ? one_step : 0, t), t, r, r);
}

uint8_t* sector_bytes(DiskImage& img, unsigned t, unsigned r) {
  if (!img.bytes) return nullptr;
  const uint64_t at = find_sector(img, t, r, r);
  if (at < kSectorHeaderSize || at > img.end || img.end - at < kSectorSize) return nullptr;
  if (u16le(img.bytes + at - kSectorHeaderSize + 14) < kSectorSize) return nullptr;
  return img.bytes + at;
}

uint64_t track_print(DiskImage& img, unsigned t, uint64_t h) {
  auto mix = [&h](uint64_t x) {
    h = (h ^ x) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  };
  if (t >= kTrackCount) return h;
  uint64_t pos = img.base + img.track_table[t];
  uint8_t hdr[kSectorHeaderSize];
  uint64_t first = pos;
  if (!next_header(img, first, hdr, pos)) return h;
  const unsigned count = u16le(hdr + 4);
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t at = pos;
    if (!next_header(img, pos, hdr, at + kRecordBytes * 16)) break;
    uint64_t lo = 0, hi = 0;
    for (unsigned k = 0; k < 8; ++k) {
      lo |= static_cast<uint64_t>(hdr[k]) << (8 * k);
      hi |= static_cast<uint64_t>(hdr[8 + k]) << (8 * k);
    }
    mix(at);
    mix(lo);
    mix(hi);
  }
  return h;
}

int read_cl_part(DiskImage& img, const MessageSink& sink, unsigned c, uint8_t* dest, unsigned sectors) {
  if (img.layout != LAYOUT_2D && c >= image_layout(img).clusters) {
    report_cluster_out_of_range(sink, c);
    return 1;
  }
  const ClusterPlace p = cluster_place(img, c);
  const unsigned t = p.track;
  if (t >= kTrackCount) return 1;  // 2D: c of 320 or more; callers pass at most 255
  const unsigned last_r = p.first_r + p.sectors - 1u;
  const unsigned last_read = p.first_r + (sectors < p.sectors ? sectors : p.sectors) - 1u;
  const TrackSearch& ts = img.search[t];
  for (unsigned r = p.first_r; r <= last_r; ++r) {
    // A sector the search of its track has found already is where it found it.
    const uint64_t data = ts.state != SCAN_NONE && ts.at[r - 1] != 0 ? ts.at[r - 1] : find_sector(img, t, r, last_r);
    if (data == 0) {
      // A header read cut short ends the search without a message. A track that starts
      // at or too near the end of the file has nothing of it there: not found.
      if (img.search[t].state != SCAN_SHORT) sink_report(sink, MSG_SECTOR_NOT_FOUND, {c, t, r});
      return 1;
    }
    // A sector not asked for is only checked to be there whole, as a read would find it.
    const unsigned k = r - p.first_r;
    const uint8_t* bytes = nullptr;
    if (k < sectors)  // on a regular track the sectors still wanted follow: one read for them
      bytes = fetch(img, data, kSectorSize,
                    data + static_cast<uint64_t>(last_read - r) * kRecordBytes + kSectorSize);
    else if (data <= img.end && img.end - data >= kSectorSize)
      bytes = dest;
    if (!bytes) {
      sink_report(sink, MSG_FILE_READ_ERROR, {c, t, r});
      return 1;
    }
    if (k < sectors) std::memcpy(dest + k * kSectorSize, bytes, kSectorSize);
  }
  return 0;
}

int read_cl(DiskImage& img, const MessageSink& sink, unsigned c, uint8_t* dest) {
  return read_cl_part(img, sink, c, dest, kMaxSectorsPerTrack);
}
