#include "lib/write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/bytes.h"
#include "host/host.h"
#include "host/host_path.h"
#include "host/text.h"
#include "lib/catalog.h"
#include "lib/disks.h"
#include "lib/edit.h"
#include "lib/index.h"
#include "lib/names.h"
#include "lib/say.h"
#include "lib/tapes.h"
#include "lib/text.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "volume/names.h"
#include "volume/write.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes that are not cleared when made: an image's are read in whole before they are used.
template <typename T>
struct Uncleared : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Uncleared<U>;
  };
  Uncleared() = default;
  template <typename U>
  Uncleared(const Uncleared<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using ImageBytes = std::vector<uint8_t, Uncleared<uint8_t>>;

// What the write being made says besides its refusals (set by each call for its length).
thread_local const WriteTalk* g_talk = nullptr;
struct Talking {
  explicit Talking(const WriteTalk& t) : was(g_talk) { g_talk = &t; }
  ~Talking() { g_talk = was; }
  Talking(const Talking&) = delete;
  Talking& operator=(const Talking&) = delete;
  const WriteTalk* was;
};
void say_done(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  if (g_talk) sink_report(g_talk->done, make_message(id, args));
}
void say_notice(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  if (g_talk) sink_report(g_talk->notice, make_message(id, args));
}
bool talk_quiet() { return g_talk && g_talk->quiet; }

void to_tool(void*, const Message& m) { tool_say(m); }
void to_nowhere(void*, const Message&) {}
MessageSink tool_sink() { return MessageSink{to_tool, nullptr}; }

// The refusals of a batch that is done whole or not at all, kept while it is worked
// through (tool_hold) and told afterwards; let go of however the batch ends.
struct Held {
  MessageLog log;
  Held() { tool_hold(&log); }
  ~Held() { tool_hold(nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  void release() { tool_hold(nullptr); }
};

// Tells what a batch held: the first kListedLines lines, each as it was or, with `wrap`,
// as that message about its text (MSG_CLI_NOTHING_WRITTEN), then how many more there
// were, so that a thousand faults do not flood the terminal.
// `limit`: SIZE_MAX tells them all.
constexpr size_t kListedLines = 10;
void show_held(const MessageLog& log, uint16_t wrap = 0, size_t limit = kListedLines) {
  size_t shown = 0, total = 0;
  for (const MessageRecord& r : log.list) {
    const std::vector<std::string> lines = record_lines(r, say_lang());
    if (!wrap && shown + lines.size() <= limit) {
      tool_say(r);
      shown += lines.size();
      total += lines.size();
      continue;
    }
    for (const std::string& line : lines) {
      ++total;
      if (shown == limit) continue;
      ++shown;
      if (wrap)
        tool_say(wrap, {line});
      else
        tool_say(MSG_CLI_ABOUT, {line});  // a line as it was made
    }
  }
  if (total > limit) tool_say(MSG_CLI_MORE_ERRORS, {total - limit});
}

// The base name of a host path and its extension (upper case, without the dot).
void split_host_name(const std::string& path, std::string& base, std::string& ext);

// One write of an image: its lock, taken before the image is read and kept until the new
// one is in place, and the signals held all that time, so that what happened is shown
// before a signal takes its effect.
struct ImageWrite {
  std::string path;
  HostLock* lock = nullptr;
  bool told = false;  // the interruption has been shown
  ImageWrite() { host_hold_signals(); }
  ~ImageWrite() {
    host_unlock_writer(lock);
    if (host_signal_noted() && !told) tool_say(MSG_CLI_INTERRUPTED, {path});
    host_release_signals();
  }
};

// Takes the write lock of the image and removes what interrupted writes left beside it.
// 0, or 1 with a message. A dry run (-n) is refused what a write is refused, but takes no
// lock and removes nothing: it writes nothing at all.
// "-" is no image to write: mkdisk would write it to standard output (`made`), the
// others read it from standard input first.
int write_lock(ImageWrite& w, const std::string& path, unsigned wait_s, bool dry_run = false, bool made = false) {
  w.path = path;
  if (path == "-") {
    const Message why = make_message(MSG_REASON_NOT_REGULAR);
    tool_say(MSG_CLI_ABOUT, {msg_text(make_message(made ? MSG_WORD_STDOUT : MSG_WORD_STDIN), say_lang())}, &why);
    return 1;
  }
  if (host_kind(HostPath(path)) == HOST_KIND_OTHER) {
    const Message why = make_message(MSG_REASON_NOT_REGULAR);
    tool_say(MSG_CLI_ABOUT, {path}, &why);
    return 1;
  }
  if (refuse_archive_member(path)) return 1;
  if (dry_run) return 0;
  const HostError r = host_lock_writer(HostPath(path), wait_s * 1000u, &w.lock);
  if (r == HOST_OK) {
    host_stale_temps(HostPath(path), true);
    return 0;
  }
  w.told = r == HOST_ERR_INTERRUPTED;
  if (r == HOST_ERR_BUSY)
    tool_say(MSG_CLI_IMAGE_BUSY, {path});
  else if (r == HOST_ERR_INTERRUPTED)
    tool_say(MSG_CLI_INTERRUPTED, {path});
  else
    tool_say(MSG_CLI_WRITE_FAILED, {path, host_last_error()});
  return 1;
}

// write_lock for an image file; an image in memory takes no lock. 0, or 1 with a message.
int begin_write(ImageWrite& w, const std::string& path, unsigned wait_s, bool dry_run, const std::string* memory) {
  if (!memory) return write_lock(w, path, wait_s, dry_run);
  w.path = path;
  return 0;
}

// One disk of an image file, loaded for a change: the file's bytes up to the end of its
// last disk, the disk mounted by the reader from the same file, and the volume opened for
// writing over both. What follows them stays in the file, copied when it is written. An
// image in memory (`memory`) is loaded whole and takes the new bytes when they are made.
struct DiskEdit {
  std::string path;
  unsigned disk_n = 1;
  ImageBytes file;
  std::string* memory = nullptr;
  std::unique_ptr<Volume> vol{new Volume()};
  std::unique_ptr<WriteVolume> v{new WriteVolume()};
  ~DiskEdit() { close_volume(*vol); }
};

// Mounts disk n of the image file at path over `bytes`, the file's first bytes (its disks)
// as they are meant to be: the file gives the list of its disks, the bytes everything
// else. 0, or 1 with the messages shown (the file is then closed).
int mount_in_memory(const std::string& path, unsigned n, ImageBytes& bytes, Volume& vol) {
  std::vector<DiskSlot> disks;
  if (open_image_file(path.c_str(), vol, disks) != 0) return 1;
  image_over_memory(vol.image, bytes.data(), bytes.size());
  if (mount_disk_n(vol, disks, n) != 0) {
    close_volume(vol);
    return 1;
  }
  return 0;
}

// How much of an image file is loaded for a change: the disks its headers describe. A file
// of one disk is read whole where it fits (the reader finds that disk's sectors anywhere in
// it); of several, up to the end of its last whole disk, each disk's reads being bounded.
// 0, or 1 with a message when the disks or what follows them are too large.
int loaded_size(const std::string& path, uint64_t file_size, const std::vector<DiskSlot>& disks, uint64_t& load) {
  uint64_t end = 0;
  for (const DiskSlot& s : disks)
    if (!s.past_end) end = s.base + s.header.disk_size;
  if (disks.size() == 1 && file_size <= kHostInputLimit) end = file_size;
  if (end > kHostInputLimit) {
    tool_say(MSG_CLI_DISKS_TOO_LARGE, {path, kHostInputLimitMiB});
    return 1;
  }
  if (file_size - end > kHostInputLimit) {
    tool_say(MSG_CLI_TAIL_TOO_LARGE, {path, kHostInputLimitMiB});
    return 1;
  }
  load = end;
  return 0;
}

// Loads the image into ed.file for a change of its disk n, the disks it holds in `disks`;
// the reader's image then reads those bytes, nothing mounted yet. 0, or 1 with the
// messages shown.
int edit_load(const std::string& path, unsigned n, DiskEdit& ed, std::vector<DiskSlot>& disks) {
  ed.path = path;
  ed.disk_n = n;
  ed.vol->sink = tool_sink();
  if (ed.memory) {
    try {
      ed.file.assign(ed.memory->begin(), ed.memory->end());
    } catch (const std::bad_alloc&) {
      tool_say(MSG_CLI_NO_MEMORY, {path});
      return 1;
    }
    ed.vol->image.file = host_open_memory(ed.file.data(), ed.file.size());
    if (!ed.vol->image.file) {
      tool_say(MSG_CLI_NO_MEMORY, {path});
      return 1;
    }
    list_disks(ed.vol->image.file, disks);
    image_over_memory(ed.vol->image, ed.file.data(), ed.file.size());
    return 0;
  }
  if (open_image_file(path.c_str(), *ed.vol, disks, nullptr, nullptr, true) != 0) return 1;
  if (ed.vol->tape) {
    tool_say(MSG_CLI_TAPE_ONLY_PUT, {path});
    return 1;
  }
  uint64_t load = 0;
  if (loaded_size(path, host_size(ed.vol->image.file), disks, load) != 0) return 1;
  try {
    ed.file.resize(static_cast<size_t>(load));
  } catch (const std::bad_alloc&) {
    tool_say(MSG_CLI_NO_MEMORY, {path});
    return 1;
  }
  HostFile* f = ed.vol->image.file;
  host_seek_set(f, 0);
  size_t got = 0;
  while (got < ed.file.size()) {
    const size_t r = host_read(f, ed.file.data() + got, ed.file.size() - got);
    if (r == 0) break;
    got += r;
  }
  if (got != ed.file.size()) {
    tool_say(MSG_CLI_WRITE_FAILED, {path, host_last_error()});
    return 1;
  }
  // The disk is mounted over the bytes just read, and written in them.
  image_over_memory(ed.vol->image, ed.file.data(), ed.file.size());
  return 0;
}

// Loads the image and opens disk n of it for writing. 0, or 1 with the messages shown.
int edit_begin(const std::string& path, unsigned n, bool force, DiskEdit& ed) {
  std::vector<DiskSlot> disks;
  if (edit_load(path, n, ed, disks) != 0) return 1;
  if (mount_disk_n(*ed.vol, disks, n) != 0) return 1;
  if (disks[n - 1].header.write_protect == kD88Protected && !force) {
    tool_say(MSG_CLI_WRITE_PROTECTED, {path});
    return 1;
  }
  return wv_open(*ed.v, *ed.vol) == WRITE_OK ? 0 : 1;
}

// The image of a put, rm or rename request locked (or taken in memory) and its disk
// opened for writing. 0, or 1 with the messages shown.
template <typename Request>
int begin_disk_edit(const Request& a, ImageWrite& w, DiskEdit& ed) {
  if (begin_write(w, a.image, a.wait, a.dry_run, a.memory) != 0) return 1;
  ed.memory = a.memory;
  return edit_begin(a.image, a.disk, a.force, ed);
}

// Opens disk 1 of a new image made in memory (ed.file) for writing; `path` is the image
// it is to become. 0, or 1 with the messages shown.
int edit_begin_new(const std::string& path, DiskEdit& ed) {
  ed.path = path;
  ed.disk_n = 1;
  ed.vol->sink = tool_sink();
  ed.vol->image.file = host_open_memory(ed.file.data(), ed.file.size());
  if (!ed.vol->image.file) {
    tool_say(MSG_CLI_NO_MEMORY, {path});
    return 1;
  }
  std::vector<DiskSlot> disks;
  list_disks(ed.vol->image.file, disks);
  image_over_memory(ed.vol->image, ed.file.data(), ed.file.size());
  if (mount_disk_n(*ed.vol, disks, 1) != 0) return 1;
  return wv_open(*ed.v, *ed.vol) == WRITE_OK ? 0 : 1;
}

// The new image, before it replaces the old one: the reader mounts the disk in the same
// layout and dialect, its catalogue holds the files the change leaves, and the writer's
// own checks find nothing. Anything else is a change that would make the disk worse.
bool verify_new_image(void* ctx, const HostChar* new_path) {
  auto& ed = *static_cast<DiskEdit*>(ctx);
  const MessageSink quiet{to_nowhere, nullptr};
  std::unique_ptr<Volume> vol(new Volume());
  vol->sink = quiet;
  bool ok = open_volume_disk(host_path_utf8(new_path).c_str(), ed.disk_n, *vol) == 0 && vol->image.layout == ed.vol->image.layout &&
            vol->image.one_step == ed.vol->image.one_step && vol->os_type == ed.v->os_type &&
            vol->catalog_count == used_entries(*ed.v);
  close_volume(*vol);
  if (ok) {
    // The same volume mounted again, over the bytes meant.
    std::unique_ptr<WriteVolume> again(new WriteVolume());
    ok = mount_in_memory(host_path_utf8(new_path), ed.disk_n, ed.file, *vol) == 0 && wv_open(*again, *vol) == 0;
    close_volume(*vol);
  }
  if (!ok) tool_say(MSG_CLI_VERIFY_FAILED, {ed.path});
  return ok;
}

// Shows how a write of an image ended when it did not end plainly. 0 when written.
int tell_outcome(ImageWrite& w, HostError r, int err) {
  if (host_signal_noted()) {
    tool_say(r == HOST_OK ? MSG_CLI_INTERRUPTED_WRITTEN : MSG_CLI_INTERRUPTED, {w.path});
    w.told = true;
  } else if (r == HOST_ERR_EXISTS) {
    tool_say(MSG_CLI_FILE_EXISTS, {w.path});
  } else if (r == HOST_ERR_OTHER && err != 0) {
    tool_say(MSG_CLI_WRITE_FAILED, {w.path, err});
  } else if (r != HOST_OK && r != HOST_ERR_OTHER) {
    const Message why = host_failure(r, err);
    tool_say(MSG_CLI_ABOUT, {w.path}, &why);
  }
  return r == HOST_OK ? 0 : 1;
}

// A file of several names (hard links) is written anew under the one name given: the
// others keep the old file. Said once the write is done.
void note_other_names(const std::string& path, unsigned names_before) {
  if (names_before > 1) tool_say(MSG_CLI_HARD_LINKS, {path, names_before});
}

// An image in memory takes its new bytes once they are checked as a new image file is
// before it replaces the old one (`mounts`: the disk mounts in the same layout and
// dialect with the files the change leaves, and opens for writing again). 0, or 1.
int memory_commit(DiskEdit& ed, bool mounts) {
  if (mounts) {
    ImageBytes copy(ed.file);
    std::unique_ptr<Volume> vol(new Volume());
    vol->sink = MessageSink{to_nowhere, nullptr};
    std::vector<DiskSlot> disks;
    vol->image.file = host_open_memory(copy.data(), copy.size());
    bool ok = vol->image.file != nullptr;
    if (ok) {
      list_disks(vol->image.file, disks);
      image_over_memory(vol->image, copy.data(), copy.size());
      ok = mount_disk_n(*vol, disks, ed.disk_n) == 0 && vol->image.layout == ed.vol->image.layout &&
           vol->image.one_step == ed.vol->image.one_step && vol->os_type == ed.v->os_type &&
           vol->catalog_count == used_entries(*ed.v);
    }
    if (ok) {
      std::unique_ptr<WriteVolume> again(new WriteVolume());
      ok = wv_open(*again, *vol) == WRITE_OK;
    }
    close_volume(*vol);
    if (!ok) {
      tool_say(MSG_CLI_VERIFY_FAILED, {ed.path});
      return 1;
    }
  }
  ed.memory->assign(ed.file.begin(), ed.file.end());
  return 0;
}

// Writes the FAT copies and the whole file anew. A new image (`fresh`, made in memory)
// replaces a file of its name only with `replace`. 0, or 1 with a message.
int edit_commit(ImageWrite& w, DiskEdit& ed, bool fresh = false, bool replace = true) {
  if (wv_commit(*ed.v) != 0) return 1;
  if (ed.memory) return memory_commit(ed, true);
  // Windows does not replace a file that is still open: the image is closed first.
  close_volume(*ed.vol);
  HostReplace put;
  put.data = ed.file.data();
  put.n = ed.file.size();
  put.keep_tail = !fresh;
  put.tail_from = ed.file.size();
  put.replace = replace;
  put.read_back = true;
  put.verify = verify_new_image;
  put.verify_ctx = &ed;
  int err = 0;
  const unsigned names = host_link_count(HostPath(ed.path));
  const HostError r = host_replace_file(HostPath(ed.path), put, &err);
  if (r == HOST_OK) note_other_names(ed.path, names);
  return tell_outcome(w, r, err);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The base name of a host path and its extension (upper case, without the dot).
void split_host_name(const std::string& path, std::string& base, std::string& ext) {
  base = path_file_name(path);  // after the last separator of the system ('\\' too on Windows)
  const size_t dot = base.rfind('.');
  ext = dot == std::string::npos || dot == 0 ? "" : upper(base.substr(dot + 1));
  if (ext == "BAS" || ext == "TXT" || ext == "ASC" || ext == "BIN") base = base.substr(0, dot);
}

// One file of a put, made ready for the disk.
using Prepared = EditFile;

// The type an extension tells (BAS, TXT, ASC, BIN), or 0.
char type_of_extension(const std::string& ext) {
  return ext == "BAS" ? 'B' : ext == "TXT" || ext == "ASC" ? 'A' : ext == "BIN" ? 'M' : 0;
}

// `folder`: the index of the file's folder, when it has one: the file is read in it, never
// through a symbolic link, as the files it lists are.
int prepare(const PutRequest& a, const std::string& path, uint8_t os_type, Prepared& p,
            const DiskIndex* folder = nullptr) {
  std::string base, ext;
  split_host_name(path, base, ext);
  char type = a.type.empty() ? 0 : static_cast<char>(upper(a.type)[0]);
  if (!a.type.empty() && (a.type.size() != 1 || (type != 'B' && type != 'A' && type != 'M'))) {
    tool_say(MSG_CLI_TYPE_VALUE);
    return 2;
  }
  // The name on the disk tells the type before the host file's name does.
  if (!type && !a.as.empty()) {
    std::string as_base, as_ext;
    split_host_name(a.as, as_base, as_ext);
    type = type_of_extension(as_ext);
  }
  if (!type) type = type_of_extension(ext);
  if (!type) {
    tool_say(MSG_CLI_TYPE_UNKNOWN, {path});
    return 2;
  }
  if (const int r = edit_check_type(type, !a.load.empty() || !a.exec.empty() || a.raw, a.tokenize)) return r;
  if (name_from_arg(a.as.empty() ? base : a.as, p.f.name, a.as.empty() ? path_file_name(path) : a.as) != 0) return 1;
  PutItem it;
  it.type = type;
  if (folder) {
    if (!index_read_unlisted(*folder, path, it.bytes)) return 1;
  } else if (!read_input(path, it.bytes)) {
    return 1;
  }
  if (type == 'A' || (type == 'B' && a.tokenize)) {
    // Text: UTF-8 of the machine's characters unless --charset says otherwise.
    if (!text_for_disk(a.charset, path, it.bytes, a.verbose && g_talk ? g_talk->note : MessageSink{})) return 1;
    it.charset = "raw";
  } else {
    it.charset = a.charset;
  }
  it.source = path;
  it.tokenize = a.tokenize;
  it.load = a.load;
  it.exec = a.exec;
  const uint8_t dialect = a.micro ? OS_MICRO : a.n88 ? OS_N88 : os_type;
  return edit_make(it, os_type, dialect, a.raw, p);
}

// --protect and --read-only on a file made ready: a BASIC program scrambled as SAVE
// "NAME",P stores it and flagged protected; the read-only flag. N88 directories only.
// 0, or 1 with a message.
int apply_flags(const PutRequest& a, const std::string& path, uint8_t os_type, Prepared& p) {
  return edit_flags(a.protect, a.read_only, path, os_type, p);
}

// The folder part of a path, its separator kept ("" for none).
std::string folder_of(const std::string& path) {
  const std::string name = path_file_name(path);
  return path.substr(0, path.size() - name.size());
}

// The files of a put (a.files) made ready and put on the disk being edited, or none of
// them: 0, 1 (messages shown) or 2 (usage). `paths` and `files` are what was put.
int put_into(const PutRequest& a, DiskEdit& ed, std::vector<std::string>& paths, std::vector<Prepared>& files);
// Tells each file put (-v), or with `would` each file a dry run would put.
void tell_put(const std::vector<std::string>& paths, const std::vector<Prepared>& files, bool would = false);
// The end of a dry run (-n, --dry-run): the change was made in memory only, and nothing
// of it written. 0.
int dry_run_done(const std::string& image) {
  say_notice(MSG_CLI_DRY_RUN_DONE, {image});
  return 0;
}

}  // namespace

int write_mkdisk(const MkdiskRequest& a, const WriteTalk& talk) {
  const Talking talking(talk);
  // --from DIR: the layout, dialect and disk name the index of extract gives, unless given.
  DiskIndex idx;
  if (!a.from.empty()) {
    Held held;
    const int r = read_index(a.from, idx);
    held.release();
    show_held(held.log);
    if (r == 1) tool_say(MSG_CLI_NO_INDEX, {a.from, kIndexName});
    if (r != 0) return 1;
  }
  const std::string layout = !a.layout.empty() ? a.layout : idx.has_disk ? idx.layout : "2D";
  const bool micro = a.micro || (a.layout.empty() && idx.has_disk && idx.os_type == OS_MICRO);
  std::string disk_bytes;
  try {
    if (const int r = edit_mkdisk(layout, micro, a.name, disk_bytes)) return r;
  } catch (const std::bad_alloc&) {
    tool_say(MSG_CLI_NO_MEMORY, {a.image});
    return 1;
  }
  const DiskLayout* lay = find_layout(upper(layout).c_str());
  if (a.name.empty() && !a.from.empty()) {
    // The index's disk name, as its bytes are.
    make_blank_disk(*lay, micro, idx.disk_name.c_str(), reinterpret_cast<uint8_t*>(&disk_bytes[0]));
  }
  ImageWrite w;
  if (write_lock(w, a.image, a.wait, a.dry_run, true) != 0) return 1;
  if (!a.force && host_exists(HostPath(a.image))) {
    tool_say(MSG_CLI_FILE_EXISTS, {a.image});
    return 1;
  }
  DiskEdit ed;
  try {
    ed.file.assign(disk_bytes.begin(), disk_bytes.end());
  } catch (const std::bad_alloc&) {
    tool_say(MSG_CLI_NO_MEMORY, {a.image});
    return 1;
  }
  const unsigned names = host_link_count(HostPath(a.image));
  int status = 0;
  if (a.from.empty() && a.dry_run) {
    say_done(MSG_CLI_WOULD_MAKE, {a.image, lay->name, dialect_name(micro ? OS_MICRO : OS_N88), 0u});
    return dry_run_done(a.image);
  }
  if (a.from.empty()) {
    HostReplace blank;
    blank.data = ed.file.data();
    blank.n = ed.file.size();
    blank.read_back = true;
    blank.replace = a.force;
    int err = 0;
    const HostError made = host_replace_file(HostPath(a.image), blank, &err);
    if (made == HOST_OK) note_other_names(a.image, names);
    status = tell_outcome(w, made, err);
  } else {
    // With --from the files are put on the new disk in memory, and the image is written
    // once, whole, when every file is on it: as any other write of an image, through a
    // temporary file beside it that is renamed over the name (a link stays a link).
    PutRequest put;
    put.image = a.image;
    put.verbose = a.verbose;
    for (const IndexFile& f : idx.files) put.files.push_back(path_join(a.from, f.host));
    std::vector<std::string> paths;
    std::vector<Prepared> files;
    status = edit_begin_new(a.image, ed);
    if (status == 0) status = put_into(put, ed, paths, files);
    if (status == 0 && a.dry_run) {
      tell_put(paths, files, true);
      say_done(MSG_CLI_WOULD_MAKE, {a.image, lay->name, dialect_name(micro ? OS_MICRO : OS_N88), files.size()});
      return dry_run_done(a.image);
    }
    if (status == 0) {
      status = edit_commit(w, ed, true, a.force);
      if (status == 0 && a.verbose) {
        tell_put(paths, files);
        say_done(MSG_CLI_MADE_DISK_FROM, {a.image, lay->name, dialect_name(micro ? OS_MICRO : OS_N88), files.size()});
      }
    }
    return status;
  }
  if (status == 0 && a.verbose) say_done(MSG_CLI_MADE_DISK, {a.image, lay->name, dialect_name(micro ? OS_MICRO : OS_N88)});
  return status;
}

namespace {

// A file that an index of extract lists (lib/index.h): its name, type, attribute and
// addresses from the index (the name from --as when given). 0, 1 (message shown).
int prepare_indexed(const PutRequest& a, const std::string& path, const IndexFile& rec, const DiskIndex& idx,
                    uint8_t os_type, Prepared& p) {
  if (idx.has_disk && idx.os_type != os_type) {
    tool_say(MSG_CLI_INDEX_OTHER_DIALECT, {path, dialect_name(idx.os_type)});
    return 1;
  }
  if (a.as.empty())
    std::memcpy(p.f.name, rec.name, 9);
  else if (name_from_arg(a.as, p.f.name, a.as) != 0)
    return 1;
  if (rec.form == FORM_VIEW_ONLY) {
    index_refuse(idx, rec, make_message(MSG_CLI_VIEW_ONLY, {path}));
    return 1;
  }
  // Read in the index's folder, never through a link out of it.
  std::string bytes;
  if (!index_read_file(idx, rec, bytes)) return 1;
  const Bytes in(bytes.begin(), bytes.end());
  if (index_disk_bytes(idx, rec, os_type, in, p.data) != 0) return 1;
  p.f.attr = rec.attr;
  // A protected program that extract wrote decoded (its listing or --raw) is scrambled
  // again; its sectors were written as stored.
  if (os_type == OS_N88 && rec.type == 'B' && (rec.attr & ATTR_PROTECTED) && rec.form != FORM_SECTORS)
    protect_program(p.data.data(), p.data.size());
  p.f.load = os_type == OS_MICRO ? rec.load : 0;
  p.f.exec = os_type == OS_MICRO ? rec.exec : 0;
  p.f.data = p.data.data();
  p.f.size = p.data.size();
  p.type = rec.type;
  return 0;
}

// --- Tapes ---

// What a put's file or target is, by its content: a D88 image, a tape, or neither.
constexpr int SOURCE_FILE = 0, SOURCE_IMAGE = 1, SOURCE_TAPE = 2;
// The file is opened once for both: its header, then its first bytes as a tape's.
int source_kind(const std::string& path) {
  if (path == "-") return SOURCE_FILE;
  HostFile* f = host_open_read(HostPath(path));
  if (!f) return SOURCE_FILE;
  if (check_d88_header(f) == 0) {
    host_close(f);
    return SOURCE_IMAGE;
  }
  uint8_t head[4096];  // enough for a tape's header, or for 00 bytes and a marker run
  size_t got = 0;
  while (got < sizeof head) {
    const size_t r = host_read_at(f, got, head + got, sizeof head - got);
    if (r == 0) break;
    got += r;
  }
  host_close(f);
  return tape_kind_of(head, got) != TAPE_IS_NONE ? SOURCE_TAPE : SOURCE_FILE;
}

// True when path names a new tape: no file there, and named .cmt or .t88.
bool new_tape_name(const std::string& path, bool* t88) {
  std::string base, ext;
  split_host_name(path, base, ext);
  *t88 = ext == "T88";
  return (ext == "CMT" || ext == "T88") && !host_exists(HostPath(path));
}

// A tape file's name as the messages show it.
std::string tape_name_utf8(const uint8_t* tape_name) {
  char name[kTapeNameSize + 1];
  std::string text;
  pc88_to_utf8(name, tape_name_text(tape_name, name), text);
  return text;
}

// A file made ready for a tape.
struct TapeItem {
  TapeOut out;
  Bytes bytes;
  std::string from;  // what it was made from, for the messages and -v
  char type = 0;
};

// A file as a disk holds it (of dialect os_type; start and end: a Micro machine-language
// file's addresses) made ready for a tape: BASIC with its links from 0x8021 (a program
// linked from 0x0001 is relinked), machine language as its load image and address, ASCII
// up to its end mark. 0, or 1 with a message.
int tape_item(const std::string& from, uint8_t type, const uint8_t name[9], const uint8_t* content, size_t n,
              uint8_t os_type, uint16_t start, uint16_t end, TapeItem& it) {
  it.from = from;
  std::memcpy(it.out.name, name, kTapeNameSize);
  if (n > 0xFFFF) {
    tool_say(MSG_CLI_TAPE_TOO_LARGE, {from, n});
    return 1;
  }
  const auto len = static_cast<uint32_t>(n);
  if (type == TYPE_BASIC) {
    it.type = 'B';
    it.out.kind = TAPE_BASIC;
    it.bytes.resize(n + 2);
    uint32_t made = 0;
    if (!relink_program(content, len, kMicroTextBase, kMicroTextBase, it.bytes.data(), &made) &&
        !relink_program(content, len, kN88TextBase, kMicroTextBase, it.bytes.data(), &made)) {
      tool_say(MSG_CLI_TAPE_BAD_LINKS, {from});
      return 1;
    }
    it.bytes.resize(made);
  } else if (type == TYPE_MACHINE) {
    it.type = 'M';
    it.out.kind = TAPE_MACHINE;
    if (os_type == OS_MICRO) {
      it.out.load = start;
      const size_t size = static_cast<size_t>(static_cast<uint16_t>(end - start)) + 1;
      it.bytes.assign(content, content + std::min(n, size));
    } else {
      if (n < kMachineHeaderSize) {
        tool_say(MSG_CLI_NO_ADDR_HEADER, {from});
        return 1;
      }
      it.out.load = u16le(content);
      const size_t size = static_cast<uint16_t>(u16le(content + 2) - it.out.load);
      it.bytes.assign(content + kMachineHeaderSize, content + kMachineHeaderSize + std::min(n - kMachineHeaderSize, size));
    }
  } else {
    it.type = 'A';
    it.out.kind = TAPE_ASCII;
    const void* stop = std::memchr(content, kAsciiEnd, n);
    it.bytes.assign(content, stop ? static_cast<const uint8_t*>(stop) + 1 : content + n);
  }
  if (it.bytes.empty()) {
    tool_say(MSG_CLI_FILE_EMPTY, {from});
    return 1;
  }
  it.out.data = it.bytes.data();
  it.out.size = it.bytes.size();
  return 0;
}

// Every file of a D88 image's disk (--disk is the target's) or of a tape, made ready.
int tape_items_of(const std::string& path, std::vector<TapeItem>& items) {
  auto vol = std::make_unique<Volume>();
  vol->sink = tool_sink();
  if (open_volume_disk(path.c_str(), 1, *vol) != 0) return 1;
  std::string content;
  int status = 0;
  for (unsigned r = 0; r < vol->catalog_count && status == 0; ++r) {
    const CatalogEntry& e = *vol->catalog[r];
    if (read_entry(*vol, e, content) != 0) {
      status = 1;
      break;
    }
    TapeItem it;
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const size_t n = e.type == TYPE_MACHINE ? content.size() : entry_length(e, bytes, vol->os_type);
    status = tape_item(path + ": " + clean_text(e.name), e.type, reinterpret_cast<const uint8_t*>(e.name),
                       bytes, n, vol->os_type, e.start_addr, e.end_addr, it);
    if (status == 0) items.push_back(std::move(it));
  }
  close_volume(*vol);
  return status;
}

// What the read-back of a written tape must show: every file it held and the new ones,
// whole, with the bytes meant.
struct TapeCheck {
  size_t before = 0;
  const std::vector<TapeItem>* items = nullptr;
  std::string path;
};

bool verify_new_tape(void* ctx, const HostChar* new_path) {
  auto& c = *static_cast<TapeCheck*>(ctx);
  Tape t;
  bool ok = load_tape(host_path_utf8(new_path), t) != TAPE_IS_NONE && t.files.size() == c.before + c.items->size();
  for (size_t k = 0; ok && k < c.items->size(); ++k) {
    const TapeFile& f = t.files[c.before + k];
    const TapeItem& it = (*c.items)[k];
    ok = !f.damaged && f.kind == it.out.kind && std::memcmp(f.name, it.out.name, kTapeNameSize) == 0 &&
         f.data == it.bytes && (f.kind != TAPE_MACHINE || f.load == it.out.load);
  }
  if (!ok) tool_say(MSG_CLI_VERIFY_FAILED, {c.path});
  return ok;
}

// put onto a tape: a new one (.cmt or .t88) or one that is there, its files kept as they
// are and the new ones added after them (in a T88, before its END tag).
int put_on_tape(const PutRequest& a, bool is_new, bool t88) {
  if (!a.as.empty() && a.files.size() != 1) {
    tool_say(MSG_CLI_AS_ONE_FILE);
    return 2;
  }
  ImageWrite w;
  if (write_lock(w, a.image, a.wait, a.dry_run) != 0) return 1;
  std::string old;
  Tape t;
  if (!is_new) {
    if (!read_input(a.image, old)) return 1;
    read_tape(reinterpret_cast<const uint8_t*>(old.data()), old.size(), t);
    t88 = t.t88;
  }
  std::vector<TapeItem> items;
  Held held;
  int status = 0;
  for (const std::string& path : a.files) {
    const int kind = source_kind(path);
    if (kind != SOURCE_FILE) {
      status = std::max(status, tape_items_of(path, items));
      continue;
    }
    Prepared p;
    int r = prepare(a, path, OS_N88, p);
    if (r == 0) {
      TapeItem it;
      const uint8_t type = p.type == 'B' ? TYPE_BASIC : p.type == 'M' ? TYPE_MACHINE : TYPE_ASCII;
      r = tape_item(path, type, p.f.name, p.data.data(), p.data.size(), OS_N88, 0, 0, it);
      if (r == 0) items.push_back(std::move(it));
    }
    status = std::max(status, r);
  }
  held.release();
  show_held(held.log, status == 1 && a.files.size() > 1 ? MSG_CLI_NOTHING_WRITTEN : 0, SIZE_MAX);
  if (status != 0) return status;
  if (a.dry_run) {
    for (const TapeItem& it : items)
      say_done(MSG_CLI_WOULD_PUT, {it.from, tape_name_utf8(it.out.name), std::string(1, it.type), it.bytes.size()});
    return dry_run_done(a.image);
  }
  Bytes out;
  uint32_t tick = t.t88_tick;
  if (t88) {
    if (is_new)
      t88_begin(out, "Written by toruvo " TORUVO_VERSION);
    else
      out.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(t.t88_keep));
  } else {
    out.assign(old.begin(), old.end());
  }
  Bytes header, body;
  for (const TapeItem& it : items) {
    tape_file_bytes(it.out, header, body);
    if (t88) {
      t88_add_file(out, &tick, header, body);
    } else {
      out.insert(out.end(), header.begin(), header.end());
      out.insert(out.end(), body.begin(), body.end());
    }
  }
  if (t88) t88_end(out);
  TapeCheck check;
  check.before = t.files.size();
  check.items = &items;
  check.path = a.image;
  HostReplace put;
  put.data = out.data();
  put.n = out.size();
  put.replace = !is_new || a.force;
  put.read_back = true;
  put.verify = verify_new_tape;
  put.verify_ctx = &check;
  int err = 0;
  const HostError r = host_replace_file(HostPath(a.image), put, &err);
  if (tell_outcome(w, r, err) != 0) return 1;
  if (a.verbose)
    for (const TapeItem& it : items)
      say_done(MSG_CLI_PUT_DONE, {it.from, tape_name_utf8(it.out.name), std::string(1, it.type), it.bytes.size()});
  return 0;
}

// A tape's files made ready for a disk of dialect os_type, with their types and addresses.
int prepare_tape_files(const std::string& path, uint8_t os_type, std::vector<Prepared>& out,
                       std::vector<std::string>& from) {
  Tape t;
  load_tape(path, t);
  for (const TapeFinding& f : t.findings)
    tool_say(make_message(f.id, {f.arg[0], f.arg[1], f.argc > 2 ? f.arg[2] : 0, f.argc > 3 ? f.arg[3] : 0}));
  if (!t.findings.empty()) return 1;
  for (size_t r = 0; r < t.files.size(); ++r) {
    const TapeFile& f = t.files[r];
    Prepared p;
    NewFile made{};
    std::memset(made.name, ' ', sizeof made.name);
    for (unsigned k = 0; k < kTapeNameSize && f.name[k] != 0; ++k) made.name[k] = f.name[k];
    made.type = f.kind == TAPE_BASIC ? TYPE_BASIC : f.kind == TAPE_ASCII ? TYPE_ASCII : TYPE_MACHINE;
    made.load = f.load;
    made.body = f.data.data();
    made.size = f.data.size();
    const std::string what = path + " #" + std::to_string(r);
    switch (make_file(os_type, made, p.data, p.f)) {
      case FILE_MADE: break;
      case FILE_NO_ASCII_TYPE: tool_say(MSG_CLI_MICRO_NO_ASCII, {what}); return 1;
      case FILE_PAST_FFFF: tool_say(MSG_CLI_PAST_FFFF, {what, made.size}); return 1;
      case FILE_NO_EXEC: tool_say(MSG_CLI_EXEC_N88); return 1;
      default: tool_say(MSG_CLI_FILE_EMPTY, {what}); return 1;
    }
    p.type = made.type == TYPE_BASIC ? 'B' : made.type == TYPE_ASCII ? 'A' : 'M';
    out.push_back(std::move(p));
    from.push_back(what);
  }
  return 0;
}

int put_into(const PutRequest& a, DiskEdit& ed, std::vector<std::string>& paths, std::vector<Prepared>& files) {
  // Every file is made ready and put, or none: the failures of a batch are gathered and
  // then told, each saying that nothing was written.
  Held held;
  int status = 0;
  // The indexes extract wrote in the files' folders, and each file's record in its own.
  std::vector<std::pair<std::string, DiskIndex>> indexes;
  std::unordered_map<std::string, size_t> index_named;  // indexes[] by folder
  std::vector<bool> index_failed;                      // ... that could not be read (told once)
  std::vector<bool> index_found;                       // ... that are there
  paths.clear();
  std::vector<const IndexFile*> records;
  std::vector<size_t> index_of;
  for (const std::string& path : a.files) {
    if (path_file_name(path) == kIndexName) continue;  // read, not put
    const std::string folder = folder_of(path);
    const auto known = index_named.find(folder);
    size_t k = known == index_named.end() ? indexes.size() : known->second;
    if (k == indexes.size()) {
      DiskIndex idx;
      const int r = read_index(folder.empty() ? std::string(".") : folder, idx);
      if (r == 2) status = 1;
      index_named.emplace(folder, k);
      indexes.emplace_back(folder, std::move(idx));
      index_failed.push_back(r == 2);
      index_found.push_back(r == 0);
    }
    if (index_failed[k]) continue;

    paths.push_back(path);
    records.push_back(a.type.empty() ? index_find(indexes[k].second, path_file_name(path)) : nullptr);
    index_of.push_back(k);
  }
  // Files that one index lists all go onto the disk in its order, so that the catalogue
  // comes back in the order extract found it.
  bool all_listed = !paths.empty();
  for (size_t i = 0; i < paths.size(); ++i) all_listed = all_listed && records[i] && index_of[i] == index_of[0];
  if (all_listed) {
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return records[x] < records[y]; });
    std::vector<std::string> p2;
    std::vector<const IndexFile*> r2;
    for (size_t i : order) {
      p2.push_back(paths[i]);
      r2.push_back(records[i]);
    }
    paths.swap(p2);
    records.swap(r2);  // index_of: one index for all
  }
  // A tape among the files gives all its files, in tape order; `paths` then names what
  // each file came from.
  files.clear();
  std::vector<std::string> from;
  for (size_t i = 0; i < paths.size() && status != 2; ++i) {
    // A file of a folder extract wrote is read in it, never through a link, whether the
    // index lists it or not.
    const DiskIndex* in_folder =
        index_found[index_of[i]] && paths[i] != "-" ? &indexes[index_of[i]].second : nullptr;
    if (!records[i] && in_folder && index_names_link(*in_folder, paths[i])) {
      tool_say(MSG_CLI_INDEX_SYMLINK, {paths[i]});
      status = std::max(status, 1);
      continue;
    }
    if (!records[i] && source_kind(paths[i]) == SOURCE_TAPE) {
      const size_t before = files.size();
      if (prepare_tape_files(paths[i], ed.v->os_type, files, from) != 0) status = 1;
      for (size_t j = before; j < files.size(); ++j)
        if (apply_flags(a, from[j], ed.v->os_type, files[j]) != 0) status = std::max(status, 1);
      continue;
    }
    Prepared p;
    const int r = records[i] ? prepare_indexed(a, paths[i], *records[i], indexes[index_of[i]].second, ed.v->os_type, p)
                             : prepare(a, paths[i], ed.v->os_type, p, in_folder);
    if (r == 0 && apply_flags(a, paths[i], ed.v->os_type, p) != 0) {
      status = std::max(status, 1);
      continue;
    }
    if (r != 0) {
      status = std::max(status, r);
      continue;
    }
    files.push_back(std::move(p));
    from.push_back(paths[i]);
  }
  // Files given by their bytes, each with its own type, name and options.
  for (const PutItem& it : a.items) {
    if (status == 2) break;
    const char type = static_cast<char>(upper(std::string(1, it.type))[0]);
    if (type != 'B' && type != 'A' && type != 'M') {
      tool_say(MSG_CLI_TYPE_VALUE);
      status = 2;
      break;
    }
    if (const int r = edit_check_type(type, !it.load.empty() || !it.exec.empty(), it.tokenize)) {
      status = r;
      break;
    }
    Prepared p;
    std::string base = it.name, ext;
    if (base.empty()) split_host_name(it.source, base, ext);
    if (name_from_arg(base, p.f.name, it.name.empty() ? path_file_name(it.source) : it.name) != 0) {
      status = std::max(status, 1);
      continue;
    }
    PutItem typed = it;
    typed.type = type;
    int r = edit_make(typed, ed.v->os_type, ed.v->os_type, false, p);
    if (r == 0) r = edit_flags(it.protect, it.read_only, it.source, ed.v->os_type, p);
    if (r != 0) {
      status = std::max(status, r);
      continue;
    }
    files.push_back(std::move(p));
    from.push_back(it.source);
  }
  const size_t given = paths.size() + a.items.size();
  paths.swap(from);
  if (a.items.empty() || status != 2) status = edit_put_files(*ed.v, files, paths, a.force, status);
  held.release();
  show_held(held.log, status == 1 && given > 1 ? MSG_CLI_NOTHING_WRITTEN : 0);
  return status;
}

void tell_put(const std::vector<std::string>& paths, const std::vector<Prepared>& files, bool would) {
  for (size_t i = 0; i < files.size(); ++i)
    say_done(would ? MSG_CLI_WOULD_PUT : MSG_CLI_PUT_DONE, {paths[i], dotted_text(reinterpret_cast<const char*>(files[i].f.name)),
                                 std::string(1, files[i].type), files[i].f.size});
}

}  // namespace

