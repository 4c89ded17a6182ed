/*
 * Walks a D88 file header by header into a list of disks, then points an image at one entry of it.
 */
#include "image/disks.h"

int open_d88(const HostChar* path, HostFile** file, std::vector<DiskSlot>& disks, Message* why) {
  disks.clear();
  *file = path ? host_open_read(path) : host_open_stdin();
  if (!*file) return D88_CANNOT_OPEN;
  if (check_d88_header(*file, why) != 0) {
    host_close(*file);
    *file = nullptr;
    return D88_BAD_FORMAT;
  }
  list_disks(*file, disks);
  return D88_OPENED;
}

void list_disks(HostFile* f, std::vector<DiskSlot>& disks) {
  disks.clear();
  // Offsets are 64-bit, so sizes that add up past 4 GiB only move on through the file.
  uint64_t at = 0;
  for (;;) {
    DiskSlot s;
    s.base = at;
    const int r = next_disk(f, at, &s.header);
    if (r == DISK_END) break;
    s.past_end = r == DISK_PAST_END;
    disks.push_back(s);
    if (s.past_end) break;
    // next_disk ends the list at sizes below 672, so each round moves forward and the loop ends.
    at += s.header.disk_size;
  }
}

int choose_disk(DiskImage& img, const std::vector<DiskSlot>& disks, size_t index) {
  if (index >= disks.size()) return DISK_END;
  const DiskSlot& s = disks[index];
  if (s.past_end) return DISK_PAST_END;
  // A past_end slot counts too: one readable disk followed by such a slot is still bounded to its
  // own size.
  select_disk(img, s.base, s.header.disk_size, disks.size() > 1);
  return DISK_FOUND;
}
