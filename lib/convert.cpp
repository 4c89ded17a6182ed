// convert, split and join: the disks of an image file read as they stand, laid out anew as
// a raw image when asked, and written whole.
#include "lib/convert.h"

#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_path.h"
#include "host/limits.h"
#include "image/raw.h"
#include "lib/disks.h"
#include "lib/say.h"
#include "lib/text.h"
#include "volume/write.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The extension of a path's last part, in lower case, without its dot ("" when none).
std::string extension_of(const std::string& path) {
  const std::string name = path_file_name(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : lower(name.substr(dot + 1));
}

bool is_d88_extension(const std::string& ext) { return ext == "d88" || ext == "d77" || ext == "d68"; }

// What a file's extension says it is: "d88", "raw" or "" (unknown); *layout the layout a raw
// extension names (LAYOUT_COUNT when it names none).
std::string kind_of_extension(const std::string& ext, uint8_t* layout) {
  *layout = LAYOUT_COUNT;
  if (is_d88_extension(ext)) return "d88";
  for (uint8_t id = 0; id < LAYOUT_COUNT; ++id)
    if (ext == lower(kLayouts[id].name)) {
      *layout = id;
      return "raw";
    }
  if (ext == "dsk" || ext == "img" || ext == "raw") return "raw";
  return std::string();
}

// The layout a header's media byte names: the first of kLayouts with that byte (2D for 0x00,
// which 1D shares), 2D for a byte no layout has.
uint8_t layout_of_media(uint8_t media) {
  for (uint8_t id = 0; id < LAYOUT_COUNT; ++id)
    if (kLayouts[id].media == media) return id;
  return LAYOUT_2D;
}

// An output that may be written: not a folder, not the input, not there unless forced.
bool output_ok(const std::string& out, const std::string& input, bool force) {
  if (refuse_archive_member(out)) return false;
  const HostKind kind = host_kind(HostPath(out));
  if (kind == HOST_KIND_FOLDER) {
    tool_say(MSG_CLI_IS_FOLDER, {out});
    return false;
  }
  if (kind == HOST_KIND_OTHER) {
    const Message why = make_message(MSG_REASON_NOT_REGULAR);
    tool_say(MSG_CLI_ABOUT, {out}, &why);
    return false;
  }
  if (!input.empty() && kind == HOST_KIND_FILE && output_is_input(out, input)) return false;
  if (!force && kind != HOST_KIND_NONE) {
    tool_say(MSG_CLI_FILE_EXISTS, {out});
    return false;
  }
  return true;
}

// Writes a new image whole: beside its place, flushed, read back and renamed over it. true,
// or false with the message told (nothing left behind).
bool write_image(const std::string& path, const std::string& bytes, bool force, bool verbose,
                 const ConvertTalk& talk) {
  HostReplace w;
  w.data = bytes.data();
  w.n = bytes.size();
  w.replace = force;
  w.read_back = true;
  int err = 0;
  const HostError r = host_replace_file(HostPath(path), w, &err);
  if (r == HOST_OK) {
    if (verbose) sink_report(talk.done, make_message(MSG_CLI_WROTE_BYTES, {bytes.size(), path}));
    return true;
  }
  if (r == HOST_ERR_EXISTS) {
    tool_say(MSG_CLI_FILE_EXISTS, {path});
  } else {
    const Message why = host_failure(r, err);
    tool_say(MSG_CLI_ABOUT, {path}, &why);
  }
  return false;
}

// The bytes of disk slot s of the open file, as they stand in it.
bool disk_bytes(HostFile* f, const DiskSlot& s, std::string& out) {
  out.assign(s.header.disk_size, '\0');
  return host_read_at(f, s.base, &out[0], out.size()) == out.size();
}

void to_nowhere(void*, const Message&) {}

// An input's volume, its messages told through the talk's `about` with the input's name.
struct Opened {
  const ConvertTalk& talk;
  std::string image;
  std::unique_ptr<Volume> vol{new Volume()};
  std::vector<DiskSlot> disks;
  static void tell(void* ctx, const Message& m) {
    const Opened& o = *static_cast<const Opened*>(ctx);
    if (o.talk.about)
      o.talk.about(o.image, m);
    else
      tool_say(m);
  }
  Opened(const ConvertTalk& t, const std::string& path) : talk(t), image(path) {
    vol->sink = MessageSink{tell, this};
  }
  ~Opened() { close_volume(*vol); }
  int open() { return open_image_file(image.c_str(), *vol, disks); }
};

// A raw image's losses of disk n, as messages.
void tell_losses(const MessageSink& to, unsigned n, const DiskHeader& h, const std::vector<RawLoss>& losses) {
  static const uint16_t kIds[LOSS_KIND_COUNT] = {MSG_CLI_LOSS_NAME,      MSG_CLI_LOSS_PROTECT,   MSG_CLI_LOSS_MISSING,
                                                 MSG_CLI_LOSS_SIZE,      MSG_CLI_LOSS_SIZE_CODE, MSG_CLI_LOSS_DUPLICATE,
                                                 MSG_CLI_LOSS_DELETED,   MSG_CLI_LOSS_STATUS,    MSG_CLI_LOSS_OUTSIDE};
  for (const RawLoss& l : losses) {
    if (l.kind == LOSS_NAME)
      sink_report(to, make_message(MSG_CLI_LOSS_NAME, {n, disk_name_utf8(h)}));
    else
      sink_report(to, make_message(kIds[l.kind], {n, l.count, l.c, l.h, l.r, l.value}));
  }
}

void to_tool(void*, const Message& m) { tool_say(m); }

// The raw image of disk n (from 1) of o, or 1/2 with the messages told.
int raw_image(const ConvertRequest& a, const ConvertTalk& talk, Opened& o, unsigned n, uint8_t ext_layout,
              std::string& out) {
  const unsigned count = static_cast<unsigned>(o.disks.size());
  const DiskSlot& s = o.disks[n - 1];
  if (s.past_end) {
    report(*o.vol, MSG_DISK_PAST_END, {n, s.header.disk_size});
    return 1;
  }
  // The layout: the one the disk mounts in; a disk that mounts in none, the one asked for,
  // OUT's extension or the header's media byte names.
  uint8_t layout = LAYOUT_COUNT;
  if (!a.layout.empty()) {
    std::string name = a.layout;
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const DiskLayout* l = find_layout(name.c_str());
    if (!l) {
      tool_say(MSG_CLI_LAYOUT_VALUE);
      return 2;
    }
    layout = static_cast<uint8_t>(l - kLayouts);
  }
  choose_disk(o.vol->image, o.disks, n - 1);
  // Whether it mounts is all that is asked here: why it does not is not told.
  const MessageSink loud = o.vol->sink;
  o.vol->sink = MessageSink{to_nowhere, nullptr};
  const bool mounted = mount_disk(*o.vol) == 0;
  o.vol->sink = loud;
  if (layout == LAYOUT_COUNT && mounted) layout = o.vol->image.layout;
  if (layout == LAYOUT_COUNT) layout = ext_layout;
  if (layout == LAYOUT_COUNT) layout = layout_of_media(s.header.media);
  if (ext_layout != LAYOUT_COUNT && ext_layout != layout) {
    tool_say(MSG_CLI_RAW_LAYOUT_MISMATCH, {a.out, kLayouts[ext_layout].name, kLayouts[layout].name});
    return 1;
  }
  if (!mounted) load_track_table(o.vol->image);
  std::vector<RawLoss> losses;
  d88_to_raw(o.vol->image, s.header, layout, out, losses);
  const bool other_disks = count > 1 && a.disk == 0;
  // The header's name and write protection, a sector header's size code or status byte
  // are told; sectors' data left out or made up, and disks left out, stop the write.
  bool data_lost = other_disks;
  for (const RawLoss& l : losses)
    data_lost = data_lost || l.kind == LOSS_MISSING || l.kind == LOSS_SIZE || l.kind == LOSS_DUPLICATE ||
                l.kind == LOSS_DELETED || l.kind == LOSS_OUTSIDE;
  const bool refused = data_lost && !a.force;
  if (!a.quiet || refused) {
    const MessageSink to = refused ? MessageSink{to_tool, nullptr} : talk.notice;
    if (other_disks) sink_report(to, make_message(MSG_CLI_LOSS_DISKS, {count}));
    tell_losses(to, n, s.header, losses);
  }
  if (refused) {
    tool_say(MSG_CLI_CONVERT_REFUSED, {a.out});
    return 1;
  }
  return 0;
}

}  // namespace

