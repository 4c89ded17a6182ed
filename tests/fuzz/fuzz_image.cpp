// Fuzz target: a whole image file, through the host layer, the way Open and View use it.
//
// The input bytes are written to one scratch file per process (in /dev/shm when it exists)
// and opened with host_open_read. Then: check_d88_header and, for every disk the file
// holds (next_disk, as the command-line tool walks them), mount_disk in whatever layout
// fits, load_catalog and, for every catalogue entry, read_chain into a buffer of exactly
// its size_bytes (so that AddressSanitizer sees any byte written past it) and
// write_view_file in both modes, with and without keep_header, into a writer that reads
// every byte it is given.
//
// The format is driven by offsets (track table, data sizes, FAT links), so inputs much
// smaller than a full disk reach every path; the seeds (make_seeds) are compact images.
// A custom mutator keeps the disk sizes of the headers within the input's length.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "host/host.h"
#include "image/digest.h"
#include "tests/fuzz/disk_sizes.h"
#include "render/render.h"
#include "volume/volume.h"

namespace {

// Entries may share one chain: 192 entries on one chain of 28 clusters ask for 192 x 4 views
// of the same 56 KB, which take seconds under the sanitizers although each takes
// milliseconds. The views of one input therefore stop after this many content bytes;
// every entry is still read with read_chain.
constexpr uint32_t kViewBudget = 256 * 1024;

std::string g_path;
uint32_t g_budget;
std::unique_ptr<Volume> g_vol;
volatile uint32_t g_sum;  // keeps the writer's reads from being optimised away

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_image: invariant broken: %s\n", what);
    std::abort();
  }
}

// A message must be a short NUL-terminated text.
void on_message(void*, const Message& m) {
  check(m.id < MSG_COUNT, "message of no name");
  char text[512];
  check(program_text(m, text, sizeof text) < 256, "message longer than any message of the program");
  check(!msg_text(m, MSG_EN).empty() && !msg_text(m, MSG_JA).empty(), "message without a text");
}

// Reads every byte handed to it, so that an overrun of the source shows.
bool null_write(void*, const uint8_t* data, size_t n) {
  check(data != nullptr, "write of a null pointer");
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  g_sum = g_sum + s;
  return true;
}

// The same, but reports every write as failed.
bool failing_write(void* ctx, const uint8_t* data, size_t n) {
  null_write(ctx, data, n);
  return false;
}

