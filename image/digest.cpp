/*
 * Computes SHA-1 and CRC-32 over a disk image held in memory, plus a second SHA-1 over its sector
 * data alone. Sha1 is a streaming hasher: update passes full 64-byte blocks to sha1_block and
 * parks the remainder in block, and finish pads that remainder and writes the result. digest_disk
 * runs one hasher over the raw bytes, then walks the track table and record headers to feed
 * another. Damage does not stop it: gaps are recorded in the output and the walk goes on with the
 * next track.
 */
#include "image/digest.h"

#include <algorithm>
#include <cstring>

#include "host/bytes.h"
#include "image/d88.h"

#ifdef TORUVO_ZLIB
#include <zlib.h>
#endif

namespace {

// s must be 1 to 31, because a shift by 0 would make the right shift 32 bits wide, which is
// undefined.
inline uint32_t rotl(uint32_t v, unsigned s) { return (v << s) | (v >> (32 - s)); }

// One 64-byte block into the state: the 80 rounds unrolled five at a time, the message
// schedule kept in a ring of 16 words.
#define SHA1_W(i) (w[(i) & 15] = rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define SHA1_R(a, b, c, d, e, f, k, x) \
  do {                                  \
    e += rotl(a, 5) + (f) + (k) + (x);  \
    b = rotl(b, 30);                    \
  } while (0)
#define SHA1_F1(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F2(b, c, d) ((b) ^ (c) ^ (d))
#define SHA1_F3(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
// The five working variables are never moved; each round names them one place further on. After
// five rounds the names are back where they began, so groups can follow one another.
#define SHA1_FIVE(i, F, k, X)                            \
  SHA1_R(a, b, c, d, e, F(b, c, d), k, X((i) + 0));      \
  SHA1_R(e, a, b, c, d, F(a, b, c), k, X((i) + 1));      \
  SHA1_R(d, e, a, b, c, F(e, a, b), k, X((i) + 2));      \
  SHA1_R(c, d, e, a, b, F(d, e, a), k, X((i) + 3));      \
  SHA1_R(b, c, d, e, a, F(c, d, e), k, X((i) + 4))
#define SHA1_LOAD(i) (w[i])

void sha1_block(uint32_t h[5], const uint8_t* p) {
  uint32_t w[16];
  // Words are assembled high byte first, as SHA-1 defines them, so the result does not depend on
  // the host's byte order.
  for (unsigned i = 0; i < 16; ++i)
    w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
           static_cast<uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  SHA1_FIVE(0, SHA1_F1, 0x5A827999u, SHA1_LOAD);
  SHA1_FIVE(5, SHA1_F1, 0x5A827999u, SHA1_LOAD);
  SHA1_FIVE(10, SHA1_F1, 0x5A827999u, SHA1_LOAD);
  // This group is written out because it straddles the change from loaded words to the schedule:
  // word 15 is the last one read as is, and from 16 on each SHA1_W overwrites a ring slot, so the
  // rounds must run in order.
  SHA1_R(a, b, c, d, e, SHA1_F1(b, c, d), 0x5A827999u, w[15]);
  SHA1_R(e, a, b, c, d, SHA1_F1(a, b, c), 0x5A827999u, SHA1_W(16));
  SHA1_R(d, e, a, b, c, SHA1_F1(e, a, b), 0x5A827999u, SHA1_W(17));
  SHA1_R(c, d, e, a, b, SHA1_F1(d, e, a), 0x5A827999u, SHA1_W(18));
  SHA1_R(b, c, d, e, a, SHA1_F1(c, d, e), 0x5A827999u, SHA1_W(19));
  SHA1_FIVE(20, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
  SHA1_FIVE(25, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
  SHA1_FIVE(30, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
  SHA1_FIVE(35, SHA1_F2, 0x6ED9EBA1u, SHA1_W);
  SHA1_FIVE(40, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
  SHA1_FIVE(45, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
  SHA1_FIVE(50, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
  SHA1_FIVE(55, SHA1_F3, 0x8F1BBCDCu, SHA1_W);
  SHA1_FIVE(60, SHA1_F2, 0xCA62C1D6u, SHA1_W);
  SHA1_FIVE(65, SHA1_F2, 0xCA62C1D6u, SHA1_W);
  SHA1_FIVE(70, SHA1_F2, 0xCA62C1D6u, SHA1_W);
  SHA1_FIVE(75, SHA1_F2, 0xCA62C1D6u, SHA1_W);
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

Sha1::Sha1() : h{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, block{} {}

void Sha1::update(const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  length += n;
  if (used > 0) {
    const size_t take = std::min(n, sizeof block - used);
    std::memcpy(block + used, p, take);
    used += take;
    p += take;
    n -= take;
    // Still short of a full block: the bytes stay parked until the next update or finish.
    if (used < sizeof block) return;
    sha1_block(h, block);
    used = 0;
  }
  for (; n >= 64; p += 64, n -= 64) sha1_block(h, p);
  // Fewer than 64 bytes remain here, so used stays below 64 between calls and finish has room for
  // its marker byte.
  std::memcpy(block, p, n);
  used = n;
}

// Call it once, after the last update. It leaves h and length as they stand, so another digest
// needs a new Sha1.
void Sha1::finish(uint8_t out[20]) {
  const uint64_t bits = length * 8;
  block[used++] = 0x80;
  // The bit count takes the last 8 bytes of a block. With 55 bytes parked the marker makes 56 and
  // all fits; with 56 it makes 57, so this block is zero-filled and hashed and the count goes into
  // a further one.
  if (used > 56) {
    std::memset(block + used, 0, sizeof block - used);
    sha1_block(h, block);
    used = 0;
  }
  std::memset(block + used, 0, 56 - used);
  for (unsigned i = 0; i < 8; ++i) block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  sha1_block(h, block);
  used = 0;
  for (unsigned i = 0; i < 5; ++i)
    for (unsigned j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
}

uint32_t crc32_update(uint32_t crc, const void* data, size_t n) {
#ifdef TORUVO_ZLIB
  const auto* p = static_cast<const Bytef*>(data);
  uLong c = crc;
  while (n > 0) {  // zlib takes a uInt length at a time
    const uInt take = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    c = ::crc32(c, p, take);
    p += take;
    n -= take;
  }
  return static_cast<uint32_t>(c);
#else
  static const struct Table {
    uint32_t v[256];
    Table() : v{} {
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        v[i] = c;
      }
    }
  } table;
  const auto* p = static_cast<const uint8_t*>(data);
  // Undoing the inversion of the previous return is what lets a CRC continue from an earlier
  // result; with n of 0, crc comes back unchanged.
  uint32_t c = ~crc;
  for (size_t i = 0; i < n; ++i) c = table.v[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return ~c;
#endif
}

std::string hex_lower(const uint8_t* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

void digest_disk(const uint8_t* d, size_t held, uint32_t disk_size, DiskDigest& out) {
  out = DiskDigest{};
  held = std::min<size_t>(held, disk_size);
  out.bytes = held;
  out.lacking = disk_size - held;
  Sha1 whole;
  whole.update(d, held);
  whole.finish(out.sha1);
  out.crc32 = crc32_update(0, d, held);

  // The track table: it ends where the first track begins (the lowest entry that is not 0
  // and lies below the disk size), at most 164 entries.
  auto entry = [&](unsigned t) -> uint32_t {
    const size_t at = kD88TrackTableAt + 4 * static_cast<size_t>(t);
    // An entry not wholly held reads as 0, which the loops below skip like an unused track.
    return at + 4 <= held ? u32le(d + at) : 0;
  };
  uint64_t first = disk_size;
  for (unsigned t = 0; t < kTrackTableMax; ++t) {
    const uint32_t off = entry(t);
    if (off != 0 && off < first) first = off;
  }
  // If the first track lies 40 bytes after the table's start, the table has 10 entries; the bytes
  // after them are track data, not offsets.
  const unsigned entries = static_cast<unsigned>(
      std::min<uint64_t>(kTrackTableMax, first > kD88TrackTableAt ? (first - kD88TrackTableAt) / 4 : 0));
  Sha1 data;
  for (unsigned t = 0; t < entries; ++t) {
    const uint32_t off = entry(t);
    if (off == 0 || off >= disk_size) continue;
    // 64 bits wide, so that adding header and data sizes to a 32-bit offset cannot wrap past the
    // checks below.
    uint64_t at = off;
    unsigned count = 1;
    for (unsigned k = 0; k < count; ++k) {
      // The disk's end is tested before the file's, so a record beyond both is put down to the
      // disk. When the track's first header is out of reach, count is still 1 and the gap names
      // one record.
      if (at + kSectorHeaderSize > disk_size) {
        out.missing.push_back({t, k + 1, count - k, "past the end of the disk"});
        break;
      }
      if (at + kSectorHeaderSize > held) {
        out.missing.push_back({t, k + 1, count - k, "past the end of the file"});
        break;
      }
      const RecordHeader h = read_record_header(d + at);
      // Only the first record's count is used; a count of 0 still reads that one record.
      if (k == 0) count = std::max<unsigned>(1, h.count);
      const uint64_t from = at + kSectorHeaderSize;
      const uint64_t want_end = from + h.size;
      // held is at most disk_size, so this one bound keeps the read inside both. It is not below
      // from, since the header was found to fit.
      const uint64_t end = std::min<uint64_t>(want_end, held);
      data.update(d + from, static_cast<size_t>(end - from));
      out.data_bytes += end - from;
      ++out.records;
      if (end < want_end)
        out.missing.push_back({t, k + 1, 1, want_end > disk_size ? "data cut short by the end of the disk"
                                                                  : "data cut short by the end of the file"});
      // Moves on by the stated size even after a cut. If record 3 of 16 is cut, it gets its own
      // gap, and the next pass finds no header and adds one for 13 records from the 4th.
      at = want_end;
    }
  }
  data.finish(out.data_sha1);
}
