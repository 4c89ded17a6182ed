#include "cli/disks.h"

#include <cstring>

#include "host/host_path.h"
#include "host/text.h"

int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks) {
  // "-" is standard input, read whole as any pipe is.
  const HostPath host(path);
  Message why;
  const int r = open_d88(std::strcmp(path, "-") == 0 ? nullptr : static_cast<const HostChar*>(host), &vol.image.file,
                         disks, &why);
  if (r == D88_CANNOT_OPEN) report_cannot_open(vol);
  if (r == D88_BAD_FORMAT) report(vol, MSG_BAD_FORMAT, {}, why.id == MSG_BAD_FORMAT ? nullptr : &why);
  return r == D88_OPENED ? 0 : 1;
}

int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n) {
  const unsigned before = messages_shown(vol);
  clear_catalog(vol);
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
