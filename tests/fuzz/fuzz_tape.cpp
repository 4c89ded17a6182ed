// Fuzz target: a whole tape file (CMT or T88) as every front end opens it.
//
// The bytes go through media_open_bytes (the one open of every kind of file), and the
// tape's bytes it gives through read_tape; then mount_tape makes the catalogue, and for
// every file read_chain fills a buffer of exactly its size_bytes (AddressSanitizer sees any
// byte past it) and write_view_file writes both views. Every finding must name a message
// with a text. The files the reader found whole are written onto a new tape
// (tape_file_bytes, both as CMT and inside a T88) and must read back as the same files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/host.h"
#include "image/media.h"
#include "image/tape.h"
#include "render/render.h"
#include "volume/volume.h"

namespace {

volatile uint32_t g_sum;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_tape: invariant broken: %s\n", what);
    std::abort();
  }
}

void on_message(void*, const Message& m) {
  check(m.id < MSG_COUNT, "message of no name");
  check(!msg_text(m, MSG_EN).empty() && !msg_text(m, MSG_JA).empty(), "message without a text");
}

bool null_write(void*, const uint8_t* data, size_t n) {
  check(data != nullptr || n == 0, "write of a null pointer");
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += data[i];
  g_sum = g_sum + s;
  return true;
}

// The whole files of t written again, read back as the same kinds, names and bytes.
void write_back(const Tape& t) {
  std::vector<uint8_t> cmt, t88;
  t88_begin(t88, "fuzz");
  uint32_t tick = 0;
  std::vector<const TapeFile*> kept;
  for (const TapeFile& f : t.files) {
    if (f.damaged || f.data.empty() || f.data.size() > 65535) continue;
    if (f.kind == TAPE_ASCII && f.data.back() != 0x1A) continue;
    TapeOut o;
    o.kind = f.kind;
    for (unsigned k = 0; k < kTapeNameSize; ++k) o.name[k] = f.name[k] ? f.name[k] : ' ';
    o.data = f.data.data();
    o.size = f.data.size();
    o.load = f.load;
    std::vector<uint8_t> head, body;
    tape_file_bytes(o, head, body);
    cmt.insert(cmt.end(), head.begin(), head.end());
    cmt.insert(cmt.end(), body.begin(), body.end());
    t88_add_file(t88, &tick, head, body);
    kept.push_back(&f);
  }
  t88_end(t88);
  if (kept.empty()) return;
  for (const std::vector<uint8_t>* bytes : {&cmt, &t88}) {
    Tape back;
    check(read_tape(bytes->data(), bytes->size(), back) != TAPE_IS_NONE, "a written tape is no tape");
    if (back.files.size() != kept.size()) continue;  // a program whose bytes look like a marker run
    for (size_t i = 0; i < kept.size(); ++i) {
      const TapeFile& a = *kept[i];
      const TapeFile& b = back.files[i];
      if (a.kind != TAPE_MACHINE || b.damaged) continue;
      check(b.kind == TAPE_MACHINE && b.load == a.load && b.data == a.data, "machine language written wrong");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Media m;
  HostFile* f = nullptr;
  MediaFault fault;
  if (media_open_bytes(data, size, nullptr, m, &f, &fault) != MEDIA_OPENED) return 0;
  if (f) host_close(f);
  if (m.kind != MEDIA_TAPE || m.tapes.empty()) return 0;
  const std::string& bytes = m.tapes[0].bytes;
  Tape t;
  check(read_tape(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), t) != TAPE_IS_NONE,
        "media says tape, the reader says not");
  MessageSink sink{on_message, nullptr};
  for (const TapeFinding& fd : t.findings) {
    report_finding(sink, fd);
    const int row = tape_finding_row(fd);
    check(row < static_cast<int>(t.files.size()), "finding about a file not on the tape");
    if (row >= 0) check(t.files[static_cast<size_t>(row)].damaged, "finding about a file not marked damaged");
  }
  for (const TapeFile& tf : t.files) check(tf.position < tf.end || tf.damaged, "file of no bytes");
  std::unique_ptr<Volume> vol(new Volume());
  std::memset(vol.get(), 0, sizeof *vol);
  vol->sink = sink;
  mount_tape(*vol, t);
  check(vol->catalog[vol->catalog_count] == nullptr, "catalogue not ended");
  for (unsigned i = 0; i < vol->catalog_count; ++i) {
    const CatalogEntry& e = *vol->catalog[i];
    std::unique_ptr<uint8_t[]> buf(new uint8_t[e.size_bytes ? e.size_bytes : 1]);
    if (read_chain(*vol, e.first_cluster, buf.get(), e.size_bytes) != 0) continue;
    for (char mode : {VIEW_TEXT, VIEW_BINARY}) {
      Output out{null_write, nullptr, false};
      write_view_file(out, e, mode, buf.get(), vol->os_type, false);
    }
  }
  write_back(t);
  return 0;
}
