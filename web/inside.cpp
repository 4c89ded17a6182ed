// The web page's look inside a disk: one track's sector records with their bytes, and the
// disk's clusters as its FAT marks them, each as JSON for the page to draw.
//
//   web_sectors(path, disk, track)
//     {"tracks":[indices of the table entries that hold a track],"track":T,
//      "records":[{"c","h","r","n","density","deleted","status","size","data":"hex"}],
//      "irregular":[{"r","what"}]}   (what `toruvo info` reports of that track)
//   web_clusters(path, disk)
//     {"layout","cluster_bytes","map":"one letter a cluster","owner":[row or -1],
//      "free","used","reserved"}
//     map, one letter for each cluster of the layout: f free (takes a new file), x free in
//     the FAT but taking none (the IPL's cluster, or one holding a sector where another
//     layout's mount looks for its FAT: volume/space.h), r reserved (0xFE), u used.
//     owner: the catalogue row whose chain reaches the cluster first.
//   Both give {"error":"..."} when the disk cannot be read, in the page's language
//   (web_inside_set_lang).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host_path.h"
#include "image/media.h"
#include "image/tracks.h"
#include "volume/fat.h"
#include "volume/space.h"
#include "volume/volume.h"

namespace {

std::string g_json;
MsgLang g_lang = MSG_EN;

void quoted(std::string& out, const std::string& s) {
  out += '"';
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += c;
    }
  }
  out += '"';
}

// The first message a sink is given, as text in the page's language.
struct FirstText {
  std::string text;
  static void take(void* ctx, const Message& m) {
    auto* self = static_cast<FirstText*>(ctx);
    if (self->text.empty()) self->text = msg_text(m, g_lang);
  }
};

// Disk n (from 1) of the file at path, its header and bytes; mounted in vol when mount.
struct Opened {
  std::unique_ptr<Volume> vol = std::make_unique<Volume>();
  Media media;
  std::vector<uint8_t> bytes;  // the disk, as far as the file holds it
  FirstText why;
  bool mounted = false;
  ~Opened() {
    if (vol->image.file) host_close(vol->image.file);
  }
};

const char* error_json(const std::string& why) {
  g_json = "{\"error\":";
  quoted(g_json, why.empty() ? std::string("?") : why);
  g_json += '}';
  return g_json.c_str();
}

