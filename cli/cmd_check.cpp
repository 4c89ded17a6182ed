// toruvo check: a health report of each disk (lib/check.h), for sorting a collection; the
// files that killed writes left beside the images.
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "host/host_path.h"
#include "lib/check.h"

namespace {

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
        } else {
          check_disk(vol, r);
        }
        if (r.failed || !r.findings.empty()) j.status = 1;
        ++(r.failed ? unreadable : r.findings.empty() ? clean : damaged);
        if (a.json || a.jsonl) {
          check_json(r, j.out);
          if (a.jsonl) j.out += '\n';
        } else
          check_text(r, a.quiet, j.out);
      },
      [&](DiskJob& j) { out.print(j); });
  // The summary: an image that cannot be read counts as one disk, unreadable.
  if (!a.json && !a.jsonl && !a.quiet)
    cli_print(MSG_CLI_CHECK_SUMMARY, {a.images.size(), clean + damaged + unreadable, clean.load(), damaged.load(),
                                      unreadable.load()});
  report_stale_temps(a.images);
  return out.finish();
}
