// Mounting a Disk-BASIC volume and building its catalogue.
//
// The directory entry is read as volume/dirent.h describes it.
//
// An N88 machine-language file starts with a 4-byte header in its first cluster: the load
// address and the address just after its last byte.
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/bytes.h"
#include "volume/dirent.h"
#include "volume/names.h"
#include "volume/volume.h"

namespace {

constexpr unsigned kDirBytes = kMaxDirEntries * kDirEntrySize;  // 5632 (2HD; 2D: 3072)

}  // namespace

char type_letter(uint8_t type) {
  switch (type) {
    case TYPE_MACHINE: return 'M';
    case TYPE_BASIC: return 'B';
    case TYPE_ASCII: return 'A';
    default: return '?';
  }
}

const char* dialect_name(uint8_t os_type) {
  return os_type == OS_MICRO ? "Micro Disk Basic" : "N88-DISK BASIC";
}

size_t addr_text(const CatalogEntry& e, char out[16]) {
  static const char kHex[] = "0123456789ABCDEF";
  size_t n = 0;
  auto put4 = [&](unsigned v) {
    for (int shift = 12; shift >= 0; shift -= 4) out[n++] = kHex[(v >> shift) & 15];
  };
  if (e.type == TYPE_MACHINE) {
    put4(e.start_addr);
    out[n++] = '-';
    put4(e.end_addr);
    if (e.exec_addr != 0xFFFF) {
      out[n++] = ',';
      put4(e.exec_addr);
    }
  }
  out[n] = '\0';
  return n;
}

uint8_t detect_os(const uint8_t* cluster0) {
  // The signature lies somewhere in sector 2 of track 0 (bytes 256..511) and may run on
  // into sector 3. A 'P' that does not begin it hides the next 23 bytes.
  for (unsigned p = kSignatureAt; p < kSignatureAt + kSectorSize;) {
    if (cluster0[p] == 'P') {
      if (std::memcmp(cluster0 + p, kMicroSignature, kSignatureLength) == 0) return OS_MICRO;
      p += kSignatureLength;
    } else {
      ++p;
    }
  }
  return OS_N88;
}

namespace {

// Messages held while a disk is tried as 2D, shown only when no other layout fits.
// They are the reader's own, whose details are numbers; each is kept with its cause.
struct HeldMessages {
  static constexpr unsigned kMax = 8;
  HeldMessage held[kMax];
  HeldMessage cause[kMax];
  unsigned count = 0;

