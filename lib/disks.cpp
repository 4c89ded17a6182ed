#include "lib/disks.h"

#include <cstring>
#include <memory>
#include <new>

#include "host/host_path.h"
#include "lib/say.h"
#include "lib/tapes.h"
#include "lib/text.h"
#include "render/render.h"

namespace {

// A gzip file's one member has no name unless the file stores one: its faults name the file.
MediaFault member_named(MediaFault f, const char* path) {
  if (f.member.empty() && f.id >= MSG_MEMBER_NOT_IMAGE && f.id <= MSG_MEMBER_NO_MEMORY)
    f.member = std::strcmp(path, "-") == 0 ? std::string("-") : path_file_name(path);
  return f;
}

// Counts the messages reported through the volume's sink while it is in place, passing
// each on: the library then knows whether a failure of the core said why.
struct Counted {
  Volume& vol;
  MessageSink inner;
  unsigned n = 0;
  explicit Counted(Volume& v) : vol(v), inner(v.sink) { v.sink = MessageSink{pass, this}; }
  ~Counted() { vol.sink = inner; }
  static void pass(void* ctx, const Message& m) {
    auto* c = static_cast<Counted*>(ctx);
    ++c->n;
    sink_report(c->inner, m);
  }
};

void quiet(void*, const Message&) {}

// The core fails without a message where a sector header read runs into the end of the
// file; the library then says so itself, so that no failure goes unexplained.
void report_if_silent(Volume& vol, const Counted& c) {
  if (c.n == 0) sink_report(c.inner, make_message(vol.image.limit != 0 ? MSG_CLI_HEADER_CUT_DISK : MSG_CLI_HEADER_CUT_IMAGE));
}

// What follows media_open for every file: its faults and notes told, tapes and writing
// refused, its disks listed.
int opened(int r, const MediaFault& fault, const char* path, Volume& vol, std::vector<DiskSlot>& disks, Media& m,
           unsigned* notes, bool for_writing, const OpenWay& way) {
  if (r == MEDIA_CANNOT_OPEN) {
    report_cannot_open(vol, path);
    return 1;
  }
  if (r != MEDIA_OPENED && !way.tell_all) {
    // The Windows program's boxes: a file of no kind known is the one "not a D88 image"
    // whatever member it came from; any other fault as the core tells it.
    MediaFault told = fault;
    if (told.id == MSG_BAD_FORMAT) told.member.clear();
    sink_report(vol.sink, media_message(told));
    return 1;
  }
  if (r != MEDIA_OPENED) {
    // A file that is no kind known, of whole sectors as a raw image is: the sizes a raw
    // image may have, then the D88 header check's reason (the line a script reads last).
    if (fault.id == MSG_BAD_FORMAT && fault.member.empty() && fault.a != 0 && fault.a % kSectorSize == 0) {
      MediaFault raw = fault;
      raw.id = MSG_NOT_RAW_SIZE;
      sink_report(vol.sink, media_message(raw));
    }
    sink_report(vol.sink, media_message(member_named(fault, path)));
    return 1;
  }
  if (way.tell_all)
    for (const MediaFault& n : m.notes) sink_report(vol.sink, media_message(member_named(n, path)));
  if (notes) *notes = static_cast<unsigned>(m.notes.size());
  // An archive is never written, whatever it holds (a tape inside one too).
  if (for_writing && (m.archive != ARCHIVE_NONE || m.kind == MEDIA_RAW)) {
    close_volume(vol);
    if (m.archive != ARCHIVE_NONE)
      report(vol, MSG_CLI_ARCHIVE_READ_ONLY, {path, archive_name(m.archive)});
    else
      report(vol, MSG_CLI_RAW_READ_ONLY, {path});
    return 1;
  }
  if (m.kind == MEDIA_TAPE) {
    // A cassette tape is its one "disk": a volume whose catalogue is the tape's files.
    if (open_tape_bytes(m.tapes[0].bytes, vol) != 0) {
      if (way.tell_all)
        report(vol, MSG_CLI_TAPE_NOT_DISK, {path});
      else
        report(vol, MSG_BAD_FORMAT);
      close_volume(vol);
      m = Media();
      return 1;
    }
    m.tapes.clear();  // the tape's bytes now live in vol.tape
    disks.assign(1, DiskSlot());
    return 0;
  }
  disks = m.disks;
  return 0;
}

}  // namespace

