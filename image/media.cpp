// Opening any file by its content (image/media.h).
#include "image/media.h"

#include <cstring>

#include "host/bytes.h"
#include "host/host_path.h"
#include "image/raw.h"
#include "image/tape.h"

namespace {

constexpr size_t kHead = 64;  // bytes enough to tell every kind
constexpr size_t kTapeHead = 4096;  // a tape's first bytes, when they begin with 00

// The D88 header check over bytes in memory, as check_d88_header reads a file.
int check_header_bytes(const uint8_t* b, size_t n, Message* why) {
  HostFile* f = host_open_memory(b, n);
  if (!f) {
    if (why) *why = make_message(MSG_BAD_FORMAT);
    return 1;
  }
  const int r = check_d88_header(f, why);
  host_close(f);
  return r;
}

// The disks of the D88 bytes b (n of them), at offset `at` of the media's bytes.
void list_disks_at(const std::string& all, size_t at, size_t n, const std::string& member, bool raw,
                   std::vector<DiskSlot>& disks) {
  HostFile* f = host_open_memory(all.data() + at, n);
  if (!f) return;
  std::vector<DiskSlot> these;
  list_disks(f, these);
  host_close(f);
  for (DiskSlot& s : these) {
    s.base += at;
    s.member = member;
    s.raw = raw;
    disks.push_back(s);
  }
}

// Adds a whole file's bytes (a file that is not an archive, or an unpacked member) to m:
// its disks, or its tape. 0; 1 with *fault when they are no kind known.
int add_content(const uint8_t* b, size_t n, const std::string& member, Media& m, MediaFault* fault) {
  const MediaKind kind = media_kind(b, n, n);
  if (kind == MEDIA_TAPE) {
    m.tapes.push_back(MediaTape{member, std::string(reinterpret_cast<const char*>(b), n)});
    return 0;
  }
  if (kind == MEDIA_UNKNOWN) {
    fault->id = MSG_BAD_FORMAT;
    fault->member = member;
    fault->a = n;
    check_header_bytes(b, n, &fault->d88_why);
    return 1;
  }
  const size_t at = m.d88.size();
  if (kind == MEDIA_RAW)
    raw_to_d88(b, raw_layout_of_size(n), m.d88);
  else
    m.d88.append(reinterpret_cast<const char*>(b), n);
  list_disks_at(m.d88, at, m.d88.size() - at, member, kind == MEDIA_RAW, m.disks);
  return 0;
}

bool same_name(const std::string& a, const std::string& b, bool any_case) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (any_case) {
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    }
    if (x != y) return false;
  }
  return true;
}

MediaFault member_fault(const ArchiveMember& am, const ArchiveFault& af) {
  MediaFault f;
  f.id = af.id;
  f.member = am.name;
  f.a = af.a;
  f.b = af.b;
  return f;
}