bool write_input(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void check_catalog(const Volume& vol) {
  const DiskLayout& l = vol_layout(vol);
  check(vol.catalog_count <= l.dir_entries, "catalogue longer than the directory");
  check(vol.catalog[vol.catalog_count] == nullptr, "catalogue not ended after its last entry");
  for (unsigned i = 0; i < vol.catalog_count; ++i) {
    const CatalogEntry* e = vol.catalog[i];
    check(e == &vol.records[i], "catalogue entry outside the record storage");
    check(e->name[9] == '\0' && e->clean_name[9] == '\0', "name not terminated");
    check(e->type <= TYPE_ASCII, "unknown entry type");
    if (e->cluster_count == 0) check(e->size_bytes == 0, "size without clusters");
    if (e->cluster_count > 0)
      check(e->size_bytes <= (e->cluster_count - 1) * cluster_size(l) + l.end_mask * kSectorSize,
            "size beyond its clusters");
    check(e->cluster_count <= l.chain_limit, "chain longer than the valid clusters");
  }
}

void view_entry(Volume& vol, const CatalogEntry& e) {
  const uint32_t size = e.size_bytes;
  // Exactly size_bytes, like the View command's buffer (a block of 0 bytes too).
  std::unique_ptr<uint8_t[]> buf(new uint8_t[size]);
  uint8_t* content = buf.get();
  if (read_chain(vol, e.first_cluster, content, size) != 0) return;  // caller discards it
  if (size > g_budget) return;
  g_budget -= size;

  char name[10];
  entry_file_name(e, name);
  char host_name[12];
  safe_host_name(name, host_name);
  check(std::strlen(host_name) <= 10 && host_name[0] != '\0', "host name");

  const char modes[2] = {VIEW_TEXT, VIEW_BINARY};
  int n = 0;
  for (char mode : modes) {
    for (int keep = 0; keep < 2; ++keep) {
      // One of the four views writes to an output that fails every write.
      Output out{(n++ == 3) ? failing_write : null_write, nullptr, false};
      write_view_file(out, e, mode, content, vol.os_type, keep != 0);
    }
  }
  char chosen = choose_view_mode(VIEW_AUTO, e);
  check(chosen == VIEW_TEXT || chosen == VIEW_BINARY, "automatic view mode");
  char letter = type_letter(e.type);
  check(letter == 'M' || letter == 'B' || letter == 'A' || letter == '?', "type letter");
}

void check_measures(const Volume& vol) {
  const DiskLayout& l = vol_layout(vol);
  for (unsigned s = 0; s < 256; ++s) {
    uint32_t n = chain_clusters(vol, s);
    uint32_t b = chain_bytes(vol, s);
    if (s >= l.chain_limit) check(n == 0 && b == 0, "measure of a start past the chain limit");
    if (n == 0) check(b == 0, "bytes of a looping chain");
    check(n <= l.chain_limit, "chain longer than the valid clusters");
  }
}

// Mounts the disk the image record has been given and reads everything of it.
void read_disk(Volume& vol) {
  if (mount_disk(vol) != 0) return;
  check(vol.image.layout < LAYOUT_COUNT, "layout after mount");
  check(vol.os_type == OS_N88 || vol.os_type == OS_MICRO, "dialect after mount");
  check_measures(vol);
  int r = load_catalog(vol);
  check(r == 0 || r == CATALOG_UNREADABLE || r == CATALOG_MACHINE_HEADER, "load_catalog result");
  check_catalog(vol);
  for (unsigned i = 0; i < vol.catalog_count; ++i) view_entry(vol, *vol.catalog[i]);
  // A second load over the same volume must give the same catalogue.
  unsigned count = vol.catalog_count;
  if (r == 0) {
    check(load_catalog(vol) == 0 && vol.catalog_count == count, "catalogue reload differs");
    // A dialect no mount gives: the load fails and leaves the catalogue as it was.
    const uint8_t os = vol.os_type;
    vol.os_type = 0;
    check(load_catalog(vol) == CATALOG_UNREADABLE && vol.catalog_count == count, "bad dialect changed the catalogue");
    vol.os_type = os;
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// libFuzzer's own mutations, then, for seven inputs in eight, the disk sizes kept within
// the input (keep_disk_sizes_within). The eighth keeps whatever value the mutation left,
// so the checks themselves stay fuzzed.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 8 != 0) keep_disk_sizes_within(data, size, kHeaderSize);
  return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  g_path = std::string(dir) + "/toruvo_fuzz_image_" + std::to_string(getpid()) + ".d88";
  g_vol.reset(new Volume());
  std::atexit([] { std::remove(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!write_input(data, size)) return 0;
  HostFile* f = host_open_read(g_path.c_str());
  if (!f) return 0;

  g_budget = kViewBudget;
  Volume& vol = *g_vol;
  std::memset(&vol, 0, sizeof vol);
  vol.sink = MessageSink{on_message, nullptr};
  vol.image.file = f;

  if (check_d88_header(f) == 0) {
    // Every disk of the file, each reading only its own bytes when there are several.
    DiskHeader h;
    uint64_t at = 0;
    unsigned disks = 0;
    for (uint64_t p = 0; next_disk(f, p, &h) == DISK_FOUND; p += h.disk_size) ++disks;
    check(disks >= 1, "the first disk passed the check but is not a disk");
    while (next_disk(f, at, &h) == DISK_FOUND) {
      select_disk(vol.image, at, h.disk_size, disks > 1);
      read_disk(vol);
      // The digests walk the same untrusted track table and records, within the disk's bytes.
      DiskDigest g;
      const size_t held = at < size ? static_cast<size_t>(std::min<uint64_t>(size - at, h.disk_size)) : 0;
      digest_disk(data + (at < size ? at : size), held, h.disk_size, g);
      check(g.bytes == held && g.bytes + g.lacking == h.disk_size, "the digest's bytes are not the disk's");
      at += h.disk_size;
    }
  }
  host_close(f);
  return 0;
}
