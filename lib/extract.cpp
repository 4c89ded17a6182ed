#include "lib/extract.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/host_path.h"
#include "lib/disks.h"
#include "lib/index.h"
#include "lib/names.h"
#include "lib/say.h"
#include "lib/text.h"
#include "lib/view.h"
#include "render/render.h"

// The folder an image gets when several are extracted: its file name without folder and
// extension, under the rules of host file names ("." and ".." are no folder names, nor is
// anything that reaches out of -d).
std::string image_folder_name(const std::string& path) {
  std::string name = path_file_name(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  for (char& c : name)
    if (host_name_refuses(static_cast<unsigned char>(c)) || c == 0x7F) c = '_';
  make_host_name_plain(name);
  return name;
}

// A failure of the folder services as a message about path.
void report_folder(const std::string& path, HostFolderResult r, int sys_error) {
  switch (r) {
    case HOST_FOLDER_OK:
      return;
    case HOST_FOLDER_EXISTS:
      tool_say(MSG_CLI_FILE_EXISTS, {path});
      return;
    case HOST_FOLDER_LINK:
      tool_say(MSG_CLI_SYMLINK, {path});
      return;
    case HOST_FOLDER_IS_FOLDER:
      tool_say(MSG_CLI_IS_FOLDER, {path});
      return;
    case HOST_FOLDER_NOT_FOLDER:
      tool_say(MSG_CLI_NOT_A_FOLDER, {path});
      return;
    case HOST_FOLDER_NOT_FILE:
      tool_say(MSG_CLI_NOT_FILE, {path});
      return;
    case HOST_FOLDER_TOO_LARGE:
    case HOST_FOLDER_FAILED:
      tool_say(MSG_CLI_FILE_ERROR, {path, sys_error});
      return;
  }
}


// Opens (making it when missing) the folder `name` in parent; its path for messages is
// `path`. Empty (message shown) on failure.
Folder open_in(HostFolder* parent, const std::string& name, const std::string& path) {
  HostFolderResult r;
  int err = 0;
  Folder f(host_folder_open_in(parent, HostPath(name), &r, &err));
  if (!f) report_folder(path, r, err);
  return f;
}



// The rows of the mounted disk to extract: all, or those the patterns name.
std::vector<char> rows_to_extract(const Volume& vol, const std::string& image, const ExtractOptions& a, Picked& p) {
  std::vector<char> take(vol.catalog_count, a.entries.empty());
  for (size_t k = 0; k < a.entries.size(); ++k) {
    EntryHits hits;
    const EntryMatch m = resolve_in_catalog(vol, a.entries[k], hits);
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


HostFolder* Top::get() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!tried_) {
    tried_ = true;
    HostFolderResult r;
    int err = 0;
    folder_.reset(host_folder_open(HostPath(dir_), &r, &err));
    if (!folder_) report_folder(dir_, r, err);
  }
  return folder_.get();
}

namespace {

// The file records of an index, in its order, by host name; those written in this run.
struct Kept {
  std::vector<std::pair<std::string, std::string>> records;  // host, its whole line
  std::set<std::string> fresh;
  bool has(const std::string& host) const {
    for (const auto& r : records)
      if (r.first == host) return true;
    return false;
  }
  void put(const std::string& host, const std::string& line) {
    fresh.insert(host);
    for (auto& r : records)
      if (r.first == host) {
        r.second = line;
        return;
      }
    records.emplace_back(host, line);
  }
};

std::string record_of(const std::string& host, const CatalogEntry& e, uint8_t os_type, char form) {
  std::string line;
  index_add(line, host, e, os_type, form);
  return line;
}

// The first line of text that begins with `start`, with its LF ("" when none).
std::string line_starting(const std::string& text, const std::string& start) {
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    if (text.compare(at, start.size(), start) == 0) return text.substr(at, nl - at) + "\n";
    at = nl + 1;
  }
  return "";
}

// The file records of the index already in the folder (its path for messages is `path`),
// when it is one of the disk whose index begins as `ours`: 0, with them in kept (none when
// there is no index). 1 (message shown) when it is another disk's or cannot be read, unless
// `force`, with which such an index is started again.
int read_kept(HostFolder* folder, const std::string& path, const std::string& ours, bool force, Kept& kept) {
  std::string text;
  int err = 0;
  const HostFolderResult got = host_folder_read(folder, HostPath(kIndexName), text, &err);
  if (got == HOST_FOLDER_FAILED && host_error_missing(err)) return 0;
  if (got != HOST_FOLDER_OK) {
    if (force) return 0;
    report_folder(path_join(path, kIndexName), got, err);
    return 1;
  }
  // Every record checked as mkdisk --from checks it, so that none is carried over unsound.
  DiskIndex parsed;
  MessageLog held;  // with --force its faults are not told: it is made again
  if (force) tool_hold(&held);
  const int sound = read_index(path, parsed);
  if (force) tool_hold(nullptr);
  if (sound != 0) {
    if (force) return 0;
    tool_say(MSG_CLI_INDEX_NOT_KEPT, {path});
    return 1;
  }
  std::string mine = line_starting(text, "disk\t"), theirs = line_starting(ours, "disk\t");
  if (mine.size() > 1 && mine[mine.size() - 2] == '\r') mine.erase(mine.size() - 2, 1);
  if (mine != theirs) {
    if (force) return 0;
    tool_say(MSG_CLI_INDEX_OTHER_DISK, {path});
    return 1;
  }
  for (size_t from = 0; from < text.size();) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(from, nl - from);
    from = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 5, "file\t") != 0) continue;
    const size_t tab = line.find('\t', 5);
    kept.records.emplace_back(line.substr(5, tab - 5), line + "\n");
  }
  return 0;
}

}  // namespace

