// Fuzz target: putting a file on any image, damaged or not, the way `toruvo put` does.
//
// The input is an image file (the seeds of fuzz_image serve). Its first disk is mounted by
// the reader from a scratch file; a disk the reader refuses is not written. Otherwise the
// writer opens it over a copy of the bytes and puts a file whose size and content the
// input decides. The writer must either refuse (a message, and not one byte of the copy
// changed) or write it correctly and make nothing worse: the changed bytes mount again in
// the same layout and dialect, the catalogue holds every earlier file with its content
// unchanged and the new file with exactly its bytes, the FAT copies agree, and the writer
// opens its own result again without a finding. Then the new file is removed again, which
// must give back the earlier catalogue.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/host.h"
#include "tests/fuzz/disk_sizes.h"
#include "volume/volume.h"
#include "volume/write.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string g_path;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_put: invariant broken: %s\n", what);
    std::abort();
  }
}

unsigned g_messages;
void on_message(void*, const Message& m) {
  check(m.id < MSG_COUNT && !msg_text(m, MSG_EN).empty(), "message");
  ++g_messages;
}

bool write_file(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_path.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Mounted {
  std::unique_ptr<Volume> vol{new Volume()};
  ~Mounted() {
    if (vol->image.file) host_close(vol->image.file);
  }
};

// Mounts the first disk of the scratch file as the tool does, reading its sectors from the
// file or, when given, from the file's bytes in memory. false when the reader refuses.
bool mount(Mounted& m, Bytes* in_memory = nullptr) {
  Volume& vol = *m.vol;
  std::memset(&vol, 0, sizeof vol);
  vol.sink = MessageSink{on_message, nullptr};
  vol.image.file = host_open_read(g_path.c_str());
  if (!vol.image.file || check_d88_header(vol.image.file) != 0) return false;
  DiskHeader h{}, next{};
  if (next_disk(vol.image.file, 0, &h) != DISK_FOUND) return false;
  const bool several = next_disk(vol.image.file, h.disk_size, &next) == DISK_FOUND;
  if (in_memory) image_over_memory(vol.image, in_memory->data(), in_memory->size());
  select_disk(vol.image, 0, h.disk_size, several);
  clear_catalog(vol);
  return mount_disk(vol) == 0 && load_catalog(vol) == 0;
}

// Every file of the catalogue: its 9 name bytes and its content.
struct File {
  std::string name;
  Bytes bytes;
};
std::vector<File> files_of(Volume& vol) {
  std::vector<File> out;
  for (unsigned i = 0; i < vol.catalog_count; ++i) {
    const CatalogEntry& e = *vol.catalog[i];
    File f{std::string(e.name, 9), Bytes(e.size_bytes)};
    if (read_chain(vol, e.first_cluster, f.bytes.data(), e.size_bytes) != 0) f.bytes.clear();
    out.push_back(f);
  }
  return out;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

// As fuzz_image's: libFuzzer's own mutations, then, for seven inputs in eight, the disk
// sizes kept within the input, so that shortened inputs still pass the header check and
// reach the writer.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 8 != 0) keep_disk_sizes_within(data, size, kHeaderSize);
  return size;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  g_path = std::string(dir) + "/toruvo_fuzz_put_" + std::to_string(getpid()) + ".d88";
  std::atexit([] { std::remove(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || !write_file(data, size)) return 0;
  Mounted before;
  if (!mount(before)) return 0;  // refused by the reader: nothing is written
  const uint8_t layout = before.vol->image.layout, one_step = before.vol->image.one_step;
  const uint8_t os = before.vol->os_type;
  const std::vector<File> old_files = files_of(*before.vol);
  for (const File& of : old_files)
    if (of.name == "FUZZ  PUT") return 0;  // a name of the input's own

  Bytes image(data, data + size);
  Mounted writing;
  check(mount(writing, &image), "the disk mounts from its file but not from memory");
  std::unique_ptr<WriteVolume> v(new WriteVolume());
  g_messages = 0;
  if (wv_open(*v, *writing.vol) != 0) {
    check(g_messages > 0, "a refusal without a message");
    check(std::memcmp(image.data(), data, size) == 0, "a refused disk was changed");
    return 0;
  }
  // The file: its size and bytes from the input's last bytes.
  const size_t file_size = 1 + (data[size - 1] | data[size - 2] << 8) % 20000;
  Bytes content(file_size);
  for (size_t i = 0; i < file_size; ++i) content[i] = static_cast<uint8_t>(data[i % size] ^ i);
  PutFile f{};
  std::memcpy(f.name, "FUZZ  PUT", 9);
  f.attr = data[size - 3] & 1 ? 0x01 : 0x80;
  f.load = 0x9000;
  f.exec = 0x9000;
  f.data = content.data();
  f.size = content.size();
  const bool replace = data[size - 4] & 1;
  const int r = wv_put(*v, f, replace);
  if (r != 0) {
    check(r == WRITE_EXISTS || g_messages > 0, "a refusal without a message");
    check(std::memcmp(image.data(), data, size) == 0, "a refused put changed the disk");
    return 0;
  }
  g_messages = 0;
  if (wv_commit(*v) != 0) {
    // Tracks that overlap: the change is refused, and the bytes are not written.
    check(g_messages > 0, "a refusal without a message");
    return 0;
  }
  for (unsigned k = 1; k < kFatCopies; ++k)
    check(std::memcmp(v->fat_copy[k], v->fat_copy[0], 256) == 0, "FAT copies differ after a put");

  // Read the result back as the reader reads it.
  check(write_file(image.data(), image.size()), "scratch file");
  Mounted after;
  check(mount(after), "the written disk does not mount");
  check(after.vol->image.layout == layout && after.vol->image.one_step == one_step, "the layout changed");
  check(after.vol->os_type == os, "the dialect changed");
  const std::vector<File> new_files = files_of(*after.vol);
  size_t matched = 0;
  bool put_seen = false;
  for (const File& nf : new_files) {
    if (nf.name == "FUZZ  PUT") {
      check(!put_seen, "the new file twice");
      put_seen = true;
      check(nf.bytes.size() >= content.size() &&
                std::memcmp(nf.bytes.data(), content.data(), content.size()) == 0,
            "the new file reads back otherwise");
      continue;
    }
    for (const File& of : old_files)
      if (of.name == nf.name && of.bytes == nf.bytes) {
        ++matched;
        break;
      }
  }
  check(put_seen, "the new file is not in the catalogue");
  size_t old_others = 0;
  for (const File& of : old_files) old_others += of.name != "FUZZ  PUT";
  check(matched == old_others && new_files.size() == old_others + 1, "an earlier file changed");
  Mounted rewriting;
  check(mount(rewriting, &image), "the written disk mounts from its file but not from memory");
  std::unique_ptr<WriteVolume> again(new WriteVolume());
  check(wv_open(*again, *rewriting.vol) == 0, "the writer finds fault with its own disk");

  // Removing the file gives back a catalogue of the earlier files.
  const int i = wv_find(*again, f.name);
  check(i >= 0, "the new file is not found");
  wv_remove(*again, static_cast<unsigned>(i));
  check(wv_commit(*again) == 0, "rm of the new file refused");
  check(write_file(image.data(), image.size()), "scratch file");
  Mounted removed;
  check(mount(removed), "the disk does not mount after rm");
  check(removed.vol->catalog_count == old_others, "rm left another catalogue");
  return 0;
}