  static void hold(void* ctx, const Message& m) {
    auto* h = static_cast<HeldMessages*>(ctx);
    if (h->count == kMax) return;
    HeldMessage::hold(&h->held[h->count], m);
    if (m.cause) HeldMessage::hold(&h->cause[h->count], *m.cause);
    ++h->count;
  }
  MessageSink sink() { return MessageSink{hold, this}; }
  void replay(const MessageSink& to) const {
    for (unsigned i = 0; i < count; ++i) {
      Message m = held[i].m;
      m.cause = cause[i].cause();
      sink_report(to, m);
    }
  }
};

// Whether the disk's system track in layout `id` holds that layout's FAT: the FAT sector
// and both copies read, agree on every cluster's entry and mark the reserved clusters.
bool layout_fits(DiskImage& img, uint8_t id, uint8_t one_step, uint8_t* buf) {
  select_layout(img, id, one_step);
  const DiskLayout& l = kLayouts[id];
  const unsigned fc = system_cluster(l, l.fat_sector);
  const MessageSink quiet{nullptr, nullptr};
  if (read_cl(img, quiet, fc, buf) != 0) return false;
  const uint8_t* fat = buf + system_offset(l, l.fat_sector);
  for (unsigned i = 0; i < l.reserved_count; ++i)
    if (fat[l.reserved[i]] != FAT_RESERVED) return false;
  for (uint8_t copy : l.fat_copies) {
    if (system_cluster(l, copy) != fc) return false;
    if (std::memcmp(fat, buf + system_offset(l, copy), l.clusters) != 0) return false;
  }
  return true;
}

// The layout other than 2D whose FAT the system track shows: the one the media byte names
// first, then the others. LAYOUT_2D (and the image back in 2D) when none fits.
uint8_t find_layout(Volume& vol) {
  uint8_t head[0x20] = {};
  image_read(vol.image, vol.image.base, head, sizeof head);
  const uint8_t media = head[0x1B];
  LayoutChoice order[kLayoutChoiceCount];
  unsigned n = 0;
  for (unsigned k = 1; k < kLayoutChoiceCount; ++k)
    if (kLayouts[kLayoutChoices[k].id].media == media) order[n++] = kLayoutChoices[k];
  for (unsigned k = 1; k < kLayoutChoiceCount; ++k)
    if (kLayouts[kLayoutChoices[k].id].media != media) order[n++] = kLayoutChoices[k];
  auto buf = std::make_unique<uint8_t[]>(kMaxClusterSize);
  for (unsigned k = 0; k < n; ++k)
    if (layout_fits(vol.image, order[k].id, order[k].one_step, buf.get())) return order[k].id;
  select_layout(vol.image, LAYOUT_2D, 0);
  return LAYOUT_2D;
}

// The sectors of cluster 0 the dialect signature may lie in: sector 2, and the 23 bytes
// of sector 3 it may run on into.
constexpr unsigned kSignatureSectors = 3;

int mount_2d(Volume& vol) {
  HeldMessage why;  // the read's failure, reported as the cause of "IPL unreadable"
  if (read_cl_part(vol.image, why.sink(), 0, vol.cluster, kSignatureSectors) != 0) {
    report(vol, MSG_IPL_UNREADABLE, {}, why.cause());
    return MOUNT_IPL_UNREADABLE;
  }
  vol.os_type = detect_os(vol.cluster);
  return load_fat(vol);
}

}  // namespace

int mount_disk(Volume& vol) {
  load_track_table(vol);
  select_layout(vol.image, LAYOUT_2D, 0);
  // A disk that mounts as 2D is read as 2D, whatever its header says. One that does not is
  // tried in the other layouts; only when none fits are the 2D messages shown.
  const MessageSink sink = vol.sink;
  HeldMessages held;
  vol.sink = held.sink();
  const int r = mount_2d(vol);
  vol.sink = sink;
  if (r == 0) {
    held.replay(sink);
    return 0;
  }
  if (find_layout(vol) == LAYOUT_2D) {
    held.replay(sink);
    return r;
  }
  // The boot sectors of another layout may be of another size (2HD track 0): a dialect
  // signature is looked for only when they read.
  const MessageSink quiet{nullptr, nullptr};
  vol.os_type = read_cl_part(vol.image, quiet, 0, vol.cluster, kSignatureSectors) == 0 ? detect_os(vol.cluster) : OS_N88;
  return load_fat(vol);
}

void clear_catalog(Volume& vol) {
  vol.catalog_count = 0;
  vol.catalog[0] = nullptr;
}

// Reads the layout's directory entries into dir, cluster by cluster: a cluster that is
// directory through and through straight into dir, the last one through the cluster
// buffer (2D: cluster 74, then the first half of 75; the rest of 75 is only checked).
static int read_directory(Volume& vol, uint8_t* dir) {
  const DiskLayout& l = vol_layout(vol);
  const unsigned bytes = l.dir_sectors * kSectorSize;
  const unsigned csize = cluster_size(l);
  unsigned done = 0;
  for (unsigned c = system_cluster(l, 1); done < bytes; ++c) {
    const unsigned n = bytes - done < csize ? bytes - done : csize;
    if (n == csize) {
      if (read_cl(vol, c, dir + done) != 0) return 1;
    } else {
      if (read_cl_part(vol.image, vol.sink, c, vol.cluster, n / kSectorSize) != 0) return 1;
      std::memcpy(dir + done, vol.cluster, n);
    }
    done += n;
  }
  return 0;
}

