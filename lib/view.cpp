#include "lib/view.h"

#include <utility>

#include "lib/disks.h"
#include "lib/names.h"
#include "lib/text.h"
#include "render/render.h"

void make_view(uint8_t disk_os, bool tape, const CatalogEntry& e, std::string content, const std::string& name,
               const ViewAsked& a, View& v) {
  v.entry = e;
  v.content.swap(content);
  v.notices.clear();
  v.status = 0;
  v.mode = choose_view_mode(a.request, e);
  // A program without the protected flag whose bytes are no program while their decoding
  // is one: decoded, and said so (--plain: as stored).
  if (e.type == TYPE_BASIC && !entry_protected(e) && !a.plain && !a.micro &&
      looks_protected(reinterpret_cast<const uint8_t*>(v.content.data()), static_cast<uint32_t>(v.content.size()))) {
    unprotect_program(reinterpret_cast<uint8_t*>(&v.content[0]), v.content.size());
    v.notices.push_back(MSG_CLI_LISTED_DECODED);
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(v.content.data());
  v.disk_os = disk_os;
  v.dialect = a.micro ? OS_MICRO : a.n88 ? OS_N88 :
      program_dialect(bytes, static_cast<uint32_t>(v.content.size()), v.disk_os);
  if (e.type == TYPE_BASIC && v.mode == VIEW_TEXT && !a.micro && !a.n88 && v.dialect != v.disk_os && !tape)
    v.notices.push_back(MSG_CLI_NBASIC_ON_N88);
  // A protected program whose decoding is no whole program: the lines that hold, and exit 1.
  CatalogEntry cut;
  if (!a.whole && v.mode == VIEW_TEXT && protected_cut(e, v.content, name, cut)) {
    v.entry = cut;
    v.status = 1;
  } else if (!a.whole && v.mode == VIEW_BINARY && entry_protected(e)) {
    // Its bytes as the program: decoded through its end mark (past it the sectors' rest
    // decodes to noise), as extract --raw writes it.
    v.entry.size_bytes = entry_length(e, bytes, OS_N88);
  }
  v.is_text = v.entry.type == TYPE_ASCII || (v.entry.type == TYPE_BASIC && v.mode == VIEW_TEXT);
}

void view_bytes(const View& v, const ViewAsked& a, std::string& out) {
  Output mem = string_output(out);
  write_view_file(mem, v.entry, v.mode, reinterpret_cast<const uint8_t*>(v.content.data()), v.disk_os, a.keep_header,
                  v.dialect, a.skip);
}

char file_view_mode(const OpenedFile& f, unsigned row, char request) {
  return row < f.vol.catalog_count ? choose_view_mode(request, *f.vol.catalog[row]) : VIEW_BINARY;
}

int file_view(OpenedFile& f, unsigned row, const ViewAsked& a, View& v, std::string& out) {
  std::string content;
  if (read_file_entry(f, row, content, true) != 0) return 1;
  const CatalogEntry& e = *f.vol.catalog[row];
  make_view(f.vol.os_type, f.vol.tape != nullptr, e, std::move(content), dotted_text(e.name), a, v);
  out.clear();
  view_bytes(v, a, out);
  return 0;
}

std::string for_terminal(const std::string& view, Charset cs) {
  std::string lf;
  lf.reserve(view.size());
  for (size_t i = 0; i < view.size(); ++i)
    if (!(view[i] == '\r' && i + 1 < view.size() && view[i + 1] == '\n')) lf += view[i];
  std::string utf8;
  utf8.reserve(lf.size() + lf.size() / 2);
  to_utf8(cs, lf.data(), lf.size(), utf8);
  return utf8;
}
