// toruvo ls: the catalogue of each image, as the Windows program's file list shows it.
//
// A collection of thousands of images is listed in one call, so images are opened and
// catalogued by a few threads at once, a batch at a time; each image's output and
// messages are kept until its turn and then printed in argument order. Memory is bounded
// by the batch, whatever the number of images.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/commands.h"
#include "cli/session.h"
#include "lib/catalog.h"
#include "lib/names.h"
#include "lib/tapes.h"
#include "volume/space.h"

namespace {

// Terminal columns of a UTF-8 text: kanji and other wide characters take two, the rest
// (half-width katakana, graphics) one.
size_t columns(const std::string& s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {  // ASCII: a column a byte
      ++width;
      ++i;
      continue;
    }
    uint32_t u = 0;
    size_t n = utf8_decode(s.data(), s.size(), i, u);
    if (n == 0) {  // a byte of no character (the listings make none): a column of its own
      n = 1;
      u = static_cast<unsigned char>(s[i]);
    }
    const bool wide = n == 4 || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF01 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    width += wide ? 2 : 1;
    i += n;
  }
  return width;
}

// The decimal digits of v, right-aligned in `width` columns (more digits take more).
void right_aligned(std::string& out, const char* digits, size_t n, size_t width) {
  if (n < width) out.append(width - n, ' ');
  out.append(digits, n);
}
void right_aligned(std::string& out, unsigned long v, size_t width) {
  char buf[24];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  right_aligned(out, p, static_cast<size_t>(buf + sizeof buf - p), width);
}

// A row of the text listing; the Filename column is padded to nine columns (katakana are
// one column wide, kanji two).
void text_row(std::string& out, const CatalogEntry& e, Charset cs) {
  char addr[16];
  const size_t na = addr_text(e, addr);
  const std::string name = name_text(e.name, cs);
  const size_t width = columns(name);
  // The rest of the row is put together here and appended once.
  char row[64];
  size_t n = width < 9 ? 11 - width : 2;
  std::memset(row, ' ', n);
  row[n++] = type_letter(e.type);
  row[n++] = ' ';
  row[n++] = ' ';
  char digits[24];
  char* d = digits + sizeof digits;
  unsigned long v = e.cluster_count;
  do {
    *--d = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const size_t nd = static_cast<size_t>(digits + sizeof digits - d);
  for (size_t k = nd; k < 4; ++k) row[n++] = ' ';
  std::memcpy(row + n, d, nd);
  n += nd;
  row[n++] = ' ';
  row[n++] = ' ';
  std::memcpy(row + n, addr, na);
  n += na;
  row[n++] = '\n';
  out.reserve(out.size() + name.size() + n);
  out += name;
  out.append(row, n);
}

// A number with a comma between each group of three digits: 305,152.
std::string grouped(unsigned long v) {
  std::string d = std::to_string(v);
  for (size_t i = d.size(); i > 3; i -= 3) d.insert(i - 3, ",");
  return d;
}

// The long listing of a mounted disk (-l): a line with the disk's number (in a file of
// several), name, layout and dialect; per file its NAME.EXT, type, clusters, real length
// in bytes and addresses; a line of totals and free space.
void long_listing(std::string& out, unsigned n, const DiskSlot& slot, Volume& vol) {
  const DiskHeader& h = slot.header;
  const std::string name = disk_name_text(h);
  if (n) out += "Disk " + std::to_string(n) + (slot.member.empty() ? "" : " (" + slot.member + ")") + ": ";
  out += (name.empty() ? std::string("(no name)") : "\"" + name + "\"") + ", " + vol_layout(vol).name + ", " +
         dialect_name(vol.os_type) + (h.write_protect == kD88Protected ? ", write-protected\n" : "\n");
  out += "Name        Type  Flags  Clusters    Length  Addr\n";
  const std::vector<long> len = entry_lengths(vol);
  unsigned long total = 0, clusters = 0;
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    char addr[16];
    addr_text(e, addr);
    const std::string dotted = dotted_text(e.name);
    out += dotted;
    const size_t width = columns(dotted);
    out.append(width < 12 ? 12 - width : 1, ' ');
    const std::string bytes = len[r] < 0 ? std::string("?") : grouped(static_cast<unsigned long>(len[r]));
    out += type_letter(e.type);
    out += "     ";
    out += flag_letters(e);
    out += "    ";
    right_aligned(out, e.cluster_count, 8);
    out += "  ";
    right_aligned(out, bytes.data(), bytes.size(), 8);
    out += "  ";
    out += addr;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
    total += len[r] < 0 ? 0 : static_cast<unsigned long>(len[r]);
    clusters += e.cluster_count;
  }
  const unsigned free_n = free_clusters(vol.image, vol.fat);  // what a put can fill
  out += std::to_string(vol.catalog_count) + (vol.catalog_count == 1 ? " file, " : " files, ") + grouped(total) +
         " bytes in " + std::to_string(clusters) + (clusters == 1 ? " cluster; " : " clusters; ") +
         std::to_string(free_n) + (free_n == 1 ? " cluster" : " clusters") + " free (" +
         grouped(static_cast<unsigned long>(free_n) * cluster_size(vol_layout(vol))) + " bytes)\n";
}