bool open_disk(const char* path, unsigned n, Opened& o, bool mount) {
  std::memset(o.vol.get(), 0, sizeof(Volume));
  o.vol->sink = MessageSink{FirstText::take, &o.why};
  MediaFault fault;
  const int r = media_open(HostPath(path), nullptr, o.media, &o.vol->image.file, &fault);
  if (r != MEDIA_OPENED || !o.vol->image.file || n == 0 || n > o.media.disks.size()) {
    if (r == MEDIA_BAD) o.why.text = msg_text(media_message(fault), g_lang);
    return false;
  }
  const DiskSlot& s = o.media.disks[n - 1];
  const uint64_t size = host_size(o.vol->image.file);
  const uint64_t end = std::min<uint64_t>(size, s.base + s.header.disk_size);
  o.bytes.resize(static_cast<size_t>(end > s.base ? end - s.base : 0));
  host_seek_set(o.vol->image.file, s.base);
  if (!o.bytes.empty() && host_read(o.vol->image.file, o.bytes.data(), o.bytes.size()) != o.bytes.size()) o.bytes.clear();
  if (choose_disk(o.vol->image, o.media.disks, n - 1) != DISK_FOUND) return !mount;
  o.mounted = mount_disk(*o.vol) == 0;
  if (o.mounted && mount) o.mounted = load_catalog(*o.vol) == 0;
  return o.mounted || !mount;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void web_inside_set_lang(int ja) { g_lang = ja ? MSG_JA : MSG_EN; }

EMSCRIPTEN_KEEPALIVE const char* web_sectors(const char* path, unsigned disk, unsigned track) {
  Opened o;
  if (!open_disk(path, disk, o, false) || o.bytes.empty()) return error_json(o.why.text);
  const unsigned spt = o.mounted ? vol_layout(*o.vol).sectors_per_track
                                 : o.media.disks[disk - 1].header.media == 0x20 ? 26 : 16;
  const uint8_t* d = o.bytes.data();
  const size_t size = o.bytes.size();
  g_json = "{\"tracks\":[";
  const unsigned entries = track_table_entries(d, size);
  bool first = true;
  for (unsigned t = 0; t < entries; ++t)
    if (track_offset(d, size, t) != 0) {
      if (!first) g_json += ',';
      first = false;
      g_json += std::to_string(t);
    }
  g_json += "],\"track\":" + std::to_string(track) + ",\"records\":[";
  std::vector<TrackIrregular> irregular;
  const std::vector<TrackRecord> records =
      track < entries ? walk_track(d, size, track, spt, &irregular) : std::vector<TrackRecord>{};
  static const char hex[] = "0123456789ABCDEF";
  for (size_t k = 0; k < records.size(); ++k) {
    const RecordHeader& h = records[k].h;
    char head[160];
    std::snprintf(head, sizeof head,
                  "%s{\"c\":%u,\"h\":%u,\"r\":%u,\"n\":%u,\"count\":%u,\"density\":%u,\"deleted\":%u,\"status\":%u,"
                  "\"size\":%u,\"data\":\"",
                  k ? "," : "", h.c, h.h, h.r, h.n, h.count, h.density, h.deleted, h.status, h.size);
    g_json += head;
    const size_t at = records[k].data_at;
    const size_t have = at < size ? std::min<size_t>(h.size, size - at) : 0;
    for (size_t i = 0; i < have; ++i) {
      g_json += hex[d[at + i] >> 4];
      g_json += hex[d[at + i] & 15];
    }
    g_json += "\"}";
  }
  g_json += "],\"irregular\":[";
  for (size_t k = 0; k < irregular.size(); ++k) {
    if (k) g_json += ',';
    g_json += "{\"r\":" + std::to_string(irregular[k].r) + ",\"what\":";
    quoted(g_json, irregular[k].what);
    g_json += '}';
  }
  g_json += "]}";
  return g_json.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* web_clusters(const char* path, unsigned disk) {
  Opened o;
  if (!open_disk(path, disk, o, true)) return error_json(o.why.text);
  Volume& vol = *o.vol;
  const DiskLayout& l = vol_layout(vol);
  LayoutGuards guards;
  find_layout_guards(vol.image, guards);
  bool closed[256];
  closed_clusters(vol.image, guards, closed);
  // Each file's chain, walked as the reader walks it; a cluster keeps the first file that
  // reaches it.
  uint16_t owner[256] = {};
  for (unsigned r = 0; r < vol.catalog_count; ++r)
    fat_walk(vol.fat, l, vol.catalog[r]->first_cluster, CHAIN_LENIENT, owner, static_cast<uint16_t>(r + 1));
  std::string map, owners;
  unsigned used = 0, reserved = 0, open = 0;
  for (unsigned c = 0; c < l.clusters; ++c) {
    const uint8_t v = vol.fat[c];
    char k;
    if (v == FAT_FREE) {
      k = cluster_takes_file(vol.fat, closed, c) ? 'f' : 'x';
      open += k == 'f';
    } else if (v == FAT_RESERVED) {
      k = 'r';
      ++reserved;
    } else {
      k = 'u';
      ++used;
    }
    map += k;
    if (c) owners += ',';
    owners += owner[c] ? std::to_string(owner[c] - 1) : "-1";
  }
  g_json = "{\"layout\":";
  quoted(g_json, l.name);
  g_json += ",\"cluster_bytes\":" + std::to_string(cluster_size(l)) + ",\"map\":\"" + map + "\",\"owner\":[" + owners +
            "],\"free\":" + std::to_string(open) + ",\"used\":" + std::to_string(used) +
            ",\"reserved\":" + std::to_string(reserved) + "}";
  return g_json.c_str();
}

}  // extern "C"
