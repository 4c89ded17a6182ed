// ZIP and gzip archives (formats in image/archive.h). The data is inflated by zlib, or in
// a build without it (the web page's) by the inflater its host layer hands in.
#include "image/archive.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/bytes.h"
#include "host/message.h"
#include "image/digest.h"

#ifdef TORUVO_ZLIB
#include <zlib.h>
#define TORUVO_INFLATES 1
#elif defined(TORUVO_HOST_INFLATE)
#define TORUVO_INFLATES 1
// The host's inflater of raw deflate data (n bytes at in): at most cap bytes into out, their
// count in *got. 0 when the data is whole (or cap was reached first), 1 when it is damaged.
extern "C" int host_inflate_raw(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* got);
#endif

namespace {

constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kEntrySig = 0x02014B50;
constexpr unsigned kEndSize = 22;
constexpr unsigned kEntrySize = 46;
constexpr unsigned kMaxComment = 65535;

int fail(ArchiveFault* f, uint16_t id, uint64_t a = 0, uint64_t b = 0) {
  if (f) *f = ArchiveFault{id, a, b};
  return 1;
}

int zip_list(HostFile* f, std::vector<ArchiveMember>& members, ArchiveFault* fault) {
  const uint64_t size = host_size(f);
  if (size < kEndSize) return fail(fault, MSG_ZIP_NO_DIRECTORY);
  const size_t tail = static_cast<size_t>(size < kEndSize + kMaxComment ? size : kEndSize + kMaxComment);
  std::string buf(tail, '\0');
  if (host_read_at(f, size - tail, &buf[0], tail) != tail) return fail(fault, MSG_ZIP_NO_DIRECTORY);
  const auto* b = reinterpret_cast<const uint8_t*>(buf.data());
  // The last signature whose comment ends the file; failing that, the last signature.
  size_t end = SIZE_MAX;
  for (size_t i = tail - kEndSize + 1; i-- > 0;) {
    if (u32le(b + i) != kEndSig) continue;
    if (end == SIZE_MAX) end = i;
    if (i + kEndSize + u16le(b + i + 20) == tail) {
      end = i;
      break;
    }
  }
  if (end == SIZE_MAX) return fail(fault, MSG_ZIP_NO_DIRECTORY);
  const uint8_t* e = b + end;
  const unsigned entries = u16le(e + 10);
  const uint32_t dir_size = u32le(e + 12);
  const uint32_t dir_at = u32le(e + 16);
  if (entries == 0xFFFF || dir_size == 0xFFFFFFFFu || dir_at == 0xFFFFFFFFu) return fail(fault, MSG_ZIP64);
  if (dir_at > size || size - dir_at < dir_size) return fail(fault, MSG_ZIP_DIRECTORY_CUT, dir_at, dir_size);
  std::string dir(dir_size, '\0');
  if (dir_size && host_read_at(f, dir_at, &dir[0], dir_size) != dir_size)
    return fail(fault, MSG_ZIP_DIRECTORY_CUT, dir_at, dir_size);
  const auto* d = reinterpret_cast<const uint8_t*>(dir.data());
  size_t at = 0;
  members.clear();
  for (unsigned k = 0; k < entries; ++k) {
    if (dir_size - at < kEntrySize || u32le(d + at) != kEntrySig)
      return fail(fault, MSG_ZIP_DIRECTORY_CUT, dir_at, dir_size);
    const uint8_t* p = d + at;
    const size_t name_len = u16le(p + 28), extra = u16le(p + 30), comment = u16le(p + 32);
    if (dir_size - at - kEntrySize < name_len + extra + comment)
      return fail(fault, MSG_ZIP_DIRECTORY_CUT, dir_at, dir_size);
    ArchiveMember m;
    m.flags = u16le(p + 8);
    m.method = u16le(p + 10);
    m.crc = u32le(p + 16);
    m.packed = u32le(p + 20);
    m.size = u32le(p + 24);
    m.header_at = u32le(p + 42);
    m.name.assign(reinterpret_cast<const char*>(p + kEntrySize), name_len);
    m.folder = !m.name.empty() && (m.name.back() == '/' || m.name.back() == '\\');
    if (m.packed == 0xFFFFFFFFu || m.size == 0xFFFFFFFFu || m.header_at == 0xFFFFFFFFu) return fail(fault, MSG_ZIP64);
    members.push_back(std::move(m));
    at += kEntrySize + name_len + extra + comment;
  }
  return 0;
}

// The gzip member header at b (n bytes): its length, and its name. 0 when it is cut short.
size_t gzip_header(const uint8_t* b, size_t n, std::string* name) {
  if (n < 10 || b[0] != 0x1F || b[1] != 0x8B || b[2] != 8) return 0;
  const uint8_t flags = b[3];
  size_t at = 10;
  if (flags & 4) {
    if (n - at < 2) return 0;
    at += 2 + u16le(b + at);
  }
  for (uint8_t bit : {uint8_t(8), uint8_t(16)}) {
    if (!(flags & bit)) continue;
    const size_t from = at;
    while (at < n && b[at] != 0) ++at;
    if (at >= n) return 0;
    if (bit == 8 && name) name->assign(reinterpret_cast<const char*>(b + from), at - from);
    ++at;
  }
  if (flags & 2) at += 2;
  return at <= n ? at : 0;
}

#ifdef TORUVO_INFLATES

// The CRC-32 a ZIP member and a gzip trailer carry (image/digest.h: zlib's where linked).
uint32_t member_crc(const std::string& s) { return crc32_update(0, s.data(), s.size()); }

constexpr unsigned kLocalSize = 30;
constexpr uint32_t kLocalSig = 0x04034B50;

// Where a ZIP member's data starts, from its local header.
int zip_data_at(HostFile* f, const ArchiveMember& m, uint64_t* at, ArchiveFault* fault) {
  uint8_t h[kLocalSize];
  if (host_read_at(f, m.header_at, h, sizeof h) != sizeof h || u32le(h) != kLocalSig)
    return fail(fault, MSG_MEMBER_CUT);
  *at = m.header_at + kLocalSize + u16le(h + 26) + u16le(h + 28);
  if (*at > host_size(f) || host_size(f) - *at < m.packed) return fail(fault, MSG_MEMBER_CUT);
  return 0;
}

#endif

#ifdef TORUVO_ZLIB

constexpr size_t kChunk = 64 * 1024;

// Inflates from file offset `from` on (`packed` bytes at most; gzip: to the end of the
// file, member after member) into out, stopping at `limit` bytes (more is `over`).
// `gzip`: the gzip wrapper with its checks, several members, nothing after the last.
int inflate_from(HostFile* f, uint64_t from, uint64_t packed, bool gzip, uint64_t limit, size_t stop_at,
                 std::string& out, ArchiveFault* fault, uint16_t over) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : -MAX_WBITS) != Z_OK) return fail(fault, MSG_MEMBER_DAMAGED);
  std::unique_ptr<uint8_t[]> in(new uint8_t[kChunk]);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[kChunk]);
  uint64_t pos = from;
  const uint64_t end = from + packed;
  int r = Z_OK;
  int status = 0;
  bool more_out = false;  // the last call filled the buffer: more may come without input
  for (;;) {
    if (z.avail_in == 0 && !more_out) {
      const uint64_t left = end - pos;
      const size_t n = static_cast<size_t>(left < kChunk ? left : kChunk);
      z.avail_in = static_cast<uInt>(n ? host_read_at(f, pos, in.get(), n) : 0);
      z.next_in = in.get();
      pos += z.avail_in;
      if (z.avail_in == 0) {
        status = fail(fault, MSG_MEMBER_CUT);
        break;
      }
    }
    z.next_out = buf.get();
    z.avail_out = kChunk;
    r = inflate(&z, Z_NO_FLUSH);
    const size_t got = kChunk - z.avail_out;
    more_out = z.avail_out == 0;
    if (got > limit - out.size()) {
      status = fail(fault, over, limit);
      break;
    }
    out.append(reinterpret_cast<const char*>(buf.get()), got);
    if (out.size() >= stop_at) break;
    if (r == Z_STREAM_END) {
      if (!gzip) break;
      // Another gzip member may follow; anything else is trailing garbage.
      const uint64_t at = pos - z.avail_in;
      if (at == end) break;
      uint8_t head[2] = {0, 0};
      const size_t h = host_read_at(f, at, head, 2);
      if (h < 2 || head[0] != 0x1F || head[1] != 0x8B) {
        status = fail(fault, MSG_GZIP_TRAILING, at, end - at);
        break;
      }
      inflateReset(&z);
      continue;
    }
    if (r == Z_BUF_ERROR && z.avail_in == 0 && !more_out) continue;
    if (r != Z_OK) {
      status = fail(fault, r == Z_MEM_ERROR ? MSG_MEMBER_NO_MEMORY : MSG_MEMBER_DAMAGED);
      break;
    }
  }
  inflateEnd(&z);
  if (status != 0) out.clear();
  return status;
}


