// A cassette tape's files as a catalogue: what every front end lists, views and extracts
// from a disk works the same on a tape.
#include <cstring>

#include "image/tape.h"
#include "volume/names.h"
#include "volume/volume.h"

void mount_tape(Volume& vol, const Tape& t) {
  vol.tape = &t;
  vol.os_type = OS_N88;
  clear_catalog(vol);
  const size_t n = t.files.size() < kMaxTapeEntries ? t.files.size() : kMaxTapeEntries;
  for (unsigned r = 0; r < n; ++r) {
    const TapeFile& f = t.files[r];
    CatalogEntry& e = vol.records[r];
    e = CatalogEntry{};
    std::memset(e.name, ' ', 9);
    for (unsigned k = 0; k < kTapeNameSize && f.name[k] != 0; ++k) e.name[k] = static_cast<char>(f.name[k]);
    e.name[9] = '\0';
    clean_name(e.name, e.clean_name);
    e.first_cluster = static_cast<uint8_t>(r);
    e.exec_addr = 0xFFFF;
    if (f.kind == TAPE_BASIC) {
      e.type = TYPE_BASIC;
      e.attr = ATTR_BASIC;
    } else if (f.kind == TAPE_ASCII) {
      e.type = TYPE_ASCII;
      e.attr = ATTR_ASCII;
    } else {
      e.type = TYPE_MACHINE;
      e.attr = ATTR_MACHINE;
      e.start_addr = f.load;
      e.end_addr = f.last;
    }
    e.kind = e.attr;  // what the views go by: machine language is its load image
    e.size_bytes = tape_entry_size(t, r);
    e.cluster_count = 0;
    vol.catalog[r] = &e;
  }
  vol.catalog_count = static_cast<unsigned>(n);
  vol.catalog[n] = nullptr;
}

uint32_t tape_entry_size(const Tape& t, unsigned row) {
  const TapeFile& f = t.files[row];
  return static_cast<uint32_t>(f.data.size() + (f.kind == TAPE_MACHINE ? kMachineHeaderSize : 0));
}

int read_tape_entry(Volume& vol, unsigned row, uint8_t* dest, uint32_t capacity) {
  const Tape& t = *vol.tape;
  if (row >= t.files.size() || row >= kMaxTapeEntries) {
    report(vol, MSG_CLUSTER_OUT_OF_RANGE, {row});
    return 1;
  }
  const TapeFile& f = t.files[row];
  uint32_t at = 0;
  if (f.kind == TAPE_MACHINE) {
    // The address header of an N88-DISK BASIC file: the load address and the one after the
    // last byte.
    const auto after = static_cast<uint16_t>(f.load + f.data.size());
    const uint8_t head[kMachineHeaderSize] = {static_cast<uint8_t>(f.load), static_cast<uint8_t>(f.load >> 8),
                                              static_cast<uint8_t>(after), static_cast<uint8_t>(after >> 8)};
    for (; at < kMachineHeaderSize && at < capacity; ++at) dest[at] = head[at];
  }
  const size_t n = f.data.size() < capacity - at ? f.data.size() : capacity - at;
  if (n) std::memcpy(dest + at, f.data.data(), n);
  return 0;
}