int write_put(const PutRequest& a, const WriteTalk& talk) {
  const Talking talking(talk);
  if (!a.as.empty() && a.files.size() != 1) {
    tool_say(MSG_CLI_AS_ONE_FILE);
    return 2;
  }
  // A tape, or a new file named as one, takes the files after its own.
  if (!a.memory) {
    bool t88 = false;
    if (new_tape_name(a.image, &t88)) return put_on_tape(a, true, t88);
    if (source_kind(a.image) == SOURCE_TAPE) return put_on_tape(a, false, false);
  }
  ImageWrite w;
  DiskEdit ed;
  if (begin_disk_edit(a, w, ed) != 0) return 1;
  std::vector<std::string> paths;
  std::vector<Prepared> files;
  if (const int status = put_into(a, ed, paths, files)) return status;
  if (a.dry_run) {
    tell_put(paths, files, true);
    return dry_run_done(a.image);
  }
  if (edit_commit(w, ed) != 0) return 1;
  if (a.verbose) tell_put(paths, files);
  return 0;
}



// Every name must pick a file, or nothing is deleted; a pattern's files are printed once
// the disk is written.
int write_rm(const RmRequest& a, const WriteTalk& talk) {
  const Talking talking(talk);
  ImageWrite w;
  DiskEdit ed;
  if (begin_disk_edit(a, w, ed) != 0) return 1;
  // Every file named is removed, or none: each name not found is told.
  Held held;
  std::vector<int> picked;
  bool pattern = false;
  int status = 0;
  for (const std::string& name : a.names) {
    std::vector<int> found;
    const int r = find_args(*ed.v, name, true, found);
    if (r != 0) {
      status = std::max(status, r);
      continue;
    }
    pattern = pattern || is_name_pattern(name);
    for (int i : found) {
      bool again = false;
      for (int p : picked) again = again || p == i;
      if (!again) picked.push_back(i);
    }
  }
  held.release();
  show_held(held.log, status == 1 && a.names.size() > 1 ? MSG_CLI_NOTHING_REMOVED : 0, SIZE_MAX);
  if (status != 0) return status;
  std::vector<std::string> removed;
  for (int i : picked) {
    removed.push_back(dotted_text(reinterpret_cast<const char*>(wv_entry(*ed.v, static_cast<unsigned>(i)))));
    wv_remove(*ed.v, static_cast<unsigned>(i));
  }
  if (a.dry_run) {
    for (const std::string& name : removed) say_done(MSG_CLI_WOULD_REMOVE, {name});
    return dry_run_done(a.image);
  }
  if (edit_commit(w, ed) != 0) return 1;
  if ((pattern && !talk_quiet()) || a.verbose)
    for (const std::string& name : removed) say_done(MSG_CLI_REMOVED, {name});
  return 0;
}