// The archive in f: its members' disks and tapes into m.
int open_archive(HostFile* f, ArchiveKind kind, const char* want, uint64_t limit, Media& m, MediaFault* fault) {
  std::vector<ArchiveMember> members;
  ArchiveFault af;
  if (archive_list(f, kind, members, &af) != 0) {
    fault->id = af.id;
    fault->a = af.a;
    fault->b = af.b;
    return MEDIA_BAD;
  }
  const bool named = want && *want;
  if (named) {
    // The exact name, else the one name that matches without case.
    int pick = -1, loose = -1, loose_count = 0;
    for (size_t i = 0; i < members.size(); ++i) {
      if (same_name(members[i].name, want, false)) pick = static_cast<int>(i);
      if (same_name(members[i].name, want, true)) {
        loose = static_cast<int>(i);
        ++loose_count;
      }
    }
    if (pick < 0 && loose_count == 1) pick = loose;
    // gzip holds one member, whatever its stored name.
    if (pick < 0 && kind == ARCHIVE_GZIP) pick = 0;
    if (pick < 0 || members[pick].folder) {
      fault->id = MSG_ARCHIVE_NO_MEMBER;
      fault->member = want;
      return MEDIA_BAD;
    }
    ArchiveMember one = members[pick];
    members.assign(1, one);
  }
  std::string bytes;
  bool any_fault = false;
  MediaFault first;
  for (const ArchiveMember& am : members) {
    if (am.folder) continue;
    MediaFault mf;
    if (member_name_unsafe(am.name)) {
      mf.id = MSG_MEMBER_UNSAFE_NAME;
      mf.member = am.name;
    } else {
      // Without a name asked for, only members that begin as an image or tape are read
      // whole; the kind of a ZIP member is told from its first bytes and stated size.
      if (!named && kind == ARCHIVE_ZIP && !(am.flags & 1) && (am.method == 0 || am.method == 8)) {
        std::string head;
        if (archive_peek(f, kind, am, kHead, head, &af) != 0) {
          mf = member_fault(am, af);
        } else if (archive_kind(reinterpret_cast<const uint8_t*>(head.data()), head.size()) != ARCHIVE_NONE) {
          // An archive inside is not opened; the note says to unpack it first.
          mf.id = MSG_MEMBER_NESTED;
          mf.member = am.name;
        } else if (media_kind(reinterpret_cast<const uint8_t*>(head.data()), head.size(), am.size) == MEDIA_UNKNOWN) {
          continue;  // a text, a picture: not a disk
        }
      }
      if (mf.id == 0 && archive_read(f, kind, am, limit, bytes, &af) != 0) mf = member_fault(am, af);
      if (mf.id == 0) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        if (archive_kind(b, bytes.size()) != ARCHIVE_NONE) {
          mf.id = MSG_MEMBER_NESTED;
          mf.member = am.name;
        } else if (media_kind(b, bytes.size(), bytes.size()) == MEDIA_UNKNOWN && !named && kind == ARCHIVE_ZIP) {
          continue;
        } else if (add_content(b, bytes.size(), am.name, m, &mf) == 0) {
          continue;
        }
      }
    }
    // A build without the inflater reads no member at all: the archive's own fault.
    if (named || mf.id == MSG_ARCHIVE_NO_ZLIB) {
      if (mf.id == MSG_ARCHIVE_NO_ZLIB) mf.member.clear();
      *fault = mf;
      m.notes.clear();
      m.disks.clear();
      m.tapes.clear();
      return MEDIA_BAD;
    }
    if (!any_fault) first = mf;
    any_fault = true;
    m.notes.push_back(mf);
  }
  if (m.disks.empty() && m.tapes.empty()) {
    if (any_fault && m.notes.size() == 1) {
      *fault = first;
      m.notes.clear();
    } else {
      fault->id = MSG_ARCHIVE_NO_IMAGE;
      fault->a = members.size();
    }
    return MEDIA_BAD;
  }
  return MEDIA_OPENED;
}

int open_file(HostFile* f, const char* member, Media& m, HostFile** file, MediaFault* fault, uint64_t limit) {
  m = Media();
  *file = nullptr;
  MediaFault none;
  MediaFault& out = fault ? *fault : none;
  out = MediaFault();
  m.file_size = host_size(f);
  uint8_t head[kHead];
  const size_t n = host_read_at(f, 0, head, sizeof head);
  m.archive = archive_kind(head, n);
  int r = MEDIA_OPENED;
  if (m.archive != ARCHIVE_NONE) {
    r = open_archive(f, m.archive, member, limit, m, &out);
    host_close(f);
    f = nullptr;
    m.in_memory = true;
  } else if (member && *member) {
    // Only an archive has members.
    out.id = MSG_NOT_ARCHIVE;
    out.member = member;
    r = MEDIA_BAD;
  } else {
    MediaKind kind = media_kind(head, n, m.file_size);
    if (kind == MEDIA_UNKNOWN && n == sizeof head && head[0] == 0) {
      // A tape may begin with a long run of 00 bytes before its first marker.
      std::string more(kTapeHead, '\0');
      const size_t got = host_read_at(f, 0, &more[0], more.size());
      if (tape_sniff(reinterpret_cast<const uint8_t*>(more.data()), got)) kind = MEDIA_TAPE;
    }
    if (kind == MEDIA_D88) {
      list_disks(f, m.disks);
    } else if (kind == MEDIA_UNKNOWN) {
      out.id = MSG_BAD_FORMAT;
      out.a = m.file_size;
      host_seek_set(f, 0);
      check_d88_header(f, &out.d88_why);
      r = MEDIA_BAD;
    } else {
      // A raw image or a tape: small enough to hold whole.
      std::string bytes(static_cast<size_t>(m.file_size), '\0');
      if (host_read_at(f, 0, &bytes[0], bytes.size()) != bytes.size()) {
        out.id = MSG_BAD_FORMAT;
        r = MEDIA_BAD;
      } else {
        add_content(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), std::string(), m, &out);
      }
      host_close(f);
      f = nullptr;
      m.in_memory = true;
    }
  }
  if (r != MEDIA_OPENED) {
    if (f) host_close(f);
    m.disks.clear();
    m.tapes.clear();
    return r;
  }
  m.kind = !m.disks.empty() ? (m.disks[0].raw ? MEDIA_RAW : MEDIA_D88) : MEDIA_TAPE;
  if (m.in_memory && !m.disks.empty()) {
    f = host_open_memory(m.d88.data(), m.d88.size());
    if (!f) {
      out.id = MSG_REASON_NO_MEMORY;
      return MEDIA_BAD;
    }
  }
  if (m.disks.empty() && f) {
    host_close(f);
    f = nullptr;
  }
  *file = f;
  return MEDIA_OPENED;
}

}  // namespace

