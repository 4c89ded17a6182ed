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
  char request = a.text ? VIEW_TEXT : a.binary ? VIEW_BINARY : VIEW_AUTO;
  char mode = choose_view_mode(request, *o.entry);
  // A program without the protected flag whose bytes are no program while their decoding
  // is one: decoded, and said so (--plain: as stored).
  if (o.entry->type == TYPE_BASIC && !entry_protected(*o.entry) && !a.plain && !a.micro &&
      looks_protected(reinterpret_cast<const uint8_t*>(o.content.data()), static_cast<uint32_t>(o.content.size()))) {
    unprotect_program(reinterpret_cast<uint8_t*>(&o.content[0]), o.content.size());
    cli_notice(MSG_CLI_LISTED_DECODED, {a.entry});
  }
  const auto* content = reinterpret_cast<const uint8_t*>(o.content.data());
  const uint8_t disk_os = o.vol->os_type;
  const uint8_t dialect = a.micro ? OS_MICRO : a.n88 ? OS_N88 :
      program_dialect(content, static_cast<uint32_t>(o.content.size()), disk_os);
  if (o.entry->type == TYPE_BASIC && mode == VIEW_TEXT && !a.micro && !a.n88 && dialect != disk_os && !o.tape)
    cli_notice(MSG_CLI_NBASIC_ON_N88, {a.entry});
  // A protected program whose decoding is no whole program: the lines that hold, and exit 1.
  CatalogEntry cut;
  int status = 0;
  if (mode == VIEW_TEXT && protected_cut(*o.entry, o.content, a.entry, cut)) {
    o.entry = &cut;
    status = 1;
  } else if (mode == VIEW_BINARY && entry_protected(*o.entry)) {
    // Its bytes as the program: decoded through its end mark (past it the sectors' rest
    // decodes to noise), as extract --raw writes it.
    cut = *o.entry;
    cut.size_bytes = entry_length(cut, reinterpret_cast<const uint8_t*>(o.content.data()), OS_N88);
    o.entry = &cut;
  }
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.image)) return 1;
  // On a terminal, text is shown in UTF-8 with LF ends and anything else as a hex dump;
  // piped or with -o the bytes are the view's own.
  const bool to_terminal = (a.out.empty() || a.out == "-") && cli_is_terminal(stdout);
  const bool is_text = o.entry->type == TYPE_ASCII || (o.entry->type == TYPE_BASIC && mode == VIEW_TEXT);
  if (to_terminal && !a.utf8 && !is_text) {
    std::string view;
    Output mem = string_output(view);
    write_view_file(mem, *o.entry, mode, content, disk_os, a.keep_header, dialect);
    const std::string dump = hex_dump(view);
    out_write(f.out, dump.data(), dump.size());
  } else if (a.utf8 || to_terminal) {
    std::string view;
    Output mem = string_output(view);
    write_view_file(mem, *o.entry, mode, content, disk_os, a.keep_header, dialect);
    std::string text = for_terminal(view, charset_named(a.charset));
    out_write(f.out, text.data(), text.size());
  } else {
    write_view_file(f.out, *o.entry, mode, content, disk_os, a.keep_header, dialect);
  }
  return out_commit(f, a.force) ? status : 1;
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
  if (const int r = open_entry(a.image, a.disk, a.entry, o, MSG_HINT_NAME_ONE_OR_FOLDER)) return r;
  OutFile f;
  if (!out_begin(f, a.out, a.force, a.image)) return 1;
  out_write(f.out, o.content.data(), o.content.size());
  return out_commit(f, a.force) ? 0 : 1;
}
