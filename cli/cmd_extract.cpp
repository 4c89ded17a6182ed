// toruvo extract: every entry of an image into a folder, named as the Windows program
// names its views. A file of several disks gives a folder per disk (DIR/N/), several
// images a folder per image (DIR/STEM/).
//
// A collection is extracted in one call: its images are worked on by a few threads at
// once, a batch at a time, each into its own folder; what each image prints (the paths
// written, its messages) is kept until its turn and printed in argument order.
#include <algorithm>
#include <cstring>
#include <set>

#include "cli/commands.h"
#include "cli/disks.h"
#include "cli/session.h"
#include "host/host_path.h"

namespace {

// A host name no earlier entry of this extraction took: NAME, NAME~2, NAME~3, ...
std::string distinct_name(const std::string& name, std::set<std::string>& taken) {
  auto key = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::string candidate = name;
  for (unsigned n = 2; !taken.insert(key(candidate)).second; ++n) candidate = name + "~" + std::to_string(n);
  return candidate;
}

// Makes sure dir is a folder, making it when it is not there. false (message shown) when not.
bool ensure_dir(const std::string& dir) {
  if (!host_exists(HostPath(dir))) {
    if (!host_make_dir(HostPath(dir))) {
      cli_error(MSG_CLI_FILE_ERROR, {dir, host_last_error()});
      return false;
    }
  } else if (!host_is_dir(HostPath(dir))) {
    cli_error(MSG_CLI_NOT_A_FOLDER, {dir});
    return false;
  }
  return true;
}

// Every entry of the mounted disk into dir (made when needed), the paths written appended
// to `listing`. 0 when all were written.
int extract_disk(Volume& vol, const std::string& folder, const ExtractArgs& a, std::string& listing) {
  if (!ensure_dir(folder)) return 1;
  int status = 0;
  std::set<std::string> taken;
  std::string content;
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    char host[10], safe[12];
    entry_file_name(e, host);
    safe_host_name(host, safe);
    // Host names stay the Shift-JIS reading they have always had.
    std::string path = path_join(folder, distinct_name(utf8_name(safe, Charset::ShiftJis), taken));
    if (read_entry(vol, e, content) != 0) {
      status = 1;
      continue;
    }
    OutFile f;
    if (!out_begin(f, path, a.force)) {
      status = 1;
      continue;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    if (a.raw)
      out_write(f.out, bytes, content.size());
    else
      write_view_file(f.out, e, choose_view_mode(VIEW_AUTO, e), bytes, vol.os_type, false);
    if (!out_commit(f, a.force)) {
      status = 1;
      continue;
    }
    listing += path;
    listing += '\n';
  }
  return status;
}

// The disks of one image into folder: the one --disk names, the only one, or each into
// folder/N/.
int extract_image(const std::string& path, const std::string& folder, const ExtractArgs& a, Volume& vol,
                  std::string& listing) {
  std::vector<DiskSlot> disks;
  if (open_image_file(path.c_str(), vol, disks) != 0) return 1;
  int status = 0;
  if (a.disk != 0 || disks.size() == 1) {
    status = mount_disk_n(vol, disks, a.disk ? a.disk : 1) != 0 ? 1 : extract_disk(vol, folder, a, listing);
  } else {
    for (unsigned n = 1; n <= disks.size(); ++n) {
      if (mount_disk_n(vol, disks, n) != 0) {
        status = 1;
        continue;
      }
      // The image's folder first, then the disk's inside it.
      if (!ensure_dir(folder) || extract_disk(vol, path_join(folder, std::to_string(n)), a, listing) != 0)
        status = 1;
    }
  }
  close_volume(vol);
  return status;
}

// An image's file name without its folder and extension ("_" when nothing is left).
std::string stem_of(const std::string& path) {
  std::string name = path_file_name(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name.empty() ? "_" : name;
}

constexpr size_t kBatch = 64;     // images in flight

// One image's job and what it printed.
struct Job {
  std::string image, folder;
  std::string listing, messages;
  int status = 0;
};

}  // namespace

int cmd_extract(const ExtractArgs& a) {
  const size_t n = a.images.size();
  std::vector<Job> jobs(n);
  if (n == 1) {
    jobs[0].image = a.images[0];
    jobs[0].folder = a.dir;
  } else {
    if (!ensure_dir(a.dir)) return 1;
    std::set<std::string> stems;
    for (size_t i = 0; i < n; ++i) {
      jobs[i].image = a.images[i];
      jobs[i].folder = path_join(a.dir, distinct_name(stem_of(a.images[i]), stems));
    }
  }
  int status = 0;
  for (size_t base = 0; base < n; base += kBatch) {
    const size_t count = std::min(kBatch, n - base);
    for_each_image(count, [&](Volume& vol, CliSink& sink, size_t k) {
      Job& j = jobs[base + k];
      sink.defer = &j.messages;
      sink.image = n > 1 ? j.image : std::string();  // several images: messages name theirs
      cli_defer_errors(&j.messages);
      j.status = extract_image(j.image, j.folder, a, vol, j.listing);
    });
    for (size_t k = 0; k < count; ++k) {
      Job& j = jobs[base + k];
      if (!j.messages.empty()) {
        std::fflush(stdout);
        cli_write(stderr, j.messages);
      }
      if (!a.quiet) cli_write(stdout, j.listing);
      if (j.status != 0) status = 1;
      j = Job();
    }
  }
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
