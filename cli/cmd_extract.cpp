// toruvo extract: the files of each disk into a folder (lib/extract.h).
//
// The disks are worked on by a few threads at once, the disks of a file of several as
// separate images are; what each prints (the paths written, its messages) is kept until
// its turn and printed in image and disk order.
#include <memory>

#include "cli/commands.h"
#include "cli/session.h"
#include "host/host_path.h"
#include "lib/extract.h"
#include "lib/names.h"

namespace {

// `extract IMAGE NAME`: a second argument that is no file but names a file of the first
// image is a mistake for -e NAME. 2 with a message when so.
int entry_given_as_image(const ExtractArgs& a) {
  if (a.images.size() < 2 || !a.entries.empty()) return 0;
  std::vector<std::string> missing;
  for (size_t i = 1; i < a.images.size(); ++i)
    if (!host_exists(HostPath(a.images[i]))) missing.push_back(a.images[i]);
  if (missing.empty()) return 0;
  int r = 0;
  for (const std::string& m : missing) {
    // N:NAME names NAME on disk N, as -e takes it.
    unsigned disk = a.disk ? a.disk : 1;
    std::string name = m;
    const size_t colon = m.find(':');
    if (colon > 0 && colon <= 9 && colon + 1 < m.size() && m.find_first_not_of("0123456789") == colon) {
      disk = static_cast<unsigned>(std::stoul(m.substr(0, colon)));
      name = m.substr(colon + 1);
    }
    auto vol = std::make_unique<Volume>();
    std::string held;
    CliSink quiet;
    quiet.defer = &held;
    vol->sink = cli_sink(quiet);
    if (disk == 0 || open_volume_disk(a.images[0].c_str(), disk, *vol) != 0) continue;
    EntryHits hits;
    if (resolve_in_catalog(*vol, name, hits) != ENTRY_NONE) {
      cli_error(MSG_CLI_ENTRY_NOT_IMAGE, {m, a.images[0]});
      r = 2;
    }
    close_volume(*vol);
  }
  return r;
}

}  // namespace

int cmd_extract(const ExtractArgs& a) {
  if (const int r = entry_given_as_image(a)) return r;
  ExtractOptions options = a;
  options.notices = !cli_quiet();
  ExtractPlan plan;
  if (plan_extract(plan, a.images, a.dir, a.disk, options) != 0) return 1;
  // Ctrl+C and the like stop the extraction between two files, never inside one.
  host_hold_signals();
  int status = 0;
  for_each_disk(
      a.images, a.disk,
      [&](Volume& vol, CliSink&, DiskJob& j) {
        if (!j.mounted || host_signal_noted()) {
          j.status = 1;
          return;
        }
        j.status = extract_job(plan, vol, j.image, j.disk, j.disks, j.slot->header, j.out);
      },
      [&](DiskJob& j) {
        if (!j.messages.empty()) {
          std::fflush(stdout);
          cli_write(stderr, j.messages);
        }
        if (!a.quiet) cli_write(stdout, j.out);
        if (j.status != 0 || j.noted) status = 1;
      });
  status = extract_end(plan, status);
  if (std::fflush(stdout) != 0 && status != 2) status = 1;
  host_release_signals();
  return status;
}