int convert_disks(const ConvertRequest& a, const ConvertTalk& talk, std::string* bytes) {
  std::string to = lower(a.to);
  uint8_t ext_layout = LAYOUT_COUNT;
  const std::string by_ext = kind_of_extension(extension_of(a.out), &ext_layout);
  if (!to.empty() && to != "d88" && to != "raw") {
    tool_say(MSG_CLI_TO_VALUE);
    return 2;
  }
  if (to.empty()) to = by_ext;
  if (to.empty()) {
    tool_say(MSG_CLI_CONVERT_KIND_UNKNOWN, {a.out});
    return 2;
  }
  if (to != "raw") ext_layout = LAYOUT_COUNT;
  if (a.out != "-" && !output_ok(a.out, a.in, a.force)) return 1;

  Opened o(talk, a.in);
  if (o.open() != 0) return 1;
  const unsigned count = static_cast<unsigned>(o.disks.size());
  if (a.disk > count) {
    report(*o.vol, MSG_NO_SUCH_DISK, {a.disk, count});
    return 1;
  }
  std::string out;
  if (to == "d88") {
    // Each disk as it stands (a raw image's disk as it was laid out), the one asked for or all.
    for (unsigned n = 1; n <= count; ++n) {
      if (a.disk != 0 && n != a.disk) continue;
      const DiskSlot& s = o.disks[n - 1];
      std::string disk;
      if (s.past_end) {
        report(*o.vol, MSG_DISK_PAST_END, {n, s.header.disk_size});
        return 1;
      }
      if (!disk_bytes(o.vol->image.file, s, disk)) {
        tool_say(MSG_CLI_READ_ERROR, {a.in});
        return 1;
      }
      out += disk;
    }
  } else if (const int r = raw_image(a, talk, o, a.disk != 0 ? a.disk : 1, ext_layout, out)) {
    return r;
  }
  if (a.out == "-") {
    if (bytes) bytes->swap(out);
    return 0;
  }
  return write_image(a.out, out, a.force, a.verbose, talk) ? 0 : 1;
}

