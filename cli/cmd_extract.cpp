// toruvo extract: the files of a disk into a folder, each under its host name (NAME.EXT,
// cli/names.h): every file, or those the -e/--entry patterns name. A file of several disks
// gives a folder per disk (DIR/N/), several images a folder per image (DIR/STEM/).
//
// A collection is extracted in one call: its images are worked on by a few threads at
// once, a batch at a time, each into its own folder; what each image prints (the paths
// written, its messages) is kept until its turn and printed in argument order.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "cli/commands.h"
#include "cli/disks.h"
#include "cli/index.h"
#include "cli/names.h"
#include "cli/session.h"
#include "host/host_path.h"

namespace {

// A folder name no earlier image of this extraction took: NAME, NAME~2, NAME~3, ...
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

// What one image's extraction found of the -e patterns.
struct Picked {
  std::vector<char> matched;  // per pattern: it named a file of some disk
  bool ambiguous = false;     // a name matched several files only without regard to case
};

// The rows of the mounted disk to extract: all, or those the patterns name.
std::vector<char> rows_to_extract(const Volume& vol, const std::string& image, const ExtractArgs& a, Picked& p) {
  std::vector<char> take(vol.catalog_count, a.entries.empty());
  for (size_t k = 0; k < a.entries.size(); ++k) {
    const char* names[kMaxDirEntries];
    for (unsigned r = 0; r < vol.catalog_count; ++r) names[r] = vol.catalog[r]->name;
    EntryHits hits;
    const EntryMatch m = resolve_entry(names, vol.catalog_count, a.entries[k], hits);
    if (m == ENTRY_AMBIGUOUS) {
      pick_entries(vol, a.entries[k], true, image, hits);  // says which
      p.ambiguous = true;
      continue;
    }
    if (m != ENTRY_FOUND) continue;
    p.matched[k] = 1;
    for (unsigned i = 0; i < hits.count; ++i) take[hits.rows[i]] = 1;
  }
  return take;
}

// The chosen files of the mounted disk into dir (made when needed), the paths written
// appended to `listing`. 0 when all were written.
int extract_disk(Volume& vol, const DiskHeader& header, const std::string& image, const std::string& folder,
                 const ExtractArgs& a, std::string& listing, Picked& picked) {
  const std::vector<char> take = rows_to_extract(vol, image, a, picked);
  bool any = false;
  for (char t : take) any = any || t;
  if (!any && !a.entries.empty()) return 0;
  if (!ensure_dir(folder)) return 1;
  int status = 0;
  const std::vector<std::string> names = host_names(vol, a.ascii_names);
  const char form = a.sectors ? FORM_SECTORS : a.raw ? FORM_RAW : FORM_VIEW;
  std::string index, content;
  index_begin(index, vol, header);
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    if (!take[r]) continue;
    const CatalogEntry& e = *vol.catalog[r];
    std::string path = path_join(folder, names[r]);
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
    if (form == FORM_SECTORS)
      out_write(f.out, bytes, content.size());
    else if (form == FORM_RAW)
      out_write(f.out, bytes, entry_length(e, bytes, vol.os_type));
    else
      write_view_file(f.out, e, choose_view_mode(VIEW_AUTO, e), bytes, vol.os_type, false);
    if (!out_commit(f, a.force)) {
      status = 1;
      continue;
    }
    index_add(index, names[r], e, vol.os_type, form);
    listing += path;
    listing += '\n';
  }
  // Beside the files, what makes the disk again from them (cli/index.h).
  OutFile f;
  if (!out_begin(f, path_join(folder, kIndexName), a.force)) return 1;
  out_write(f.out, index.data(), index.size());
  if (!out_commit(f, a.force)) return 1;
  return status;
}

// The disks of one image into folder: the one --disk names, the only one, or each into
// folder/N/.
int extract_image(const std::string& path, const std::string& folder, const ExtractArgs& a, Volume& vol,
                  std::string& listing, Picked& picked) {
  std::vector<DiskSlot> disks;
  if (open_image_file(path.c_str(), vol, disks) != 0) return 1;
  int status = 0;
  if (a.disk != 0 || disks.size() == 1) {
    status = mount_disk_n(vol, disks, a.disk ? a.disk : 1) != 0 ? 1 : extract_disk(vol, disks[a.disk ? a.disk - 1 : 0].header, path, folder, a, listing, picked);
  } else {
    for (unsigned n = 1; n <= disks.size(); ++n) {
      if (mount_disk_n(vol, disks, n) != 0) {
        status = 1;
        continue;
      }
      // The image's folder first, then the disk's inside it.
      if (!ensure_dir(folder) || extract_disk(vol, disks[n - 1].header, path, path_join(folder, std::to_string(n)), a, listing,
                                           picked) != 0)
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
  Picked picked;
};

// `extract IMAGE NAME`: a second argument that is no file but names a file of the first
// image is a mistake for -e NAME. 2 with a message when so.
int entry_given_as_image(const ExtractArgs& a) {
  if (a.images.size() < 2 || !a.entries.empty()) return 0;
  std::vector<std::string> missing;
  for (size_t i = 1; i < a.images.size(); ++i)
    if (!host_exists(HostPath(a.images[i]))) missing.push_back(a.images[i]);
  if (missing.empty()) return 0;
  auto vol = std::make_unique<Volume>();
  std::string held;
  CliSink quiet;
  quiet.defer = &held;
  vol->sink = cli_sink(quiet);
  if (open_volume_disk(a.images[0].c_str(), a.disk ? a.disk : 1, *vol) != 0) return 0;
  int r = 0;
  for (const std::string& m : missing) {
    const char* names[kMaxDirEntries];
    for (unsigned k = 0; k < vol->catalog_count; ++k) names[k] = vol->catalog[k]->name;
    EntryHits hits;
    if (resolve_entry(names, vol->catalog_count, m, hits) != ENTRY_NONE) {
      cli_error(MSG_CLI_ENTRY_NOT_IMAGE, {m, a.images[0]});
      r = 2;
    }
  }
  close_volume(*vol);
  return r;
}

}  // namespace

int cmd_extract(const ExtractArgs& a) {
  if (const int r = entry_given_as_image(a)) return r;
  const size_t n = a.images.size();
  std::vector<Job> jobs(n);
  std::vector<char> matched(a.entries.size(), 0);
  bool ambiguous = false;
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
      j.picked.matched.assign(a.entries.size(), 0);
      j.status = extract_image(j.image, j.folder, a, vol, j.listing, j.picked);
    });
    for (size_t k = 0; k < count; ++k) {
      Job& j = jobs[base + k];
      if (!j.messages.empty()) {
        std::fflush(stdout);
        cli_write(stderr, j.messages);
      }
      if (!a.quiet) cli_write(stdout, j.listing);
      if (j.status != 0) status = 1;
      for (size_t p = 0; p < matched.size(); ++p) matched[p] |= j.picked.matched[p];
      ambiguous = ambiguous || j.picked.ambiguous;
      j = Job();
    }
  }
  for (size_t k = 0; k < matched.size(); ++k)
    if (!matched[k] && !ambiguous) {
      if (n == 1)
        cli_error(MSG_CLI_NO_SUCH_ENTRY, {a.entries[k], a.images[0]});
      else
        cli_error(MSG_CLI_NO_SUCH_ENTRY_ANY, {a.entries[k]});
      status = 1;
    }
  if (std::fflush(stdout) != 0) status = 1;
  return ambiguous ? 2 : status;
}