#elif defined(TORUVO_HOST_INFLATE)

// As zlib's inflate_from above, through the host's inflater, which takes the data whole: a
// gzip file of one member (its trailer's length and CRC checked; a file of several members
// reads as damaged), a ZIP member's packed bytes.
int inflate_from(HostFile* f, uint64_t from, uint64_t packed, bool gzip, uint64_t limit, size_t stop_at,
                 std::string& out, ArchiveFault* fault, uint16_t over) {
  if (packed > SIZE_MAX) return fail(fault, MSG_MEMBER_NO_MEMORY);
  std::string in(static_cast<size_t>(packed), '\0');
  if (!in.empty() && host_read_at(f, from, &in[0], in.size()) != in.size()) return fail(fault, MSG_MEMBER_CUT);
  const auto* b = reinterpret_cast<const uint8_t*>(in.data());
  size_t at = 0, n = in.size();
  uint32_t crc = 0, isize = 0;
  if (gzip) {
    at = gzip_header(b, n, nullptr);
    if (at == 0 || n - at < 8) return fail(fault, MSG_MEMBER_CUT);
    crc = u32le(b + n - 8);
    isize = u32le(b + n - 4);
    n -= 8;
    // The trailer's length (of a file below 4 GiB) past the bound: refused unpacked.
    if (isize > limit) return fail(fault, over, limit);
  }
  // One byte past what may come tells a member larger than it may be (a gzip file says its
  // length in its trailer: no more is made room for).
  uint64_t cap = std::min<uint64_t>(limit, stop_at) + 1;
  if (gzip) cap = std::min<uint64_t>(cap, uint64_t(isize) + 1);
  if (cap > SIZE_MAX / 2) return fail(fault, MSG_MEMBER_NO_MEMORY);
  out.assign(static_cast<size_t>(cap), '\0');
  size_t got = 0;
  const int r = host_inflate_raw(b + at, n - at, reinterpret_cast<uint8_t*>(&out[0]), out.size(), &got);
  out.resize(got);
  if (got > limit) {
    out.clear();
    return fail(fault, over, limit);
  }
  if (got >= stop_at) {
    out.resize(stop_at);
    return 0;
  }
  if (r != 0 || (gzip && (got != isize || member_crc(out) != crc))) {
    out.clear();
    return fail(fault, MSG_MEMBER_DAMAGED);
  }
  return 0;
}

