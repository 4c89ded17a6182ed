// Fuzz target: the one open of every kind of file (image/media.h) over the input's bytes:
// a ZIP or gzip archive and its members, raw sector images laid out as D88 disks, D88
// files of several disks, tapes told by their first bytes.
//
// For whatever opens: every disk is chosen and mounted in the layout that fits, its
// catalogue loaded and each entry's chain read into a buffer of exactly its size; each
// mounted disk is written as the raw image of its layout (d88_to_raw), which must have the
// layout's size and a sound list of losses. Every fault and note must make a message.
// Members are bounded to 1 MiB here, so that a small input that claims a large member is
// refused quickly rather than unpacked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/media.h"
#include "image/raw.h"
#include "volume/volume.h"

namespace {

constexpr uint64_t kFuzzMemberLimit = uint64_t(1) << 20;
constexpr uint32_t kReadBudget = 512 * 1024;  // chain bytes read per input

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_media: invariant broken: %s\n", what);
    std::abort();
  }
}

void on_message(void*, const Message& m) { check(m.id < MSG_COUNT, "message of no name"); }

void check_message(const MediaFault& f) {
  const Message m = media_message(f);
  check(m.id < MSG_COUNT, "fault of no name");
  check(!msg_text(m, MSG_EN).empty() && !msg_text(m, MSG_JA).empty(), "fault without a text");
}

void read_disks(const Media& m, HostFile* f) {
  uint32_t budget = kReadBudget;
  for (size_t i = 0; i < m.disks.size(); ++i) {
    std::unique_ptr<Volume> vol(new Volume());
    vol->sink = MessageSink{on_message, nullptr};
    vol->image.file = f;
    // The file is the caller's: the volume lets go of it whatever happens below.
    struct Release {
      Volume& v;
      ~Release() {
        clear_catalog(v);
        v.image.file = nullptr;
      }
    } release{*vol};
    if (choose_disk(vol->image, m.disks, i) != DISK_FOUND) continue;
    if (mount_disk(*vol) != 0) continue;
    check(vol->image.layout < LAYOUT_COUNT, "layout after mount");
    if (load_catalog(*vol) == 0) {
      for (unsigned k = 0; k < vol->catalog_count; ++k) {
        const CatalogEntry& e = *vol->catalog[k];
        if (e.size_bytes > budget) break;
        budget -= e.size_bytes;
        std::unique_ptr<uint8_t[]> buf(new uint8_t[e.size_bytes]);
        read_chain(*vol, e.first_cluster, buf.get(), e.size_bytes);
      }
    }
    const uint8_t layout = vol->image.layout;
    std::string raw;
    std::vector<RawLoss> losses;
    d88_to_raw(vol->image, m.disks[i].header, layout, raw, losses);
    check(raw.size() == raw_size(kLayouts[layout]), "raw image of another size than its layout's");
    for (const RawLoss& l : losses) check(l.kind < LOSS_KIND_COUNT && l.count > 0, "loss of no kind");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  media_kind(data, size, size);
  tape_sniff(data, size);
  Media m;
  HostFile* f = nullptr;
  MediaFault fault;
  const int r = media_open_bytes(data, size, nullptr, m, &f, &fault, kFuzzMemberLimit);
  if (r == MEDIA_BAD) {
    check(f == nullptr && m.disks.empty() && m.tapes.empty(), "a failed open left something open");
    check_message(fault);
    return 0;
  }
  if (r != MEDIA_OPENED) return 0;
  for (const MediaFault& n : m.notes) check_message(n);
  check(!m.disks.empty() || !m.tapes.empty(), "opened with nothing in it");
  check((f != nullptr) == !m.disks.empty(), "disks without a file to read them");
  for (const DiskSlot& s : m.disks)
    if (m.in_memory && !s.past_end) check(s.base + s.header.disk_size <= m.d88.size(), "disk past its bytes");
  if (f) {
    read_disks(m, f);
    host_close(f);
  }
  // Each member alone, by its name, as ARCHIVE/MEMBER opens it.
  if (m.archive == ARCHIVE_ZIP) {
    std::vector<std::string> names;
    for (const DiskSlot& s : m.disks)
      if (names.empty() || names.back() != s.member) names.push_back(s.member);
    for (const std::string& name : names) {
      Media one;
      HostFile* g = nullptr;
      MediaFault why;
      if (media_open_bytes(data, size, name.c_str(), one, &g, &why, kFuzzMemberLimit) == MEDIA_OPENED) {
        check(!one.disks.empty() || !one.tapes.empty(), "a member opened with nothing in it");
        if (g) host_close(g);
      } else {
        check_message(why);
      }
    }
  }
  return 0;
}