int split_disks(const SplitRequest& a, const ConvertTalk& talk) {
  Opened o(talk, a.file);
  if (o.open() != 0) return 1;
  if (refuse_archive_member(a.dir)) return 1;
  const HostKind dir = host_kind(HostPath(a.dir));
  if (dir == HOST_KIND_NONE) {
    if (!host_make_dir(HostPath(a.dir))) {
      tool_say(MSG_CLI_FILE_ERROR, {a.dir, host_last_error()});
      return 1;
    }
  } else if (dir != HOST_KIND_FOLDER) {
    tool_say(MSG_CLI_NOT_A_FOLDER, {a.dir});
    return 1;
  }
  // NAME-1.d88, NAME-2.d88, ... after the input's name (a member's name within an archive),
  // its extension kept when it is a D88 one.
  std::string stem = path_file_name(a.file == "-" ? std::string("disk") : a.file);
  const size_t slash = stem.find_last_of('/');
  if (slash != std::string::npos) stem = stem.substr(slash + 1);
  std::string ext = extension_of(stem);
  if (!ext.empty()) stem.resize(stem.size() - ext.size() - 1);
  if (!is_d88_extension(ext)) ext = "d88";
  if (stem.empty()) stem = "disk";
  const unsigned count = static_cast<unsigned>(o.disks.size());
  std::vector<std::string> paths;
  for (unsigned n = 1; n <= count; ++n) {
    const DiskSlot& s = o.disks[n - 1];
    if (s.past_end) {
      report(*o.vol, MSG_DISK_PAST_END, {n, s.header.disk_size});
      return 1;
    }
    paths.push_back(path_join(a.dir, stem + "-" + std::to_string(n) + "." + ext));
    if (!output_ok(paths.back(), a.file, a.force)) return 1;
  }
  for (unsigned n = 1; n <= count; ++n) {
    std::string disk;
    if (!disk_bytes(o.vol->image.file, o.disks[n - 1], disk)) {
      tool_say(MSG_CLI_READ_ERROR, {a.file});
      return 1;
    }
    if (!write_image(paths[n - 1], disk, a.force, a.verbose, talk)) return 1;
    if (talk.wrote) talk.wrote(paths[n - 1]);
  }
  return 0;
}

int join_disks(const JoinRequest& a, const ConvertTalk& talk) {
  if (!output_ok(a.out, std::string(), a.force)) return 1;
  for (const std::string& in : a.inputs)
    if (host_kind(HostPath(in)) == HOST_KIND_FILE && host_kind(HostPath(a.out)) == HOST_KIND_FILE &&
        output_is_input(a.out, in))
      return 1;
  std::string out;
  for (const std::string& in : a.inputs) {
    Opened o(talk, in);
    if (o.open() != 0) return 1;
    const unsigned count = static_cast<unsigned>(o.disks.size());
    // The disks asked for, in the order given; else every disk.
    std::vector<unsigned> wanted = a.disks;
    if (wanted.empty())
      for (unsigned n = 1; n <= count; ++n) wanted.push_back(n);
    for (unsigned d : wanted)
      if (d > count) {
        report(*o.vol, MSG_NO_SUCH_DISK, {d, count});
        return 1;
      }
    for (unsigned n : wanted) {
      const DiskSlot& s = o.disks[n - 1];
      if (s.past_end) {
        report(*o.vol, MSG_DISK_PAST_END, {n, s.header.disk_size});
        return 1;
      }
      std::string disk;
      if (!disk_bytes(o.vol->image.file, s, disk)) {
        tool_say(MSG_CLI_READ_ERROR, {in});
        return 1;
      }
      if (out.size() + disk.size() > kHostInputLimit) {
        tool_say(MSG_CLI_DISKS_TOO_LARGE, {a.out, kHostInputLimitMiB});
        return 1;
      }
      out += disk;
    }
  }
  return write_image(a.out, out, a.force, a.verbose, talk) ? 0 : 1;
}
