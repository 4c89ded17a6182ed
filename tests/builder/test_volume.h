// Test support over the real host layer: a message recorder and an image opened from a
// temporary file the way the Open command opens it. Header-only; link with toruvo_core.
//
//     d88::OpenedImage img(disk.build());
//     ASSERT_EQ(img.check(), 0);       // check_d88_header on the fresh handle
//     ASSERT_EQ(img.mount(), 0);       // mount_disk
//     ASSERT_EQ(img.catalog(), 0);     // load_catalog
//     EXPECT_EQ(img.messages(), (std::vector<std::string>{}));
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/builder/d88_builder.h"
#include "volume/volume.h"

namespace d88 {

// A MessageSink that keeps every message as the Windows program shows it: its Shift-JIS
// texts in the order of the boxes (a cause's first), and the names of the messages.
struct MessageRecorder {
  std::vector<std::string> texts;
  std::vector<uint16_t> ids;  // the MsgId of each message (not of the causes)

  MessageSink sink() { return MessageSink{&MessageRecorder::record, this}; }
  static void record(void* ctx, const Message& m) {
    auto* r = static_cast<MessageRecorder*>(ctx);
    r->ids.push_back(m.id);
    program_texts(m, [](void* to, const char* sjis) { static_cast<MessageRecorder*>(to)->texts.emplace_back(sjis); }, r);
  }
};

// Bytes written to a temporary file, opened with host_open_read into a fresh Volume whose
// sink records the messages. The handle is closed and the file removed at the end.
class OpenedImage {
 public:
  explicit OpenedImage(const Bytes& bytes) : file_(bytes), vol_(new Volume()) {
    vol_->sink = recorder_.sink();
    vol_->image.file = host_open_read(file_.host_path());
  }
  ~OpenedImage() {
    if (vol_->image.file) host_close(vol_->image.file);
  }
  OpenedImage(const OpenedImage&) = delete;
  OpenedImage& operator=(const OpenedImage&) = delete;

  bool opened() const { return vol_->image.file != nullptr; }
  int check() { return check_d88_header(vol_->image.file); }
  // check_d88_header, then mount_disk; the check's failure (no message) gives -1.
  int check_and_mount() { return check() != 0 ? -1 : mount_disk(*vol_); }
  int mount() { return mount_disk(*vol_); }
  int catalog() { return load_catalog(*vol_); }

  Volume& vol() { return *vol_; }
  HostFile* file() { return vol_->image.file; }
  const TempFile& temp_file() const { return file_; }
  std::vector<std::string>& messages() { return recorder_.texts; }
  // Catalogue row n (nullptr past the end).
  const CatalogEntry* row(unsigned n) const { return n <= kMaxDirEntries ? vol_->catalog[n] : nullptr; }

 private:
  TempFile file_;
  std::unique_ptr<Volume> vol_;
  MessageRecorder recorder_;
};

// A D88 file's bytes mounted straight from memory, without a temporary file: the sector
// device reads (and the writer writes) the caller's bytes. `disk` selects a disk of a file
// of several (its offset and size); a file of one disk leaves it empty.
class MemoryImage {
 public:
  explicit MemoryImage(Bytes& bytes) : vol_(new Volume()) {
    vol_->sink = recorder_.sink();
    image_over_memory(vol_->image, bytes.data(), bytes.size());
  }
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  void select(uint64_t base, uint32_t size) { select_disk(vol_->image, base, size, true); }
  int mount() { return mount_disk(*vol_); }
  int catalog() { return load_catalog(*vol_); }
  Volume& vol() { return *vol_; }
  std::vector<std::string>& messages() { return recorder_.texts; }
  const CatalogEntry* row(unsigned n) const { return n <= kMaxDirEntries ? vol_->catalog[n] : nullptr; }

 private:
  std::unique_ptr<Volume> vol_;
  MessageRecorder recorder_;
};

}  // namespace d88
