// toruvo check: a health report of each disk, for sorting a collection.
//
// Findings, each naming its file (when one is concerned) and cluster:
//   fat_copy       a FAT copy sector disagrees with the FAT on a cluster's entry
//   first_cluster  a directory entry's first cluster lies past the disk's last cluster
//   past_end       a chain names a next cluster past the disk's last
//   end_code       a chain ends with a value other than 0xC1 .. 0xC0 + sectors per cluster
//   loop           a chain comes back to one of its own clusters
//   shared         a chain runs into a cluster of another file's chain
//   unreachable    a cluster marked used in the FAT that no file's chain reaches
//   duplicate      two entries of the directory hold the same 9 name bytes (no cluster:
//                  the finding names both rows; a name then picks neither of them)
// Cluster numbers are the layout's own, in decimal.
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/commands.h"
#include "lib/disks.h"
#include "host/host_path.h"
#include "cli/session.h"
#include "lib/tapes.h"

namespace {

struct Finding {
  explicit Finding(const char* k) : kind(k) {}
  const char* kind;
  int file = -1;   // catalogue row, or -1
  bool has_cluster = true;
  unsigned cluster = 0;
  int other = -1;  // shared: the row of the file that holds the cluster
  std::string text;
};

// A text of check's, in the language of the tool.
std::string say(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  return msg_text(make_message(id, args), cli_lang());
}

// The findings of the volume's FAT health check (volume/fat.h), in its order, as text.
void check_fat(Volume& vol, std::vector<Finding>& out) {
  const DiskLayout& l = vol_layout(vol);
  auto buf = std::make_unique<uint8_t[]>(kMaxClusterSize);
  // The mount has searched this cluster's track already; read again, nothing is walked.
  const bool copies = read_cl(vol, system_cluster(l, l.fat_sector), buf.get()) == 0;
  std::vector<uint8_t> first(vol.catalog_count);
  for (unsigned row = 0; row < vol.catalog_count; ++row) first[row] = vol.catalog[row]->first_cluster;
  FatView view{vol.fat, {nullptr, nullptr}, first.data(), vol.catalog_count};
  for (unsigned k = 0; copies && k < 2; ++k) view.copies[k] = buf.get() + system_offset(l, l.fat_copies[k]);
  std::vector<FatFinding> found(2 + vol.catalog_count + 256);
  found.resize(fat_check(view, l, false, found.data(), static_cast<unsigned>(found.size())));
  const unsigned last = l.clusters - 1;
  for (const FatFinding& f : found) {
    static const char* const kKinds[] = {"fat_copy", "first_cluster", "past_end", "end_code",
                                         "loop",     "shared",        "unreachable"};
    Finding g(kKinds[f.kind]);
    g.file = f.file;
    g.cluster = f.cluster;
    g.other = f.other;
    switch (f.kind) {
      case FIND_FAT_COPY: g.text = say(MSG_CHECK_FAT_COPY, {f.value, f.count}); break;
      case FIND_FIRST_CLUSTER: g.text = say(MSG_CHECK_FIRST_CLUSTER, {last}); break;
      case FIND_PAST_END: g.text = say(MSG_CHECK_PAST_END, {f.value, last}); break;
      case FIND_END_CODE: g.text = say(MSG_CHECK_END_CODE, {f.value, FAT_END + l.sectors_per_cluster}); break;
      case FIND_LOOP: g.text = say(MSG_CHECK_LOOP); break;
      case FIND_SHARED: g.text = say(MSG_CHECK_SHARED, {utf8_name(vol.catalog[f.other]->clean_name)}); break;
      default: g.text = say(MSG_CHECK_UNREACHABLE, {f.value}); break;
    }
    out.push_back(g);
  }
}

// Two entries of one name: each later one with the first that holds its name.
void check_names(const Volume& vol, std::vector<Finding>& out) {
  std::unordered_map<std::string, unsigned> first;
  for (unsigned row = 0; row < vol.catalog_count; ++row) {
    const auto seen = first.emplace(std::string(vol.catalog[row]->name, 9), row);
    if (seen.second) continue;
    Finding g("duplicate");
    g.file = static_cast<int>(row);
    g.other = static_cast<int>(seen.first->second);
    g.has_cluster = false;
    g.text = say(MSG_CHECK_DUPLICATE, {seen.first->second, row});
    out.push_back(g);
  }
}

struct DiskReport {
  std::string image;
  unsigned disk = 0;         // from 1
  bool several = false;      // the file holds several disks
  bool failed = false;
  std::string error;         // UTF-8, when failed
  const char* error_code = "";
  const char* layout = "";
  std::vector<std::string> names;  // file names of the catalogue rows (UTF-8)
  std::vector<Finding> findings;
};

// What writes that were killed left beside the images: each folder is listed once, and a
// temporary file counts only when the process that made it is gone.
void report_stale_temps(const std::vector<std::string>& images) {
  struct Left {
    HostString name, temp;
  };
  std::map<HostString, std::vector<Left>> folders;
  for (const std::string& image : images) {
    if (image == "-") continue;
    HostString folder, name;
    host_split_target(HostPath(image), folder, name);
    auto at = folders.find(folder);
    if (at == folders.end()) {
      at = folders.emplace(folder, std::vector<Left>()).first;
      host_folder_stale_temps(folder.c_str(), [](void* ctx, const HostChar* n, const HostChar* t) {
        static_cast<std::vector<Left>*>(ctx)->push_back(Left{n, t});
      }, &at->second);
    }
    for (const Left& l : at->second)
      if (host_same_name(l.name.c_str(), name.c_str()))
        cli_error(MSG_CLI_STALE_TEMP, {image, host_path_utf8((folder + l.temp).c_str())});
  }
}

void print_text(std::string& out, const DiskReport& r, bool quiet) {
  std::string where = r.image + (r.several ? " " + say(MSG_CHECK_DISK, {r.disk}) : "");
  if (r.failed) return;  // the messages are on stderr
  if (r.findings.empty()) {
    if (!quiet) out += where + ": " + say(MSG_CHECK_CLEAN) + "\n";
    return;
  }
  for (const Finding& f : r.findings) {
    out += where + ": ";
    if (f.file >= 0) out += r.names[f.file] + ": ";
    if (f.has_cluster) out += say(MSG_CHECK_CLUSTER, {f.cluster}) + ": ";
    out += f.text + "\n";
  }
}

void json_report(std::string& out, const DiskReport& r) {
  out += "{\"image\":";
  json_string(out, r.image);
  out += ",\"disk\":" + std::to_string(r.disk);
  if (r.failed) {
    out += ",\"error\":";
    json_string(out, r.error);
    out += ",\"error_code\":\"";
    out += r.error_code;
    out += "\"}";
    return;
  }
  out += ",\"layout\":\"";
  out += r.layout;
  out += r.findings.empty() ? "\",\"clean\":true" : "\",\"clean\":false";
  out += ",\"findings\":[";
  for (size_t i = 0; i < r.findings.size(); ++i) {
    const Finding& f = r.findings[i];
    if (i) out += ',';
    out += "{\"kind\":\"";
    out += f.kind;
    out += '"';
    if (f.has_cluster) out += ",\"cluster\":" + std::to_string(f.cluster);
    if (f.file >= 0) {
      out += ",\"file\":";
      json_string(out, r.names[f.file]);
    }
    if (f.other >= 0) {
      out += ",\"other\":";
      json_string(out, r.names[f.other]);
    }
    out += ",\"text\":";
    json_string(out, f.text);
    out += '}';
  }
  out += "]}";
}

}  // namespace

