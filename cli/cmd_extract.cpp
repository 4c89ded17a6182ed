// toruvo extract: every entry of an image into a folder, named as the Windows program
// names its views.
#include <cstring>
#include <memory>
#include <set>

#include "cli/commands.h"
#include "cli/session.h"
#include "host/host_path.h"

// A host name no earlier entry of this extraction took: NAME, NAME~2, NAME~3, ...
static std::string distinct_name(const std::string& name, std::set<std::string>& taken) {
  auto key = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::string candidate = name;
  for (unsigned n = 2; !taken.insert(key(candidate)).second; ++n) candidate = name + "~" + std::to_string(n);
  return candidate;
}

int cmd_extract(const ExtractArgs& a) {
  auto vol = std::make_unique<Volume>();
  CliSink sink;
  vol->sink = cli_sink(sink);
  if (open_volume(a.image.c_str(), *vol) != 0) return 1;
  if (!host_exists(HostPath(a.dir))) {
    if (!host_make_dir(HostPath(a.dir))) {
      cli_error(a.dir + ": " + system_reason(host_last_error()));
      close_volume(*vol);
      return 1;
    }
  } else if (!host_is_dir(HostPath(a.dir))) {
    cli_error(a.dir + ": not a folder");
    close_volume(*vol);
    return 1;
  }
  int status = 0;
  std::set<std::string> taken;
  std::string content;
  for (unsigned r = 0; r < vol->catalog_count; ++r) {
    const CatalogEntry& e = *vol->catalog[r];
    char host[10], safe[12];
    entry_file_name(e, host);
    safe_host_name(host, safe);
    std::string path = path_join(a.dir, distinct_name(utf8_name(safe), taken));
    if (read_entry(*vol, e, content) != 0) {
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
      write_view_file(f.out, e, choose_view_mode(VIEW_AUTO, e), bytes, vol->os_type, false);
    if (!out_commit(f, a.force)) {
      status = 1;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  close_volume(*vol);
  if (std::fflush(stdout) != 0) status = 1;
  return status;
}