int write_rename(const RenameRequest& a, const WriteTalk& talk) {
  const Talking talking(talk);
  ImageWrite w;
  DiskEdit ed;
  if (begin_disk_edit(a, w, ed) != 0) return 1;
  std::vector<int> found;
  if (const int r = find_args(*ed.v, a.old_name, false, found)) return r;
  const int i = found[0];
  uint8_t name[9];
  if (name_from_arg(a.new_name, name, a.new_name) != 0) return 1;
  const std::string old_name = dotted_text(reinterpret_cast<const char*>(wv_entry(*ed.v, static_cast<unsigned>(i))));
  if (wv_rename(*ed.v, static_cast<unsigned>(i), name) != 0) {
    tool_say(MSG_CLI_RENAME_TAKEN, {clean_text(name)});
    return 1;
  }
  if (a.dry_run) {
    say_done(MSG_CLI_WOULD_RENAME, {old_name, dotted_text(reinterpret_cast<const char*>(name))});
    return dry_run_done(a.image);
  }
  if (edit_commit(w, ed) != 0) return 1;
  if (a.verbose) say_done(MSG_CLI_RENAMED, {old_name, dotted_text(reinterpret_cast<const char*>(name))});
  return 0;
}

// --- set: a disk's header and a file's flags ---

namespace {

// The new image of a set, before it replaces the old one: it holds the same disks at the
// same places, each header as meant (every disk's first kHeaderSize bytes as written), and
// a disk that mounted as a Disk-BASIC volume before mounts as the same one.
struct SetCheck {
  DiskEdit* ed;
  std::vector<DiskSlot> disks;
  bool mounted;
  // The volume as it mounted before the change.
  uint8_t layout = 0;
  bool one_step = false;
  uint8_t os_type = 0;
  unsigned files = 0;
};

bool verify_set_image(void* ctx, const HostChar* new_path) {
  auto& c = *static_cast<SetCheck*>(ctx);
  HostFile* f = nullptr;
  std::vector<DiskSlot> now;
  bool ok = open_d88(new_path, &f, now) == D88_OPENED && now.size() == c.disks.size();
  if (f) host_close(f);
  for (size_t i = 0; ok && i < now.size(); ++i) {
    const uint64_t at = now[i].base;
    ok = at == c.disks[i].base && now[i].past_end == c.disks[i].past_end && now[i].header.disk_size == c.disks[i].header.disk_size;
    if (ok && at < c.ed->file.size()) {
      const uint8_t* meant = c.ed->file.data() + at;
      ok = std::strncmp(now[i].header.name, reinterpret_cast<const char*>(meant), kDiskNameSize) == 0 &&
           now[i].header.write_protect == meant[kD88ProtectAt] && now[i].header.media == meant[kD88MediaAt];
    }
  }
  if (ok && c.mounted) {
    std::unique_ptr<Volume> vol(new Volume());
    vol->sink = MessageSink{to_nowhere, nullptr};
    ok = open_volume_disk(host_path_utf8(new_path).c_str(), c.ed->disk_n, *vol) == 0 && vol->image.layout == c.layout &&
         vol->image.one_step == c.one_step && vol->os_type == c.os_type && vol->catalog_count == c.files;
    close_volume(*vol);
  }
  if (!ok) tool_say(MSG_CLI_VERIFY_FAILED, {c.ed->path});
  return ok;
}

// "on" or "off" of an option: 1, 0, or -1 with the usage message shown.
int on_off(const char* option, const std::string& value) {
  if (value == "on") return 1;
  if (value == "off") return 0;
  tool_say(MSG_CLI_ON_OFF, {option, value});
  return -1;
}

const char* on_off_word(bool on) { return on ? "on" : "off"; }

}  // namespace