int cmd_check(const CheckArgs& a) {
  std::atomic<unsigned> clean{0}, damaged{0}, unreadable{0};  // disks, for the summary
  DiskPrinter out{a.json, a.images.size(), 0};
  for_each_disk(
      a.images, 0,
      [&](Volume& vol, CliSink& sink, DiskJob& j) {
        DiskReport r;
        r.image = a.images[j.image];
        r.disk = j.disk != 0 ? j.disk : 1;
        r.several = j.disks > 1;
        if (!j.mounted) {
          r.failed = true;
          r.error = sink.last;
          r.error_code = sink.last_code;
        } else if (vol.tape) {
          r.layout = tape_kind_name(*vol.tape);
          for (unsigned i = 0; i < vol.catalog_count; ++i) r.names.push_back(tape_display_name(vol.tape->files[i]));
          for (const TapeFinding& t : vol.tape->findings) {
            Finding g(msg_code(t.id));
            const int row = tape_finding_row(t);
            g.file = row < static_cast<int>(vol.catalog_count) ? row : -1;
            g.has_cluster = false;  // a tape has none
            Message m;
            m.id = t.id;
            m.argc = t.argc;
            for (unsigned k = 0; k < t.argc; ++k) m.arg[k] = MsgArg(t.arg[k]);
            g.text = msg_text(m, cli_lang());
            r.findings.push_back(g);
          }
        } else {
          r.layout = vol_layout(vol).name;
          for (unsigned i = 0; i < vol.catalog_count; ++i) r.names.push_back(utf8_name(vol.catalog[i]->clean_name));
          check_fat(vol, r.findings);
          check_names(vol, r.findings);
        }
        if (r.failed || !r.findings.empty()) j.status = 1;
        ++(r.failed ? unreadable : r.findings.empty() ? clean : damaged);
        if (a.json || a.jsonl) {
          json_report(j.out, r);
          if (a.jsonl) j.out += '\n';
        } else
          print_text(j.out, r, a.quiet);
      },
      [&](DiskJob& j) { out.print(j); });
  // The summary: an image that cannot be read counts as one disk, unreadable.
  if (!a.json && !a.jsonl && !a.quiet)
    cli_print(MSG_CLI_CHECK_SUMMARY, {a.images.size(), clean + damaged + unreadable, clean.load(), damaged.load(),
                                      unreadable.load()});
  report_stale_temps(a.images);
  return out.finish();
}