int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks, Media* media, unsigned* notes,
                    bool for_writing, const OpenWay& way) {
  if (notes) *notes = 0;
  disks.clear();
  Media own;
  Media& m = media ? *media : own;
  if (!way.path_forms) {
    MediaFault fault;
    const int r = media_open(HostPath(path), nullptr, m, &vol.image.file, &fault);
    return opened(r, fault, path, vol, disks, m, notes, for_writing, way);
  }
  if (std::strcmp(path, "-") == 0 && host_stdin_closed()) {
    report(vol, MSG_CLI_STDIN_CLOSED);
    return 1;
  }
  // "-" is standard input, read whole as any pipe is. A path that opens is the file it
  // names; only one that does not is looked up as a member of an archive: ARCHIVE/MEMBER
  // (and, if no part of it names a file, opened again for the system's reason).
  if (std::strcmp(path, "-") != 0) {
    if (HostFile* f = host_open_read(HostPath(path))) {
      MediaFault fault;
      const int r = media_open_file(f, "", m, &vol.image.file, &fault);
      return opened(r, fault, path, vol, disks, m, notes, for_writing, way);
    }
  }
  std::string file, member;
  media_split_path(path, file, member);
  const HostPath host(file);
  MediaFault fault;
  const int r = media_open(std::strcmp(path, "-") == 0 ? nullptr : static_cast<const HostChar*>(host),
                           member.c_str(), m, &vol.image.file, &fault);
  return opened(r, fault, path, vol, disks, m, notes, for_writing, way);
}

int open_image_bytes(const uint8_t* data, size_t n, const char* name, Volume& vol, std::vector<DiskSlot>& disks,
                     Media& media, unsigned* notes) {
  if (notes) *notes = 0;
  disks.clear();
  MediaFault fault;
  const int r = media_open_bytes(data, n, nullptr, media, &vol.image.file, &fault);
  return opened(r, fault, name, vol, disks, media, notes, false, OpenWay());
}

bool refuse_archive_member(const std::string& path) {
  std::string file, member;
  if (!media_split_path(path, file, member)) return false;
  HostFile* f = host_open_read(HostPath(file));
  if (!f) return false;
  uint8_t head[4];
  const size_t n = host_read_at(f, 0, head, sizeof head);
  host_close(f);
  const ArchiveKind kind = archive_kind(head, n);
  if (kind == ARCHIVE_NONE) return false;
  tool_say(MSG_CLI_ARCHIVE_READ_ONLY, {path, archive_name(kind)});
  return true;
}

HostFile* reopen_image_file(const char* path, const Media& media) {
  std::string file, member;
  media_split_path(path, file, member);
  return media_reopen(media, std::strcmp(path, "-") == 0 ? nullptr : static_cast<const HostChar*>(HostPath(file)));
}