// A tape's listing: per file in tape order its name, type, length in bytes, addresses
// (machine language) and position on the tape; in JSON the fields of a disk's entries that
// apply, with "position" and "damaged". The reader's findings go to stderr (exit status 1).
void list_tape(const LsArgs& a, Volume& vol, DiskJob& j, const std::string& path) {
  const Tape& t = *vol.tape;
  if (tape_said(vol, path) != 0) j.status = 1;
  if (a.json || a.jsonl) {
    tape_json(vol, path, j.out);
    if (a.jsonl) j.out += '\n';
    return;
  }
  if (a.bare) {
    for (unsigned r = 0; r < vol.catalog_count; ++r) j.out += tape_display_name(t.files[r]) + "\n";
    return;
  }
  if (a.images.size() > 1) {
    if (j.image > 0) j.out += '\n';
    j.out += path + ":\n";
  }
  j.out += std::string("Cassette tape (") + tape_kind_name(t) + ")\nFilename   Attr  Length  Addr       Position\n";
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    const TapeFile& f = t.files[r];
    char addr[16], row[64];
    addr_text(e, addr);
    const std::string name = tape_display_name(f);
    const size_t width = columns(name);
    j.out += name;
    j.out.append(width < 9 ? 11 - width : 2, ' ');
    const long n = static_cast<long>(f.data.size());
    std::snprintf(row, sizeof row, "%c  %7ld  %-9s  %8lu", type_letter(e.type), n, addr,
                  static_cast<unsigned long>(f.position));
    j.out += row;
    if (f.damaged) j.out += "  damaged";
    j.out += '\n';
  }
}

// One disk's part of the listing (or its image's, when it could not be opened).
void list_disk(const LsArgs& a, Volume& vol, CliSink& sink, DiskJob& j) {
  const std::string& path = a.images[j.image];
  const bool several_disks = j.disks > 1;
  const unsigned n = j.disk, first = a.disk ? a.disk : 1;
  if (!j.mounted) j.status = 1;
  if (j.mounted && vol.tape) {
    list_tape(a, vol, j, path);
    return;
  }
  if (a.json || a.jsonl) {
    if (j.disk == 0) {
      catalog_error_json(path, nullptr, sink.last, sink.last_code, j.out);
    } else if (j.mounted) {
      DiskRecord d;
      catalog_record(vol, path, n, *j.slot, charset_named(a.charset), d);
      if (a.hash && catalog_hashes(vol, d) != 0) j.status = 1;
      catalog_json(d, j.out);
    } else {
      const DiskFacts facts = disk_facts(n, *j.slot);
      catalog_error_json(path, several_disks ? &facts : nullptr, sink.last, sink.last_code, j.out);
    }
    if (a.jsonl) j.out += '\n';
    return;
  }
  if (a.bare) {
    // Of a file of several disks each name as the ENTRY that names it there, N:NAME.EXT.
    const std::string mark = several_disks && a.disk == 0 ? std::to_string(n) + ":" : std::string();
    for (unsigned r = 0; j.mounted && r < vol.catalog_count; ++r) j.out += mark + dotted_text(vol.catalog[r]->name) + "\n";
    return;
  }
  if (!j.mounted && (!several_disks || !j.slot)) return;
  if (a.images.size() > 1 && n == first) {
    if (j.image > 0) j.out += '\n';
    j.out += path + ":\n";
  }
  if (several_disks && n > first) j.out += '\n';
  if (several_disks && !a.long_form) {
    const std::string name = disk_name_text(j.slot->header);
    j.out += "Disk " + std::to_string(n) + (j.slot->member.empty() ? "" : " (" + j.slot->member + ")") + ":" +
             (name.empty() ? "" : " " + name) + "\n";
  }
  if (!j.mounted) return;
  if (a.long_form) {
    long_listing(j.out, several_disks ? n : 0, *j.slot, vol);
    return;
  }
  j.out.reserve(j.out.size() + 64 + 40 * static_cast<size_t>(vol.catalog_count));
  j.out += dialect_name(vol.os_type);
  j.out += "\nFilename   Attr  Size  Addr\n";
  for (unsigned r = 0; r < vol.catalog_count; ++r) text_row(j.out, *vol.catalog[r], charset_named(a.charset));
}

}  // namespace

int cmd_ls(const LsArgs& a) {
  DiskPrinter out{a.json, a.images.size(), a.disk};
  for_each_disk(
      a.images, a.disk, [&](Volume& vol, CliSink& sink, DiskJob& j) { list_disk(a, vol, sink, j); },
      [&](DiskJob& j) { out.print(j); }, (a.long_form || a.json || a.jsonl));
  return out.finish();
}
