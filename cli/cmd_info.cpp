// toruvo info: what each file holds, disk by disk (lib/info.h), as text or JSON.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "image/d88.h"
#include "image/digest.h"
#include "lib/disks.h"
#include "lib/info.h"
#include "lib/say.h"
#include "lib/text.h"

int cmd_info(const InfoArgs& a) {
  int status = 0;
  std::string out;
  unsigned objects = 0;
  if (a.json) out += '[';
  // --json: the objects in one array; --jsonl: each on a line of its own.
  const bool as_json = a.json || a.jsonl;
  auto next_object = [&] {
    if (a.json && objects++) out += ',';
  };
  auto end_object = [&] {
    if (a.jsonl) out += '\n';
  };
  for (const std::string& path : a.images) {
    CliSink sink;
    if (describe_file(path, cli_sink(sink), as_json, out, next_object, end_object) != 0) status = 1;
  }
  if (a.json) out += "]\n";
  if (!cli_write(stdout, out) || std::fflush(stdout) != 0) status = 1;
  return status;
}

// --- hash: the digests of many images, and the alternates of one disk grouped ---

namespace {

// One disk as hash keeps it until every image is read: its place, header and digests.
struct Hashed {
  size_t image;
  unsigned disk, disks;
  DiskHeader header;
  DiskDigest g;
};

std::string crc_hex(uint32_t c) {
  const uint8_t b[4] = {static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                        static_cast<uint8_t>(c)};
  return hex_lower(b, 4);
}

// Where a disk is: the image's path, and its number when the file holds several.
std::string disk_place(const std::vector<std::string>& images, const Hashed& h) {
  return images[h.image] + (h.disks > 1 ? " (disk " + std::to_string(h.disk) + ")" : "");
}

// The header fields in which disk b differs from disk a.
std::vector<const char*> header_differs(const DiskHeader& a, const DiskHeader& b) {
  std::vector<const char*> out;
  if (std::strcmp(a.name, b.name) != 0) out.push_back("name");
  if (a.write_protect != b.write_protect) out.push_back("write-protect");
  if (a.media != b.media) out.push_back("media");
  if (a.disk_size != b.disk_size) out.push_back("disk-size");
  return out;
}

// How disk b of a group stands to its first disk a: "same" (every byte), the header fields
// that differ, or "other" when the fields agree and the bytes differ all the same (sector
// headers, the track table, bytes between the records).
std::vector<const char*> how_differs(const Hashed& a, const Hashed& b) {
  if (std::memcmp(a.g.sha1, b.g.sha1, sizeof a.g.sha1) == 0) return {};
  std::vector<const char*> d = header_differs(a.header, b.header);
  if (d.empty()) d.push_back("other");
  return d;
}

void disk_json(std::string& out, const std::vector<std::string>& images, const Hashed& h) {
  out += "{\"image\":";
  json_string(out, images[h.image]);
  out += ",\"disk\":" + std::to_string(h.disk);
  out += ",\"disk_name\":";
  json_string(out, disk_name_utf8(h.header));
  out += h.header.write_protect == kD88Protected ? ",\"write_protected\":true" : ",\"write_protected\":false";
  out += ",\"media\":\"";
  out += media_name(h.header.media);
  out += '"';
  digest_json(out, h.g);
}

}  // namespace