int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n, const OpenWay& way,
                 bool* catalog_failed) {
  if (catalog_failed) *catalog_failed = false;
  Counted said(vol);
  clear_catalog(vol);
  if (vol.tape && n == 1) {
    mount_tape(vol, *vol.tape);
    return 0;
  }
  if (n == 0 || n > disks.size()) {
    report(vol, MSG_NO_SUCH_DISK, {n, disks.size()});
    return 1;
  }
  if (choose_disk(vol.image, disks, n - 1) == DISK_PAST_END) {
    if (way.tell_all)
      report(vol, MSG_DISK_PAST_END, {n, disks[n - 1].header.disk_size});
    else
      report(vol, MSG_BAD_FORMAT);
    return 1;
  }
  vol.kind_bits = way.kind_bits;  // a flagged entry takes its type from its kind bits
  if (mount_disk(vol) != 0) {
    if (way.tell_all) report_if_silent(vol, said);
    return 1;
  }
  if (load_catalog(vol) != 0) {
    if (catalog_failed) *catalog_failed = true;
    if (way.tell_all) report_if_silent(vol, said);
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

void report_cannot_open(Volume& vol, const char* path) {
  const int why = host_last_error();
  if (host_error_is_folder(why) && path)
    report(vol, MSG_CANNOT_OPEN_FOLDER, {path});
  else if (host_error_too_large(why))
    report(vol, MSG_CANNOT_OPEN_WHY, {say_text(MSG_REASON_TOO_LARGE, {kHostInputLimitMiB})});
  else
    report(vol, MSG_CANNOT_OPEN, {why});
}

void close_volume(Volume& vol) {
  close_tape(vol);
  if (vol.image.file) host_close(vol.image.file);
  vol.image.file = nullptr;
  vol.image.held = nullptr;
  image_over_memory(vol.image, nullptr, 0);
}

int read_entry(Volume& vol, const CatalogEntry& e, uint8_t* dest) {
  if (vol.tape && tape_entry_damaged(vol, e)) return 1;
  Counted said(vol);
  int r = read_chain(vol, e.first_cluster, dest, e.size_bytes);
  if (r != 0) report_if_silent(vol, said);
  return r;
}

int read_entry(Volume& vol, const CatalogEntry& e, std::string& buf) {
  buf.assign(e.size_bytes, '\0');
  return read_entry(vol, e, reinterpret_cast<uint8_t*>(&buf[0]));
}

int read_program(Volume& vol, const CatalogEntry& e, uint8_t* dest) {
  const int r = read_entry(vol, e, dest);
  if (r == 0) program_content(e, dest, e.size_bytes);
  return r;
}

int read_program(Volume& vol, const CatalogEntry& e, std::string& buf) {
  const int r = read_entry(vol, e, buf);
  if (r == 0) program_content(e, reinterpret_cast<uint8_t*>(&buf[0]), buf.size());
  return r;
}

namespace {

// Every disk of the layouts fits (host/limits.h).
constexpr bool every_layout_held() {
  for (const DiskLayout& l : kLayouts)
    if (kHeaderSize + size_t(side_count(l)) * l.sectors_per_track * (kSectorHeaderSize + kSectorSize) > kHoldLimit)
      return false;
  return true;
}
static_assert(every_layout_held(), "a disk of a layout would not be held whole");
// The bytes image_hold may pass over to place a disk as its file's bytes are aligned.
constexpr size_t kHoldSlack = 64;

// The calling thread's buffer for holding a disk (kHoldLimit bytes, made once and never
// moved; its pages are taken only as a disk fills them), or nullptr when there is no
// memory to spare.
uint8_t* hold_buffer() {
  thread_local std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kHoldLimit + kHoldSlack]);
  return buf.get();
}

}  // namespace

DiskHold::DiskHold(Volume& v) : vol(v) {
  const DiskImage& img = vol.image;
  if (img.held || vol.tape || !img.file || img.bytes) return;
  uint8_t* buf = hold_buffer();
  taken = buf && image_hold(vol.image, buf, kHoldLimit + kHoldSlack);
}

DiskHold::~DiskHold() {
  if (taken) vol.image.held = nullptr;
}

void hold_every_disk(Volume& vol) {
  vol.image.hold_buf = hold_buffer();
  vol.image.hold_cap = vol.image.hold_buf ? kHoldLimit + kHoldSlack : 0;
}

