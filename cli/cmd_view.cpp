// toruvo view and toruvo export: one entry's view or raw bytes, to a file or stdout; export
// also every file a pattern names, into a folder.
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "lib/disks.h"
#include "lib/names.h"
#include "cli/session.h"
#include "host/host_path.h"
#include "host/text.h"

namespace {

struct Opened {
  std::unique_ptr<Volume> vol = std::make_unique<Volume>();
  CliSink sink;
  const CatalogEntry* entry = nullptr;
  std::string content;
  bool tape = false;  // a file of a cassette tape
};

// Opens the image, finds the one entry ENTRY names and reads its chain. 0 on success; 1
// failed; 2 when ENTRY names several files.
int open_entry(const std::string& image, unsigned disk, const std::string& which, Opened& o,
               uint16_t one = MSG_HINT_NAME_ONE, bool program = false) {
  o.vol->sink = cli_sink(o.sink);
  if (open_volume_disk(image.c_str(), disk ? disk : 1, *o.vol) != 0) return 1;
  o.tape = o.vol->tape != nullptr;
  EntryHits hits;
  int r = pick_entries(*o.vol, which, false, image, hits, one);
  if (r == 0) {
    o.entry = o.vol->catalog[hits.rows[0]];
    r = program ? read_program(*o.vol, *o.entry, o.content) : read_entry(*o.vol, *o.entry, o.content);
  }
  close_volume(*o.vol);
  return r;
}

}  // namespace

int cmd_view(const ViewArgs& a) {
  Opened o;
  if (const int r = open_entry(a.image, a.disk, a.entry, o, MSG_HINT_NAME_ONE, true)) return r;
  ViewAsked asked;
  asked.request = a.text ? VIEW_TEXT : a.binary ? VIEW_BINARY : VIEW_AUTO;
  asked.plain = a.plain;
  asked.n88 = a.n88;
  asked.micro = a.micro;
  asked.keep_header = a.keep_header;
  View v;
  make_view(o.vol->os_type, o.tape, *o.entry, std::move(o.content), a.entry, asked, v);
  for (uint16_t id : v.notices) cli_notice(id, {a.entry});
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.image)) return 1;
  // On a terminal, text is shown in UTF-8 with LF ends and anything else as a hex dump;
  // piped or with -o the bytes are the view's own.
  const bool to_terminal = (a.out.empty() || a.out == "-") && cli_is_terminal(stdout);
  // The view is made in the output's own buffer (a listing seldom takes more than twice
  // the program's bytes), and replaced whole when it is converted.
  std::string& view = f.data;
  view.reserve(2 * v.content.size());
  view_bytes(v, asked, view);
  if (to_terminal && !a.utf8 && !v.is_text)
    view = hex_dump(view);
  else if (a.utf8 || to_terminal)
    view = for_terminal(view, charset_named(a.charset));
  return out_commit(f, a.force) ? v.status : 1;
}

namespace {

// -o names a folder: one that is there, or a name that ends in a separator.
bool names_folder(const std::string& out) {
  if (out.empty() || out == "-") return false;
  const char last = out.back();
#ifdef _WIN32
  if (last == '\\') return true;
#endif
  return last == '/' || (host_exists(HostPath(out)) && host_is_dir(HostPath(out)));
}

// export of a pattern into a folder: every file it names, each under the host name extract
// gives it, its path printed. (One file named exactly is never written into a folder.)
int export_into(const ExportArgs& a) {
  if (!host_exists(HostPath(a.out)) || !host_is_dir(HostPath(a.out))) {
    cli_error(MSG_CLI_NO_SUCH_FOLDER, {a.out});
    return 1;
  }
  auto vol = std::make_unique<Volume>();
  CliSink sink;
  vol->sink = cli_sink(sink);
  if (open_volume_disk(a.image.c_str(), a.disk ? a.disk : 1, *vol) != 0) return 1;
  EntryHits hits;
  int status = pick_entries(*vol, a.entry, true, a.image, hits);
  const std::vector<std::string> hosts = host_names(*vol, false);
  std::string content, listing;
  for (unsigned k = 0; status == 0 && k < hits.count; ++k) {
    const CatalogEntry& e = *vol->catalog[hits.rows[k]];
    const std::string path = path_join(a.out, hosts[hits.rows[k]]);
    OutFile f;
    if (read_entry(*vol, e, content) != 0 || !out_begin(f, path, a.force, a.image)) {
      status = 1;
      break;
    }
    out_write(f.out, content.data(), content.size());
    if (!out_commit(f, a.force)) {
      status = 1;
      break;
    }
    listing += path + "\n";
  }
  close_volume(*vol);
  cli_write(stdout, listing);
  return status;
}

}  // namespace

int cmd_export(const ExportArgs& a) {
  if (is_name_pattern(a.entry) && names_folder(a.out)) return export_into(a);
  Opened o;
  // -o given, but no folder: a pattern of several files is to go into one the user has
  // still to make.
  const bool out_named = !a.out.empty() && a.out != "-";
  if (const int r = open_entry(a.image, a.disk, a.entry, o,
                               out_named ? MSG_HINT_NAME_ONE_OR_MAKE_FOLDER : MSG_HINT_NAME_ONE_OR_FOLDER))
    return r;
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.image)) return 1;
  out_write(f.out, o.content.data(), o.content.size());
  return out_commit(f, a.force) ? 0 : 1;
}