bool tape_sniff(const uint8_t* b, size_t n) { return tape_kind_of(b, n) != TAPE_IS_NONE; }

MediaKind media_kind(const uint8_t* head, size_t n, uint64_t size) {
  // The header check of a D88 disk, on what is here of it.
  if (n >= 0x20 && size >= kHeaderSize) {
    const uint8_t protect = head[0x1A], media = head[0x1B];
    const uint32_t disk_size = u32le(head + 0x1C);
    if ((protect == 0x00 || protect == 0x10) && (media == 0x00 || media == 0x10 || media == 0x20) &&
        disk_size >= kHeaderSize && disk_size <= size)
      return MEDIA_D88;
  }
  if (raw_layout_of_size(size) != LAYOUT_COUNT) return MEDIA_RAW;
  if (tape_sniff(head, n)) return MEDIA_TAPE;
  return MEDIA_UNKNOWN;
}

int media_open(const HostChar* path, const char* member, Media& m, HostFile** file, MediaFault* fault,
               uint64_t limit) {
  *file = nullptr;
  HostFile* f = path ? host_open_read(path) : host_open_stdin();
  if (!f) return MEDIA_CANNOT_OPEN;
  return open_file(f, member, m, file, fault, limit);
}

int media_open_file(HostFile* f, const char* member, Media& m, HostFile** file, MediaFault* fault,
                    uint64_t limit) {
  *file = nullptr;
  return open_file(f, member, m, file, fault, limit);
}

int media_open_bytes(const uint8_t* data, size_t n, const char* member, Media& m, HostFile** file,
                     MediaFault* fault, uint64_t limit) {
  *file = nullptr;
  HostFile* f = host_open_memory(data, n);
  if (!f) return MEDIA_CANNOT_OPEN;
  return open_file(f, member, m, file, fault, limit);
}

HostFile* media_reopen(const Media& m, const HostChar* path) {
  if (m.in_memory) return host_open_memory(m.d88.data(), m.d88.size());
  return path ? host_open_read(path) : host_open_stdin();
}

Message media_message(const MediaFault& f) {
  switch (f.id) {
    case MSG_BAD_FORMAT:
      if (!f.member.empty()) return make_message(MSG_MEMBER_NOT_IMAGE, {f.member}, f.d88_why.id == MSG_BAD_FORMAT ? nullptr : &f.d88_why);
      return make_message(MSG_BAD_FORMAT, {}, f.d88_why.id == MSG_BAD_FORMAT ? nullptr : &f.d88_why);
    case MSG_NOT_RAW_SIZE:
      return make_message(f.id, {f.a, raw_size(kLayouts[LAYOUT_1D]), raw_size(kLayouts[LAYOUT_2D]),
                                 raw_size(kLayouts[LAYOUT_2DD]), raw_size(kLayouts[LAYOUT_2HD])});
    default:
      return make_message(f.id, {f.member, f.a, f.b});
  }
}

bool media_split_path(const std::string& path, std::string& file, std::string& member) {
  file = path;
  member.clear();
  if (path == "-" || host_kind(HostPath(path)) != HOST_KIND_NONE) return false;
#ifdef _WIN32
  const char* seps = "/\\";
#else
  const char* seps = "/";
#endif
  for (size_t at = path.find_last_of(seps); at != std::string::npos && at > 0; at = path.find_last_of(seps, at - 1)) {
    const std::string part = path.substr(0, at);
    if (host_kind(HostPath(part)) == HOST_KIND_FILE) {
      if (at + 1 == path.size()) return false;
      file = part;
      member = path.substr(at + 1);
      return true;
    }
  }
  return false;
}