bool protected_cut(const CatalogEntry& e, const std::string& content, const std::string& name, CatalogEntry& cut) {
  if (!entry_protected(e)) return false;
  bool ended = false;
  const auto n = static_cast<uint32_t>(content.size());
  const uint32_t whole = whole_lines(reinterpret_cast<const uint8_t*>(content.data()), n, OS_N88, &ended);
  if (ended) return false;
  cut = e;
  cut.size_bytes = whole;
  tool_say(MSG_CLI_PROTECTED_CUT, {name, whole, n});
  return true;
}

int open_file(OpenedFile& f, const std::string& path, MessageSink sink) {
  close_file(f);
  f.path = path;
  f.vol.sink = sink;
  f.open = open_image_file(path.c_str(), f.vol, f.disks, &f.media, &f.notes, false, f.way) == 0;
  return f.open ? 0 : 1;
}

int mount_file_disk(OpenedFile& f, unsigned n) {
  if (!f.open) return 1;
  if (f.disk == n && n != 0) return 0;
  f.disk = 0;
  if (f.vol.tape && !f.way.tell_all && !f.vol.tape->findings.empty())
    report_finding(f.vol.sink, f.vol.tape->findings[0]);
  if (mount_disk_n(f.vol, f.disks, n, f.way, &f.catalog_failed) != 0) return 1;
  f.disk = n;
  return 0;
}

void close_file(OpenedFile& f) {
  if (f.open) close_volume(f.vol);
  clear_catalog(f.vol);
  f.open = false;
  f.disk = 0;
  f.catalog_failed = false;
  f.disks.clear();
  f.media = Media();
  f.notes = 0;
}

bool file_is_tape(const OpenedFile& f) { return f.open && f.vol.tape != nullptr; }

const char* file_tape_kind(const OpenedFile& f) { return file_is_tape(f) ? tape_kind_name(*f.vol.tape) : ""; }

bool file_entry_unreadable(OpenedFile& f, unsigned row) {
  if (row >= f.vol.catalog_count) return true;
  if (!f.vol.tape) return false;
  if (f.way.tell_all) return tape_entry_damaged(f.vol, *f.vol.catalog[row]);
  const Tape& t = *f.vol.tape;
  const unsigned file = f.vol.catalog[row]->first_cluster;
  if (file >= t.files.size() || !t.files[file].damaged) return false;
  for (const TapeFinding& found : t.findings)
    if (tape_finding_row(found) == static_cast<int>(file)) {
      report_finding(f.vol.sink, found);
      break;
    }
  return true;
}

int read_file_entry(OpenedFile& f, unsigned row, std::string& out, bool program) {
  if (file_entry_unreadable(f, row)) return 1;
  const CatalogEntry& e = *f.vol.catalog[row];
  if (f.way.tell_all) return program ? read_program(f.vol, e, out) : read_entry(f.vol, e, out);
  out.assign(e.size_bytes, '\0');
  if (read_chain(f.vol, e.first_cluster, reinterpret_cast<uint8_t*>(&out[0]), e.size_bytes) != 0) return 1;
  if (program) program_content(e, reinterpret_cast<uint8_t*>(&out[0]), out.size());
  return 0;
}

std::vector<const char*> file_disk_layouts(OpenedFile& f) {
  std::vector<const char*> out;
  if (!f.open || f.vol.tape) return out;
  std::unique_ptr<Volume> probe(new Volume());
  for (size_t i = 0; i < f.disks.size(); ++i) {
    probe->sink = MessageSink{quiet, nullptr};
    probe->image.file = f.vol.image.file;
    const bool mounted = choose_disk(probe->image, f.disks, i) == DISK_FOUND && mount_disk(*probe) == 0;
    const uint8_t l = mounted ? probe->image.layout : uint8_t{LAYOUT_COUNT};
    out.push_back(l < LAYOUT_COUNT ? kLayouts[l].name : media_name(f.disks[i].header.media));
    clear_catalog(*probe);
    probe->image.file = nullptr;
  }
  return out;
}
