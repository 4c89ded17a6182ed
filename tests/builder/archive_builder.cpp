/*
 * Builds ZIP and gzip files in byte vectors from one zlib helper and two little-endian writers.
 * make_zip fills two buffers in one pass over the members, local headers with data in one and
 * central directory records in the other, then joins them and adds the end record. make_gzip lets
 * zlib write a complete stream and edits it afterwards. Stated sizes and CRCs change only header
 * fields, not the member's bytes.
 */
#include "tests/builder/archive_builder.h"

#include <stdexcept>

#include <zlib.h>

namespace d88 {

namespace {

void u16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void u32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Raw deflate (no zlib or gzip wrapper) of data, or with the gzip wrapper.
Bytes deflate_bytes(const Bytes& data, bool gzip) {
  z_stream z{};
  // Negative window bits give a bare deflate stream, as ZIP members need; adding 16 asks for the
  // gzip header and trailer.
  if (deflateInit2(&z, 9, Z_DEFLATED, gzip ? 16 + 15 : -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // Sized for the worst case, because the single Z_FINISH call below must reach Z_STREAM_END; no
  // loop continues with more room.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

Bytes make_zip(const std::vector<ZipMember>& members) {
  Bytes out, dir;
  for (const ZipMember& m : members) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    // With flag bit 0 set the data is not compressed, yet the method still reads 8 unless deflate
    // is off or a method is forced.
    const Bytes packed = m.deflate && !(m.flags & 1) ? deflate_bytes(m.data, false) : m.data;
    const unsigned method = m.method >= 0 ? static_cast<unsigned>(m.method) : m.deflate ? 8u : 0u;
    const uint32_t crc = m.stated_crc != kAuto ? static_cast<uint32_t>(m.stated_crc)
                                               : static_cast<uint32_t>(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())));
    const uint32_t size = m.stated_size != kAuto ? static_cast<uint32_t>(m.stated_size) : static_cast<uint32_t>(m.data.size());
    u32(out, 0x04034B50);
    u16(out, 20);
    u16(out, m.flags);
    u16(out, method);
    u32(out, 0);  // time, date
    u32(out, crc);
    u32(out, static_cast<uint32_t>(packed.size()));
    u32(out, size);
    u16(out, static_cast<unsigned>(m.name.size()));
    u16(out, 0);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), packed.begin(), packed.end());

    u32(dir, 0x02014B50);
    u16(dir, 20);
    u16(dir, 20);
    u16(dir, m.flags);
    u16(dir, method);
    u32(dir, 0);
    u32(dir, crc);
    u32(dir, static_cast<uint32_t>(packed.size()));
    u32(dir, size);
    u16(dir, static_cast<unsigned>(m.name.size()));
    u16(dir, 0);
    u16(dir, 0);
    u16(dir, 0);
    u16(dir, 0);
    u32(dir, 0);
    u32(dir, offset);
    dir.insert(dir.end(), m.name.begin(), m.name.end());
  }
  const uint32_t dir_at = static_cast<uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  u32(out, 0x06054B50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<unsigned>(members.size()));
  u16(out, static_cast<unsigned>(members.size()));
  u32(out, static_cast<uint32_t>(dir.size()));
  u32(out, dir_at);
  u16(out, 0);
  return out;
}

Bytes make_gzip(const Bytes& data, const std::string& name, const Bytes& trailing) {
  Bytes out = deflate_bytes(data, true);
  if (!name.empty()) {
    // The FNAME field, put into the header zlib wrote (10 bytes, no flags).
    out[3] |= 8;
    // The name and its NUL go right after the fixed header: "A.D88" takes bytes 10 to 15. The
    // trailer covers only the uncompressed data, so it stays valid.
    Bytes field(name.begin(), name.end());
    field.push_back(0);
    out.insert(out.begin() + 10, field.begin(), field.end());
  }
  out.insert(out.end(), trailing.begin(), trailing.end());
  return out;
}

}  // namespace d88
