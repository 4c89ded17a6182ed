#include "cli/disks.h"

#include <cstring>

#include "host/host_path.h"
#include "host/text.h"

int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks) {
  disks.clear();
  vol.image.file = host_open_read(HostPath(path));
  if (!vol.image.file) {
    report_cannot_open(vol);
    return 1;
  }
  Message why;
  if (check_d88_header(vol.image.file, &why) != 0) {
    close_volume(vol);
    report(vol, MSG_BAD_FORMAT, {}, why.id == MSG_BAD_FORMAT ? nullptr : &why);
    return 1;
  }
  // The first disk passed the check; the others follow back to back. Offsets are 64-bit,
  // so sizes that add up past 4 GiB only move on through the file.
  uint64_t at = 0;
  for (;;) {
    DiskSlot s;
    s.base = at;
    const int r = next_disk(vol.image.file, at, &s.header);
    if (r == DISK_END) break;
    s.past_end = r == DISK_PAST_END;
    disks.push_back(s);
    if (s.past_end) break;
    at += s.header.disk_size;
  }
  return 0;
}

int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n) {
  const unsigned before = messages_shown(vol);
  clear_catalog(vol);
  if (n == 0 || n > disks.size()) {
    report(vol, MSG_NO_SUCH_DISK, {n, disks.size()});
    return 1;
  }
  const DiskSlot& s = disks[n - 1];
  if (s.past_end) {
    report(vol, MSG_DISK_PAST_END, {n, s.header.disk_size});
    return 1;
  }
  // A file of one disk reads as it always has; in a file of several, each disk's reads
  // stay inside its own bytes.
  select_disk(vol.image, s.base, s.header.disk_size, disks.size() > 1);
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

const char* media_name(uint8_t media) {
  return media == 0x10 ? "2DD" : media == 0x20 ? "2HD" : "2D";
}
