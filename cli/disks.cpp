#include "cli/disks.h"

#include <cstring>

#include "host/host_path.h"
#include "host/text.h"
#include "cli/tapes.h"

int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks, Media* media, unsigned* notes,
                    bool for_writing) {
  if (notes) *notes = 0;
  disks.clear();
  if (std::strcmp(path, "-") == 0 && host_stdin_closed()) {
    report(vol, MSG_CLI_STDIN_CLOSED);
    return 1;
  }
  // "-" is standard input, read whole as any pipe is. A path that names no file may name
  // a member of an archive: ARCHIVE/MEMBER.
  std::string file, member;
  media_split_path(path, file, member);
  const HostPath host(file);
  Media own;
  Media& m = media ? *media : own;
  MediaFault fault;
  const int r = media_open(std::strcmp(path, "-") == 0 ? nullptr : static_cast<const HostChar*>(host),
                           member.c_str(), m, &vol.image.file, &fault);
  if (r == MEDIA_CANNOT_OPEN) {
    report_cannot_open(vol);
    return 1;
  }
  if (r != MEDIA_OPENED) {
    // A file that is no kind known, of whole sectors as a raw image is: the sizes a raw
    // image may have, then the D88 header check's reason (the line a script reads last).
    if (fault.id == MSG_BAD_FORMAT && fault.member.empty() && fault.a != 0 && fault.a % kSectorSize == 0) {
      MediaFault raw = fault;
      raw.id = MSG_NOT_RAW_SIZE;
      sink_report(vol.sink, media_message(raw));
    }
    sink_report(vol.sink, media_message(fault));
    return 1;
  }
  for (const MediaFault& n : m.notes) sink_report(vol.sink, media_message(n));
  if (notes) *notes = static_cast<unsigned>(m.notes.size());
  if (m.kind == MEDIA_TAPE) {
    // A cassette tape is its one "disk": a volume whose catalogue is the tape's files.
    if (open_tape_bytes(m.tapes[0].bytes, vol) != 0) {
      report(vol, MSG_CLI_TAPE_NOT_DISK, {path});
      return 1;
    }
    disks.assign(1, DiskSlot());
    return 0;
  }
  if (for_writing && (m.archive != ARCHIVE_NONE || m.kind == MEDIA_RAW)) {
    close_volume(vol);
    if (m.archive != ARCHIVE_NONE)
      report(vol, MSG_CLI_ARCHIVE_READ_ONLY, {path, archive_name(m.archive)});
    else
      report(vol, MSG_CLI_RAW_READ_ONLY, {path});
    return 1;
  }
  disks = m.disks;
  return 0;
}

bool refuse_archive_member(const std::string& path) {
  std::string file, member;
  if (!media_split_path(path, file, member)) return false;
  HostFile* f = host_open_read(HostPath(file));
  if (!f) return false;
  uint8_t head[4];
  const size_t n = host_read_at(f, 0, head, sizeof head);
  host_close(f);
  const ArchiveKind kind = archive_kind(head, n);
  if (kind == ARCHIVE_NONE) return false;
  cli_error(MSG_CLI_ARCHIVE_READ_ONLY, {path, archive_name(kind)});
  return true;
}

HostFile* reopen_image_file(const char* path, const Media& media) {
  std::string file, member;
  media_split_path(path, file, member);
  HostFile* f = media_reopen(media, std::strcmp(path, "-") == 0 ? nullptr : static_cast<const HostChar*>(HostPath(file)));
  return f;
}

int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n) {
  const unsigned before = messages_shown(vol);
  clear_catalog(vol);
  if (vol.tape && n == 1) {
    mount_tape(vol, *vol.tape);
    return 0;
  }
  if (n == 0 || n > disks.size()) {
    report(vol, MSG_NO_SUCH_DISK, {n, disks.size()});
    return 1;
  }
  if (choose_disk(vol.image, disks, n - 1) == DISK_PAST_END) {
    report(vol, MSG_DISK_PAST_END, {n, disks[n - 1].header.disk_size});
    return 1;
  }
  vol.kind_bits = true;  // a flagged entry takes its type from its kind bits
  if (mount_disk(vol) != 0 || load_catalog(vol) != 0) {
    report_if_silent(vol, before);
    return 1;
  }
  return 0;
}

int open_volume_disk(const char* path, unsigned n, Volume& vol) {
  std::vector<DiskSlot> disks;
  if (open_image_file(path, vol, disks) != 0) return 1;
  if (mount_disk_n(vol, disks, n) != 0) {
    // mount_disk_n leaves the file open on failure.
    close_volume(vol);
    return 1;
  }
  return 0;
}

std::string disk_name_utf8(const DiskHeader& h) {
  std::string s;
  sjis_to_utf8(h.name, std::strlen(h.name), s);
  return s;
}

std::string disk_name_text(const DiskHeader& h) {
  std::string bytes(h.name, std::strlen(h.name));
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  std::string s;
  sjis_to_utf8(bytes.data(), bytes.size(), s);
  return s;
}

const char* media_name(uint8_t media) {
  // Other values, such as 0x30, also show as 2D.
  return media == 0x10 ? "2DD" : media == 0x20 ? "2HD" : "2D";
}