// Builds the catalogue from the directory; `rule` sets type and addresses of each entry.
// Returns 0, or the rule's non-zero result (the failing entry is then the last one).
template <typename Rule>
static int build_catalog(Volume& vol, const uint8_t* dir, Rule rule) {
  clear_catalog(vol);
  int result = 0;
  const unsigned entries = vol_layout(vol).dir_entries;
  for (unsigned i = 0; i < entries; ++i) {
    const uint8_t* d = dir + i * kDirEntrySize;
    if (entry_is_end(d)) break;
    if (entry_is_deleted(d)) continue;
    CatalogEntry& e = vol.records[vol.catalog_count];
    e = CatalogEntry();  // only the records the catalogue holds are cleared
    vol.catalog[vol.catalog_count++] = &e;
    vol.catalog[vol.catalog_count] = nullptr;
    std::memcpy(e.name, d, kDirNameSize);
    e.name[kDirNameSize] = '\0';
    clean_name(e.name, e.clean_name);
    e.attr = entry_attr(d);
    e.kind = e.attr;
    e.first_cluster = entry_first_cluster(d);
    // chain_clusters and chain_bytes from one walk of the chain.
    const ChainWalk w = fat_walk(vol.fat, vol_layout(vol), e.first_cluster, CHAIN_LENIENT);
    e.cluster_count = w.stop == STOP_END ? w.clusters : 0;
    e.size_bytes = chain_walk_bytes(vol_layout(vol), w);
    result = rule(e, d);
    if (result != 0) break;
  }
  return result;
}

// The kind and flags of an N88 attribute (Volume::kind_bits).
static void n88_kind(CatalogEntry& e, bool kind_bits) {
  const uint8_t a = e.attr;
  e.kind = a;
  e.flags = 0;
  if (!kind_bits) {
    if (a == ATTR_PROTECTED_BASIC) {
      e.kind = ATTR_BASIC;
      e.flags = ATTR_PROTECTED;
    }
    return;
  }
  if (attr_kind(a) == kNoKind) return;  // bits no kind or flag is known for
  e.kind = attr_kind(a);
  e.flags = a & ATTR_FLAGS;
}

int read_dir_n88(Volume& vol) {
  uint8_t dir[kDirBytes];
  if (read_directory(vol, dir) != 0) return CATALOG_UNREADABLE;
  return build_catalog(vol, dir, [&vol](CatalogEntry& e, const uint8_t*) -> int {
    n88_kind(e, vol.kind_bits);
    switch (e.kind) {
      case ATTR_ASCII: e.type = TYPE_ASCII; break;
      case ATTR_BASIC: e.type = TYPE_BASIC; break;
      case ATTR_MACHINE:
        e.type = TYPE_MACHINE;
        // The address header is in the first sector; the cluster must read whole.
        if (read_cl_part(vol.image, vol.sink, e.first_cluster, vol.cluster, 1) != 0) return CATALOG_MACHINE_HEADER;
        e.start_addr = u16le(vol.cluster);
        e.end_addr = static_cast<uint16_t>(u16le(vol.cluster + 2) - 1);
        e.exec_addr = 0xFFFF;
        break;
      default: e.type = TYPE_UNKNOWN; break;
    }
    return 0;
  });
}

int read_dir_micro(Volume& vol) {
  uint8_t dir[kDirBytes];
  if (read_directory(vol, dir) != 0) return CATALOG_UNREADABLE;
  return build_catalog(vol, dir, [](CatalogEntry& e, const uint8_t* d) {
    const uint16_t load = entry_load(d);
    if (load == MICRO_BASIC_LOAD) {
      e.type = TYPE_BASIC;
    } else {
      e.type = TYPE_MACHINE;
      e.start_addr = load;
      e.end_addr = static_cast<uint16_t>(load + e.size_bytes - 1);
      e.exec_addr = entry_exec(d);
    }
    return 0;
  });
}

int load_catalog(Volume& vol) {
  switch (vol.os_type) {
    case OS_N88: return read_dir_n88(vol);
    case OS_MICRO: return read_dir_micro(vol);
    default:
      report(vol, MSG_OS_TYPE_ERROR, {vol.os_type});
      return CATALOG_UNREADABLE;
  }
}