// The chosen files (take) of the mounted disk into folder (its path for messages and the
// listing is `path`), the paths written appended to `listing`. 0 when all were written.
// When one of the files to write is an image being read, none is written.
int extract_disk(Volume& vol, const DiskHeader& header, const std::vector<char>& take, HostFolder* folder,
                 const std::string& path, const ExtractOptions& a, const Inputs& inputs, std::string& listing) {
  int status = 0;
  const std::vector<std::string> names = host_names(vol, a.ascii_names);
  for (unsigned r = 0; r <= vol.catalog_count; ++r) {
    if (r < vol.catalog_count && !take[r]) continue;
    const std::string& name = r < vol.catalog_count ? names[r] : std::string(kIndexName);
    if (const std::string* image = inputs.is_input(folder, name)) {
      tool_say(MSG_CLI_OUTPUT_IS_INPUT, {path_join(path, name), *image});
      status = 1;
    }
  }
  if (status != 0) return status;
  const char form = a.sectors ? FORM_SECTORS : a.raw ? FORM_RAW : FORM_VIEW;
  std::string index, content, view, text;
  index_begin(index, vol, header);
  // The index already in the folder (an earlier extract of this disk): its records stay
  // for the files not written now, so that extracting into the same folder again completes
  // the index. One of another disk is not mixed with this one's (--force starts it again).
  Kept kept;
  if (const int r = read_kept(folder, path, index, a.force, kept)) return r;
  // Files that fill a good part of the disk: the disk is read whole at once.
  uint64_t wanted = 0;
  for (unsigned r = 0; r < vol.catalog_count; ++r)
    if (take[r]) wanted += vol.catalog[r]->size_bytes;
  std::unique_ptr<DiskHold> hold;
  if (!vol.tape && wanted > (vol.image.end - vol.image.base) / 8) hold.reset(new DiskHold(vol));
  for (unsigned r = 0; r < vol.catalog_count && !host_signal_noted(); ++r) {
    if (!take[r]) continue;
    const CatalogEntry& e = *vol.catalog[r];
    const std::string file = path_join(path, names[r]);
    if ((form == FORM_SECTORS ? read_entry(vol, e, content) : read_program(vol, e, content)) != 0) {
      status = 1;
      continue;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    const void* data = bytes;
    size_t size = content.size();
    char file_form = form;
    bool as_text = false;  // written as UTF-8 text
    if (form == FORM_RAW) {
      size = entry_length(e, bytes, vol.os_type);
    } else if (form == FORM_VIEW) {
      view.clear();
      Output out = string_output(view);
      const char mode = choose_view_mode(VIEW_AUTO, e);
      CatalogEntry cut;
      const bool broken = mode == VIEW_TEXT && protected_cut(e, content, file, cut);
      if (broken) status = 1;
      write_view_file(out, broken ? cut : e, mode, bytes, vol.os_type, false,
                      a.micro ? OS_MICRO : a.n88 ? OS_N88 : 0);
      data = view.data();
      size = view.size();
      uint32_t length = kLengthUnwalked;
      file_form = view_form(e, vol.os_type, bytes, view.data(), view.size(), length);
      // --utf8: a listing or an ASCII file as text in UTF-8 with LF ends, as view --utf8
      // writes it; machine language and other files as their views.
      if (a.utf8 && (e.type == TYPE_ASCII || (e.type == TYPE_BASIC && mode == VIEW_TEXT))) {
        const char utf8 = a.charset == "sjis" ? FORM_UTF8_SJIS : FORM_UTF8;
        text = for_terminal(view, charset_named(a.charset));
        as_text = true;
        data = text.data();
        size = text.size();
        file_form = file_form == FORM_VIEW ? utf8_form(utf8, e, vol.os_type, bytes, text, length) : FORM_VIEW_ONLY;
      }
    }
    int err = 0;
    const HostFolderResult w = host_folder_write(folder, HostPath(names[r]), data, size, a.force, &err);
    if (w == HOST_FOLDER_EXISTS) {
      // A file already there with the bytes this one would get is this file: it is left
      // and listed. One with other bytes is left too with --skip-existing, else an error.
      std::string there;
      int read_err = 0;
      const bool same = host_folder_read(folder, HostPath(names[r]), there, &read_err) == HOST_FOLDER_OK &&
                        there.size() == size && (size == 0 || std::memcmp(there.data(), data, size) == 0);
      if (same || a.skip_existing) {
        if (same) kept.put(names[r], record_of(names[r], e, vol.os_type, file_form));
        if (!same && !kept.has(names[r]) && a.notices)
          tool_say(MSG_CLI_SKIPPED_DIFFERS, {file});
        else if (a.verbose) listing += msg_text(make_message(MSG_CLI_SKIPPED_EXISTING, {file}), say_lang()) + "\n";
        continue;
      }
    }
    if (w != HOST_FOLDER_OK) {
      report_folder(file, w, err);
      status = 1;
      continue;
    }
    kept.put(names[r], record_of(names[r], e, vol.os_type, file_form));
    if (a.verbose) {
      const char* form_name = form == FORM_SECTORS ? "sectors" : form == FORM_RAW ? "raw" : as_text ? "utf8" : "view";
      listing += msg_text(make_message(MSG_CLI_EXTRACTED, {file, form_name, size}), say_lang());
    } else {
      listing += file;
    }
    listing += '\n';
  }
  // Beside the files, what makes the disk again from them (lib/index.h); the index is the
  // tool's own and replaced whole.
  // The records in the catalogue's order, so that the disk made again lists its files as
  // this one does; then those of other host names an earlier extract gave (--ascii-names).
  std::vector<char> done(kept.records.size(), 0);
  auto add = [&](size_t k) {
    HostFileId id;
    done[k] = 1;
    const std::string& host = kept.records[k].first;
    if (kept.fresh.count(host) || host_folder_file_id(folder, HostPath(host), &id)) index += kept.records[k].second;
  };
  for (unsigned r = 0; r < vol.catalog_count; ++r)
    for (size_t k = 0; k < kept.records.size(); ++k)
      if (!done[k] && kept.records[k].first == names[r]) add(k);
  for (size_t k = 0; k < kept.records.size(); ++k)
    if (!done[k]) add(k);
  int err = 0;
  const HostFolderResult w = host_folder_write(folder, HostPath(kIndexName), index.data(), index.size(), true, &err);
  if (w != HOST_FOLDER_OK) {
    report_folder(path_join(path, kIndexName), w, err);
    return 1;
  }
  return status;
}


int plan_extract(ExtractPlan& p, const std::vector<std::string>& images, const std::string& dir, unsigned only,
                 const ExtractOptions& options) {
  p.options = &options;
  p.images = images;
  p.dir = dir;
  p.only = only;
  p.top = std::make_unique<Top>(dir);
  p.matched.assign(options.entries.size(), 0);
  // Several images: a folder each, named after the image, made distinct as host names are.
  if (images.size() > 1) {
    if (!p.top->get()) return 1;
    std::set<std::string> stems;
    for (const std::string& image : images) p.folders.push_back(distinct_host_name(image_folder_name(image), stems, false));
  }
  for (const std::string& image : images) {
    HostFileId id;
    if (image != "-" && host_file_id(HostPath(image), &id)) {
      p.inputs.ids.push_back(id);
      p.inputs.paths.push_back(image);
    }
  }
  return 0;
}

int extract_job(ExtractPlan& p, Volume& vol, size_t k, unsigned n, unsigned disks, const DiskHeader& header,
                std::string& listing) {
  const ExtractOptions& a = *p.options;
  const std::string& image = p.images[k];
  Picked picked;
  picked.matched.assign(a.entries.size(), 0);
  const std::vector<char> take = rows_to_extract(vol, image, a, picked);
  {
    std::lock_guard<std::mutex> hold(p.found_lock);
    for (size_t i = 0; i < p.matched.size(); ++i) p.matched[i] |= picked.matched[i];
    p.ambiguous = p.ambiguous || picked.ambiguous;
  }
  if (!a.entries.empty() && std::find(take.begin(), take.end(), 1) == take.end()) return 0;
  HostFolder* base = p.top->get();
  if (!base) return 1;
  std::string path = p.dir;
  Folder image_folder, disk_folder;
  if (p.images.size() > 1) {
    path = path_join(path, p.folders[k]);
    image_folder = open_in(base, p.folders[k], path);
    if (!image_folder) return 1;
    base = image_folder.get();
  }
  if (disks > 1 && p.only == 0) {
    const std::string number = std::to_string(n);
    path = path_join(path, number);
    disk_folder = open_in(base, number, path);
    if (!disk_folder) return 1;
    base = disk_folder.get();
  }
  return extract_disk(vol, header, take, base, path, a, p.inputs, listing);
}

int extract_end(const ExtractPlan& p, int status) {
  const ExtractOptions& a = *p.options;
  for (size_t k = 0; k < p.matched.size(); ++k)
    if (!p.matched[k] && !p.ambiguous) {
      if (p.images.size() == 1)
        tool_say(MSG_CLI_NO_SUCH_ENTRY, {a.entries[k], p.images[0]});
      else
        tool_say(MSG_CLI_NO_SUCH_ENTRY_ANY, {a.entries[k]});
      status = 1;
    }
  return p.ambiguous ? 2 : status;
}