int cmd_hash(const HashArgs& a) {
  std::mutex lock;
  std::vector<Hashed> found;
  int status = 0;
  for_each_disk(
      a.images, 0,
      [&](Volume& vol, CliSink&, DiskJob& j) {
        // The disk's bytes are all hashing needs: a disk of any system, Disk-BASIC or not.
        if (j.disk == 0 || !j.slot) {
          j.status = 1;
          return;
        }
        j.messages.clear();
        const DiskSlot& s = *j.slot;
        const uint64_t file_size = host_size(vol.image.file);
        const uint64_t end = std::min<uint64_t>(file_size, s.base + s.header.disk_size);
        std::vector<uint8_t> bytes(static_cast<size_t>(end > s.base ? end - s.base : 0));
        host_seek_set(vol.image.file, s.base);
        size_t got = 0;
        while (got < bytes.size()) {
          const size_t r = host_read(vol.image.file, bytes.data() + got, bytes.size() - got);
          if (r == 0) break;
          got += r;
        }
        bytes.resize(got);
        Hashed h{j.image, j.disk, j.disks, s.header, {}};
        digest_disk(bytes.data(), bytes.size(), s.header.disk_size, h.g);
        // A damaged disk is told once every image is read, in their order.
        if (h.g.lacking != 0 || !h.g.missing.empty()) j.status = 1;
        std::lock_guard<std::mutex> held(lock);
        found.push_back(std::move(h));
      },
      [&](DiskJob& j) {
        if (!j.messages.empty()) cli_write(stderr, j.messages);
        if (j.status != 0) status = 1;
      });
  std::sort(found.begin(), found.end(),
            [](const Hashed& x, const Hashed& y) { return x.image != y.image ? x.image < y.image : x.disk < y.disk; });
  for (const Hashed& h : found) {
    const std::string place = disk_place(a.images, h);
    if (h.g.lacking != 0) cli_error(MSG_CLI_HASH_LACKING, {place, h.g.lacking});
    for (const DigestGap& m : h.g.missing) cli_error(MSG_CLI_HASH_MISSING, {place, m.track, m.first, m.count, m.what});
  }
  std::string out;
  if (!a.group) {
    if (a.json) out += '[';
    for (size_t k = 0; k < found.size(); ++k) {
      const Hashed& h = found[k];
      if (a.json) {
        if (k) out += ',';
        disk_json(out, a.images, h);
        out += '}';
      } else {
        out += hex_lower(h.g.sha1, 20) + "  " + hex_lower(h.g.data_sha1, 20) + "  " + crc_hex(h.g.crc32) + "  " +
               disk_place(a.images, h) + "\n";
      }
    }
    if (a.json) out += "]\n";
  } else {
    // The disks of one sector-data digest, in the images' order; groups in the order of
    // their first disk. A disk alone is in no group.
    std::map<std::string, std::vector<size_t>> by_data;
    std::vector<std::string> order;
    for (size_t k = 0; k < found.size(); ++k) {
      const std::string key = hex_lower(found[k].g.data_sha1, 20);
      auto& v = by_data[key];
      if (v.empty()) order.push_back(key);
      v.push_back(k);
    }
    size_t groups = 0, alone = 0;
    if (a.json) out += "{\"groups\":[";
    for (const std::string& key : order) {
      const std::vector<size_t>& v = by_data[key];
      if (v.size() < 2) {
        ++alone;
        continue;
      }
      const Hashed& first = found[v[0]];
      if (a.json) {
        if (groups) out += ',';
        out += "{\"data_sha1\":\"" + key + "\",\"disks\":[";
      } else {
        out += (groups ? "\n" : "") + say_text(MSG_CLI_HASH_GROUP, {key, v.size()}) + "\n";
      }
      ++groups;
      for (size_t i = 0; i < v.size(); ++i) {
        const Hashed& h = found[v[i]];
        const std::vector<const char*> d = how_differs(first, h);
        if (a.json) {
          if (i) out += ',';
          disk_json(out, a.images, h);
          out += ",\"differs_from_first\":[";
          for (size_t k = 0; k < d.size(); ++k) out += std::string(k ? "," : "") + "\"" + d[k] + "\"";
          out += "]}";
          continue;
        }
        std::string how;
        if (i == 0)
          how = say_text(MSG_CLI_HASH_FIRST);
        else if (d.empty())
          how = say_text(MSG_CLI_HASH_SAME);
        else {
          std::string list;
          for (size_t k = 0; k < d.size(); ++k) list += std::string(k ? ", " : "") + d[k];
          how = say_text(MSG_CLI_HASH_DIFFERS, {list});
        }
        out += "  " + hex_lower(h.g.sha1, 20) + "  " + disk_place(a.images, h) + "  \"" + disk_name_text(h.header) +
               "\"" + (h.header.write_protect == kD88Protected ? " write-protected" : "") + "  " + how + "\n";
      }
      if (a.json) out += "]}";
    }
    if (a.json)
      out += "],\"disks\":" + std::to_string(found.size()) + ",\"alone\":" + std::to_string(alone) + "}\n";
    else
      out += (groups ? "\n" : "") + say_text(MSG_CLI_HASH_SUMMARY, {found.size(), groups, alone}) + "\n";
  }
  if (!cli_write(stdout, out) || std::fflush(stdout) != 0) status = 1;
  return status;
}