int write_set(const SetRequest& a, const WriteTalk& talk) {
  const Talking talking(talk);
  // Every value is checked before the image is read: a bad one changes nothing.
  HeaderChange change;
  if (!a.write_protect.empty()) {
    const int v = on_off("--write-protect", a.write_protect);
    if (v < 0) return 2;
    change.protect = v ? kD88Protected : 0x00;
  }
  if (a.name_given) {
    change.name = true;
    if (disk_name_bytes(a.name, change.name_bytes) != 0) return 2;
  }
  if (!a.media.empty()) {
    const DiskLayout* lay = find_layout(upper(a.media).c_str());
    if (!lay) {
      tool_say(MSG_CLI_MEDIA_VALUE);
      return 2;
    }
    change.media = lay->media;
  }
  int read_only = -1;
  if (!a.read_only.empty()) {
    read_only = on_off("--read-only", a.read_only);
    if (read_only < 0) return 2;
  }
  if (read_only >= 0 && a.entry.empty()) {
    tool_say(MSG_CLI_SET_NEEDS_ENTRY);
    return 2;
  }
  if (read_only < 0 && !a.entry.empty()) {
    tool_say(MSG_CLI_SET_ENTRY_ALONE, {a.entry});
    return 2;
  }
  if (read_only < 0 && !change.name && change.protect < 0 && change.media < 0) {
    tool_say(MSG_CLI_SET_NOTHING);
    return 2;
  }

  ImageWrite w;
  if (begin_write(w, a.image, a.wait, a.dry_run, a.memory) != 0) return 1;
  DiskEdit ed;
  ed.memory = a.memory;
  SetCheck check{&ed, {}, false};
  if (edit_load(a.image, a.disk, ed, check.disks) != 0) return 1;
  // The disk mounted as a Disk-BASIC volume when it is one; a disk of another system (a
  // game's own format) has its header set all the same. Why it does not mount is told
  // only when a file's flag was to be set.
  MessageLog why;
  ed.vol->sink = why.sink();
  check.mounted = mount_disk_n(*ed.vol, check.disks, a.disk) == 0;
  ed.vol->sink = tool_sink();
  if (check.mounted) {
    check.layout = ed.vol->image.layout;
    check.one_step = ed.vol->image.one_step;
    check.os_type = ed.vol->os_type;
    check.files = ed.vol->catalog_count;
  }
  if (!check.mounted) {
    const bool no_disk = a.disk == 0 || a.disk > check.disks.size() || check.disks[a.disk - 1].past_end;
    if (no_disk || read_only >= 0) {
      for (const MessageRecord& r : why.list) tool_say(r);
      return 1;
    }
  }
  const uint64_t base = check.disks[a.disk - 1].base;
  uint8_t* header = ed.file.data() + base;
  if (header[kD88ProtectAt] == kD88Protected && !a.force) {
    tool_say(MSG_CLI_WRITE_PROTECTED, {a.image});
    return 1;
  }
  const std::vector<uint8_t> before(header, header + kHeaderSize);
  // A file's read-only flag: N88-DISK BASIC keeps flags in its attribute byte.
  bool entry_changed = false;
  std::string entry_name;
  if (read_only >= 0) {
    if (wv_open(*ed.v, *ed.vol) != 0) return 1;
    if (ed.v->os_type != OS_N88) {
      tool_say(MSG_CLI_FLAGS_N88, {"--read-only"});
      return 1;
    }
    std::vector<int> found;
    if (const int r = find_args(*ed.v, a.entry, false, found)) return r;
    uint8_t* entry = wv_entry(*ed.v, static_cast<unsigned>(found[0]));
    entry_name = dotted_text(reinterpret_cast<const char*>(entry));
    const uint8_t attr = read_only ? entry[kDirAttrAt] | ATTR_READ_ONLY : entry[kDirAttrAt] & ~ATTR_READ_ONLY;
    entry_changed = attr != entry[kDirAttrAt];
    entry[kDirAttrAt] = attr;
  }
  apply_header(change, header);
  const bool header_changed = std::memcmp(before.data(), header, kHeaderSize) != 0;
  if (!header_changed && !entry_changed) {
    if (a.verbose) say_done(MSG_CLI_SET_UNCHANGED, {a.image, a.disk});
    return 0;
  }
  // What is set, each field with what it was: said with -v once written, or by a dry run.
  std::vector<std::vector<std::string>> told;
  if (change.protect >= 0)
    told.push_back({"--write-protect", on_off_word(change.protect != 0), on_off_word(before[kD88ProtectAt] == kD88Protected)});
  if (change.name) {
    DiskHeader was{}, now{};
    std::memcpy(was.name, before.data(), kDiskNameSize);
    std::memcpy(now.name, header, kDiskNameSize);
    told.push_back({"--name", disk_name_text(now), disk_name_text(was)});
  }
  if (change.media >= 0)
    told.push_back({"--media", media_name(header[kD88MediaAt]), media_name(before[kD88MediaAt])});
  if (read_only >= 0)
    told.push_back({entry_name + " --read-only", on_off_word(read_only != 0),
                    on_off_word(entry_changed ? read_only == 0 : read_only != 0)});
  if (a.dry_run) {
    for (const auto& t : told) say_done(MSG_CLI_SET_WOULD, {a.image, a.disk, t[0], t[1], t[2]});
    return dry_run_done(a.image);
  }
  int status;
  if (entry_changed) {
    status = edit_commit(w, ed);
  } else if (ed.memory) {
    status = memory_commit(ed, false);
  } else {
    // Only the header: the bytes as loaded with it changed, what follows the last disk
    // copied as it is.
    close_volume(*ed.vol);
    HostReplace put;
    put.data = ed.file.data();
    put.n = ed.file.size();
    put.keep_tail = true;
    put.tail_from = ed.file.size();
    put.read_back = true;
    put.verify = verify_set_image;
    put.verify_ctx = &check;
    int err = 0;
    const unsigned names = host_link_count(HostPath(a.image));
    const HostError r = host_replace_file(HostPath(a.image), put, &err);
    if (r == HOST_OK) note_other_names(a.image, names);
    status = tell_outcome(w, r, err);
  }
  if (status != 0 || !a.verbose) return status;
  for (const auto& t : told) say_done(MSG_CLI_SET_DONE, {a.image, a.disk, t[0], t[1], t[2]});
  return 0;
}
