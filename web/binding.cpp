// The web page's way into the program: the library the command-line tool uses too (lib/),
// run on the files the page holds in memory (web/host_memory.cpp). A catalogue is the JSON
// `ls --json` prints, built from the same records; a listing is what `view --utf8` writes;
// a download or a ZIP is what `extract` writes into a folder. The messages are handed to
// the page as their finished texts, in the page's language, one a line of a JSON array.
//
// Every function that does something first forgets what the one before said; the page
// then reads web_output(1) (the result) and web_messages() (what was said). The file and
// disk a view or a look inside was last taken from stay open and mounted until another is
// asked for, or the file is put again or removed.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/text.h"
#include "lib/catalog.h"
#include "lib/check.h"
#include "lib/disks.h"
#include "lib/edit.h"
#include "lib/extract.h"
#include "lib/inside.h"
#include "lib/names.h"
#include "lib/say.h"
#include "lib/text.h"
#include "lib/view.h"
#include "lib/write.h"
#include "web/host_memory.h"

namespace {

std::string g_out;       // the result of the last call
std::string g_said;      // what it said: a JSON array of texts
std::string g_result;    // the text a function returns, kept until the next call
std::vector<std::string> g_lines;  // what it said, in order

// What is said about one image, and the last of it (a disk's "error" in JSON).
struct ImageSink {
  std::string prefix;  // "IMAGE: " when a call is about several images
  std::string last;
  std::string first;  // the first message's text
  const char* last_code = "";
  static void say(void* ctx, const Message& m) {
    auto* s = static_cast<ImageSink*>(ctx);
    if (s->first.empty()) s->first = msg_text(m, say_lang());
    for (const std::string& line : message_lines(m, say_lang())) {
      g_lines.push_back(s->prefix + line);
      s->last = line;
    }
    s->last_code = msg_code(m.id);
  }
  MessageSink sink() { return MessageSink{say, this}; }
};

ImageSink g_tool;  // the library's own messages

void start() {
  g_out.clear();
  g_lines.clear();
  set_tool_sink(g_tool.sink());
}

const char* error_json(const std::string& why) {
  g_result = "{\"error\":";
  json_string(g_result, why.empty() ? std::string("?") : why);
  g_result += '}';
  return g_result.c_str();
}

int done(int status) {
  g_said = "[";
  for (size_t i = 0; i < g_lines.size(); ++i) {
    if (i) g_said += ',';
    json_string(g_said, g_lines[i]);
  }
  g_said += "]";
  return status;
}

// A list given as lines ("a.d88\nb.d88").
std::vector<std::string> lines(const char* text) {
  std::vector<std::string> out;
  std::string s(text);
  size_t at = 0;
  while (at <= s.size()) {
    size_t nl = s.find('\n', at);
    if (nl == std::string::npos) nl = s.size();
    if (nl > at) out.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// The file shown: open, with the disk of the last view mounted.
struct Shown {
  std::unique_ptr<OpenedFile> file;
  ImageSink sink;
};
Shown g_shown;

void forget_shown(const char* path) {
  if (g_shown.file && (!path || g_shown.file->path == path)) {
    close_file(*g_shown.file);
    g_shown.file.reset();
  }
}

// The file at image, shown from now on: opened when it is not the one shown, its disk n
// mounted when it mounts (f.disk says). nullptr when the file does not open.
OpenedFile* shown_file(const char* image, unsigned n) {
  if (!g_shown.file || g_shown.file->path != image || !g_shown.file->open) {
    forget_shown(nullptr);
    g_shown.file = std::make_unique<OpenedFile>();
    if (open_file(*g_shown.file, image, g_shown.sink.sink()) != 0) {
      forget_shown(nullptr);
      return nullptr;
    }
  }
  OpenedFile& f = *g_shown.file;
  f.vol.sink = g_shown.sink.sink();
  mount_file_disk(f, n);
  return &f;
}

// Every disk of every image: each(file, sink, k, n, disks) for disk n of image k with the
// disk mounted (or not: file.disk 0), or with n 0 once for an image that does not open.
template <typename Each>
void each_disk(const std::vector<std::string>& images, unsigned only, Each each) {
  for (size_t k = 0; k < images.size(); ++k) {
    const std::string& path = images[k];
    auto f = std::make_unique<OpenedFile>();
    ImageSink sink;
    if (images.size() > 1) sink.prefix = path + ": ";
    if (open_file(*f, path, sink.sink()) != 0) {
      each(*f, sink, k, 0u, 0u);
      continue;
    }
    const unsigned disks = static_cast<unsigned>(f->disks.size());
    for (unsigned n = only ? only : 1; n <= (only ? only : disks); ++n) {
      mount_file_disk(*f, n);
      each(*f, sink, k, n, disks);
    }
    close_file(*f);
  }
}

// One JSON object for one disk; an array of them when a second can come.
struct Printer {
  bool array = false;
  unsigned printed = 0;
  void add(const std::string& object, size_t images, unsigned disks, unsigned only) {
    if (printed == 0 && (images > 1 || (disks > 1 && only == 0))) {
      array = true;
      g_out += '[';
    }
    if (printed++ != 0) g_out += ',';
    g_out += object;
  }
  void finish() { g_out += array ? "]\n" : "\n"; }
};

}  // namespace

extern "C" {

// --- Files ---

EMSCRIPTEN_KEEPALIVE void web_put_file(const char* path, const uint8_t* data, size_t n) {
  forget_shown(path);
  memory_put_file(path, data, n);
}

EMSCRIPTEN_KEEPALIVE void web_remove(const char* path) {
  forget_shown(path);
  memory_remove(path);
}

// The files inside a folder, one path a line.
EMSCRIPTEN_KEEPALIVE const char* web_files(const char* dir) {
  g_result.clear();
  for (const std::string& p : memory_files_under(dir)) g_result += p + "\n";
  return g_result.c_str();
}

// The bytes of a file (*n of them), or nullptr.
EMSCRIPTEN_KEEPALIVE const uint8_t* web_file(const char* path, size_t* n) {
  const std::string* f = memory_file(path);
  *n = f ? f->size() : 0;
  return f ? reinterpret_cast<const uint8_t*>(f->data()) : nullptr;
}

// The result of the last call (the fd argument is 1, as the tool's standard output).
EMSCRIPTEN_KEEPALIVE const uint8_t* web_output(int, size_t* n) {
  *n = g_out.size();
  return reinterpret_cast<const uint8_t*>(g_out.data());
}

// What the last call said: a JSON array of the texts, in the page's language.
EMSCRIPTEN_KEEPALIVE const char* web_messages() { return g_said.c_str(); }

// The character the machine shows for byte b, as UTF-8 (the control codes as themselves).
EMSCRIPTEN_KEEPALIVE const char* web_char(int b) {
  const char c = static_cast<char>(b);
  g_result.clear();
  pc88_to_utf8(&c, 1, g_result);
  return g_result.c_str();
}

// The language of the messages: Japanese when ja is set, English otherwise (the page
// follows the browser's language).
EMSCRIPTEN_KEEPALIVE void web_set_lang(int ja) { set_say_lang(ja ? MSG_JA : MSG_EN); }

// --- What the page shows; each returns the status the tool would exit with ---

// The catalogue of every disk of the images, as `ls --json`.
EMSCRIPTEN_KEEPALIVE int web_ls(const char* images) {
  start();
  const std::vector<std::string> list = lines(images);
  Printer out;
  int status = 0;
  each_disk(list, 0, [&](OpenedFile& f, ImageSink& sink, size_t, unsigned n, unsigned disks) {
    std::string object;
    if (f.notes) status = 1;
    if (n == 0) {
      catalog_error_json(f.path, nullptr, sink.last, sink.last_code, object);
      status = 1;
    } else if (f.disk == 0) {
      const DiskFacts facts = disk_facts(n, f.disks[n - 1]);
      catalog_error_json(f.path, disks > 1 ? &facts : nullptr, sink.last, sink.last_code, object);
      status = 1;
    } else if (f.vol.tape) {
      if (tape_said(f.vol, f.path) != 0) status = 1;
      tape_json(f.vol, f.path, object);
    } else {
      DiskRecord d;
      catalog_record(f.vol, f.path, n, f.disks[n - 1], Charset::Pc88, d);
      catalog_json(d, object);
    }
    out.add(object, list.size(), disks, 0);
  });
  out.finish();
  return done(status);
}

// The health report of every disk of the images, as `check --json`.
EMSCRIPTEN_KEEPALIVE int web_check(const char* images) {
  start();
  const std::vector<std::string> list = lines(images);
  Printer out;
  int status = 0;
  each_disk(list, 0, [&](OpenedFile& f, ImageSink& sink, size_t, unsigned n, unsigned disks) {
    DiskReport r;
    r.image = f.path;
    r.disk = n != 0 ? n : 1;
    r.several = disks > 1;
    if (f.notes) status = 1;
    if (f.disk == 0) {
      r.failed = true;
      r.error = sink.last;
      r.error_code = sink.last_code;
    } else {
      check_disk(f.vol, r);
    }
    if (r.failed || !r.findings.empty()) status = 1;
    std::string object;
    check_json(r, object);
    out.add(object, list.size(), disks, 0);
  });
  out.finish();
  return done(status);
}

// The view of the entry ENTRY names on disk N of the image, as `view IMAGE ENTRY --disk N
// [--utf8]` writes it. The file stays open and the disk mounted for the next view.
EMSCRIPTEN_KEEPALIVE int web_view(const char* image, unsigned disk, const char* entry, int utf8) {
  start();
  const unsigned n = disk ? disk : 1;
  OpenedFile* shown = shown_file(image, n);
  if (!shown || shown->disk != n) return done(1);
  OpenedFile& f = *shown;
  EntryHits hits;
  int r = pick_entries(f.vol, entry, false, image, hits);
  if (r != 0) return done(r);
  const CatalogEntry& e = *f.vol.catalog[hits.rows[0]];
  std::string content;
  if (read_program(f.vol, e, content) != 0) return done(1);
  ViewAsked asked;
  View v;
  make_view(f.vol.os_type, f.vol.tape != nullptr, e, std::move(content), entry, asked, v);
  for (uint16_t id : v.notices) g_tool.say(&g_tool, make_message(id, {entry}));
  view_bytes(v, asked, g_out);
  if (utf8) g_out = for_terminal(g_out, Charset::Pc88);
  return done(v.status);
}

// What `extract IMAGES -d DIR [-e ENTRY] [--disk N] [--raw]` writes, into a folder emptied
// first; ENTRY empty: every file.
EMSCRIPTEN_KEEPALIVE int web_extract(const char* images, const char* dir, const char* entry, unsigned disk, int raw) {
  start();
  memory_remove(dir);
  ExtractOptions options;
  if (*entry) options.entries.push_back(entry);
  options.raw = raw != 0;
  const std::vector<std::string> list = lines(images);
  ExtractPlan plan;
  if (plan_extract(plan, list, dir, disk, options) != 0) return done(1);
  int status = 0;
  each_disk(list, disk, [&](OpenedFile& f, ImageSink&, size_t k, unsigned n, unsigned disks) {
    if (f.notes) status = 1;
    if (f.disk == 0) {
      status = 1;
      return;
    }
    if (extract_job(plan, f.vol, k, n, disks, f.disks[n - 1].header, g_out) != 0) status = 1;
  });
  return done(extract_end(plan, status));
}

// --- Inside the disk, as JSON for the page to draw; both on the file shown, which stays
// open, and {"error":"..."} (the first thing said, in the page's language) when the disk
// cannot be read. ---

// Track `track` (an index of the table) of disk N:
//   {"tracks":[indices of the table entries that hold a track],"track":T,
//    "records":[{"c","h","r","n","count","density","deleted","status","size","data":"hex"}],
//    "irregular":[{"r","what"}]}   (what `toruvo info` reports of that track)
EMSCRIPTEN_KEEPALIVE const char* web_sectors(const char* image, unsigned disk, unsigned track) {
  start();
  g_shown.sink.first.clear();
  OpenedFile* f = shown_file(image, disk);
  TrackView v;
  if (!f || track_view(*f, disk, track, v) != 0) return error_json(g_shown.sink.first);
  g_result = "{\"tracks\":[";
  for (size_t k = 0; k < v.tracks.size(); ++k) {
    if (k) g_result += ',';
    g_result += std::to_string(v.tracks[k]);
  }
  g_result += "],\"track\":" + std::to_string(track) + ",\"records\":[";
  static const char hex[] = "0123456789ABCDEF";
  for (size_t k = 0; k < v.records.size(); ++k) {
    const RecordHeader& h = v.records[k].h;
    char head[160];
    std::snprintf(head, sizeof head,
                  "%s{\"c\":%u,\"h\":%u,\"r\":%u,\"n\":%u,\"count\":%u,\"density\":%u,\"deleted\":%u,\"status\":%u,"
                  "\"size\":%u,\"data\":\"",
                  k ? "," : "", h.c, h.h, h.r, h.n, h.count, h.density, h.deleted, h.status, h.size);
    g_result += head;
    const size_t at = v.records[k].data_at;
    const size_t have = at < v.bytes.size() ? std::min<size_t>(h.size, v.bytes.size() - at) : 0;
    for (size_t i = 0; i < have; ++i) {
      g_result += hex[v.bytes[at + i] >> 4];
      g_result += hex[v.bytes[at + i] & 15];
    }
    g_result += "\"}";
  }
  g_result += "],\"irregular\":[";
  for (size_t k = 0; k < v.irregular.size(); ++k) {
    if (k) g_result += ',';
    g_result += "{\"r\":" + std::to_string(v.irregular[k].r) + ",\"what\":";
    json_string(g_result, v.irregular[k].what);
    g_result += '}';
  }
  g_result += "]}";
  return g_result.c_str();
}

// The clusters of disk N (lib/inside.h's ClusterMap):
//   {"layout","cluster_bytes","map":"one letter a cluster","owner":[row or -1],
//    "free","used","reserved"}
EMSCRIPTEN_KEEPALIVE const char* web_clusters(const char* image, unsigned disk) {
  start();
  g_shown.sink.first.clear();
  OpenedFile* f = shown_file(image, disk);
  if (!f || f->disk != disk || f->vol.tape) return error_json(g_shown.sink.first);
  ClusterMap m;
  cluster_map(f->vol, m);
  g_result = "{\"layout\":";
  json_string(g_result, m.layout);
  g_result += ",\"cluster_bytes\":" + std::to_string(m.cluster_bytes) + ",\"map\":\"" + m.kinds + "\",\"owner\":[";
  for (size_t c = 0; c < m.owner.size(); ++c) {
    if (c) g_result += ',';
    g_result += std::to_string(m.owner[c]);
  }
  g_result += "],\"free\":" + std::to_string(m.free) + ",\"used\":" + std::to_string(m.used) +
              ",\"reserved\":" + std::to_string(m.reserved) + "}";
  return g_result.c_str();
}

// --- Writing: each change is the tool's own writing command (lib/write.h) made on the
// page's copy of the file in memory, which takes the new image only when it is whole and
// checked; the file the user opened is never touched, and the page's download carries the
// new image. Each returns the status the tool would exit with; its messages are those the
// tool prints for the same change, naming the file. ---

}  // extern "C"

namespace {

// The image held at path, changed by fn on a copy of its bytes (0: the copy replaces it).
template <typename Fn>
int change(const char* path, Fn fn) {
  start();
  const std::string* held = memory_file(path);
  if (!held) return done(1);
  std::string image = *held;
  const int status = fn(image);
  if (status == 0) {
    forget_shown(path);
    memory_put_file(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
  }
  return done(status);
}

}  // namespace

extern "C" {

// A new blank disk at path: layout 1D, 2D, 2DD or 2HD, N88 or (micro) Micro Disk Basic.
EMSCRIPTEN_KEEPALIVE int web_mkdisk(const char* path, const char* layout, int micro, const char* name) {
  start();
  std::string image;
  const int status = edit_mkdisk(layout, micro != 0, name, image);
  if (status == 0) {
    forget_shown(path);
    memory_put_file(path, reinterpret_cast<const uint8_t*>(image.data()), image.size());
  }
  return done(status);
}

// put: one file's bytes (n at data) as NAME of type B, A or M; a BASIC text tokenized;
// machine language at load (and exec), hexadecimal; replace: --force.
EMSCRIPTEN_KEEPALIVE int web_put(const char* path, unsigned disk, const char* name, const char* type,
                                 const uint8_t* data, size_t n, const char* source, int tokenize,
                                 const char* load, const char* exec, int replace) {
  PutItem item;
  item.name = name;
  item.type = type[0];
  item.bytes.assign(reinterpret_cast<const char*>(data), n);
  item.source = source;
  item.tokenize = tokenize != 0;
  item.load = load;
  item.exec = exec;
  return change(path, [&](std::string& image) {
    PutRequest r;
    r.image = path;
    r.memory = &image;
    r.disk = disk;
    r.items = {item};
    r.force = replace != 0;
    return write_put(r, WriteTalk{});
  });
}

EMSCRIPTEN_KEEPALIVE int web_rm(const char* path, unsigned disk, const char* entry) {
  return change(path, [&](std::string& image) {
    RmRequest r;
    r.image = path;
    r.memory = &image;
    r.disk = disk;
    r.names = {entry};
    return write_rm(r, WriteTalk{});
  });
}

EMSCRIPTEN_KEEPALIVE int web_rename(const char* path, unsigned disk, const char* entry, const char* new_name) {
  return change(path, [&](std::string& image) {
    RenameRequest r;
    r.image = path;
    r.memory = &image;
    r.disk = disk;
    r.old_name = entry;
    r.new_name = new_name;
    return write_rename(r, WriteTalk{});
  });
}

// set: the disk's name (when has_name) and write protection (-1 keeps it, 0 off, 1 on).
EMSCRIPTEN_KEEPALIVE int web_set(const char* path, unsigned disk, int has_name, const char* name, int protect,
                                 int force) {
  return change(path, [&](std::string& image) {
    SetRequest r;
    r.image = path;
    r.memory = &image;
    r.disk = disk;
    r.name_given = has_name != 0;
    if (has_name) r.name = name;
    r.write_protect = protect < 0 ? "" : protect ? "on" : "off";
    r.force = force != 0;
    return write_set(r, WriteTalk{});
  });
}

}  // extern "C"