#endif

}  // namespace

ArchiveKind archive_kind(const uint8_t* head, size_t n) {
  if (n >= 3 && head[0] == 0x1F && head[1] == 0x8B && head[2] == 8) return ARCHIVE_GZIP;
  if (n >= 4 && head[0] == 'P' && head[1] == 'K' &&
      ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6)))
    return ARCHIVE_ZIP;
  return ARCHIVE_NONE;
}

const char* archive_name(ArchiveKind kind) { return kind == ARCHIVE_ZIP ? "ZIP" : "gzip"; }

int archive_list(HostFile* f, ArchiveKind kind, std::vector<ArchiveMember>& members, ArchiveFault* fault) {
  members.clear();
  if (kind == ARCHIVE_ZIP) return zip_list(f, members, fault);
  uint8_t head[1024];
  const size_t n = host_read_at(f, 0, head, sizeof head);
  ArchiveMember m;
  if (gzip_header(head, n, &m.name) == 0 && n == sizeof head) {
    // A name longer than the first KiB: read no further for it.
    m.name.clear();
  } else if (gzip_header(head, n, &m.name) == 0) {
    return fail(fault, MSG_MEMBER_CUT);
  }
  m.packed = host_size(f);
  members.push_back(m);
  return 0;
}

static int read_member(HostFile* f, ArchiveKind kind, const ArchiveMember& m, uint64_t limit, size_t stop_at,
                       bool check, std::string& out, ArchiveFault* fault) {
  out.clear();
  if (kind == ARCHIVE_ZIP) {
    if (m.flags & 1) return fail(fault, MSG_MEMBER_ENCRYPTED);
    if (m.method != 0 && m.method != 8) return fail(fault, MSG_MEMBER_METHOD, m.method);
    if (check && m.size > limit) return fail(fault, MSG_MEMBER_TOO_LARGE, m.size, limit);
  }
#ifdef TORUVO_INFLATES
  if (kind == ARCHIVE_GZIP) return inflate_from(f, 0, host_size(f), true, limit, stop_at, out, fault, MSG_MEMBER_TOO_LARGE_UNPACKED);
  uint64_t at = 0;
  if (zip_data_at(f, m, &at, fault) != 0) return 1;
  const uint64_t want = m.size < limit ? m.size : limit;
  if (m.method == 0) {
    if (m.packed != m.size) return fail(fault, MSG_MEMBER_DAMAGED);
    const size_t n = static_cast<size_t>(want < stop_at ? want : stop_at);
    out.resize(n);
    if (n && host_read_at(f, at, &out[0], n) != n) {
      out.clear();
      return fail(fault, MSG_MEMBER_CUT);
    }
  } else if (inflate_from(f, at, m.packed, false, want, stop_at, out, fault, MSG_MEMBER_LIES) != 0) {
    if (fault && fault->id == MSG_MEMBER_LIES) fault->a = m.size;
    return 1;
  }
  if (!check) return 0;
  if (out.size() != m.size) {
    out.clear();
    return fail(fault, MSG_MEMBER_DAMAGED);
  }
  if (member_crc(out) != m.crc) {
    out.clear();
    return fail(fault, MSG_MEMBER_CRC);
  }
  return 0;
#else
  (void)f, (void)limit, (void)stop_at, (void)check, (void)m;
  return fail(fault, MSG_ARCHIVE_NO_ZLIB);
#endif
}

int archive_read(HostFile* f, ArchiveKind kind, const ArchiveMember& m, uint64_t limit, std::string& out,
                 ArchiveFault* fault) {
  return read_member(f, kind, m, limit, SIZE_MAX, true, out, fault);
}

int archive_peek(HostFile* f, ArchiveKind kind, const ArchiveMember& m, size_t n, std::string& out,
                 ArchiveFault* fault) {
  return read_member(f, kind, m, UINT64_MAX, n, false, out, fault);
}

bool member_name_unsafe(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t from = 0;
  for (;;) {
    const size_t sep = name.find_first_of("/\\", from);
    const std::string part = name.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    if (part == "..") return true;
    if (sep == std::string::npos) return false;
    from = sep + 1;
  }
}
