// toruvo ls: the catalogue of each image, as the Windows program's file list shows it.
//
// A collection of thousands of images is listed in one call, so images are opened and
// catalogued by a few threads at once, a batch at a time; each image's output and
// messages are kept until its turn and then printed in argument order. Memory is bounded
// by the batch, whatever the number of images.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/commands.h"
#include "cli/disks.h"
#include "cli/tapes.h"
#include "cli/names.h"
#include "cli/session.h"
#include "volume/space.h"

void json_string(std::string& out, const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      bool ok = len != 0 && i + len <= n;
      for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
      if (ok) {
        out.append(s, i, len);
        i += len;
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
    }
  }
  out += '"';
}

namespace {

void put_uint(std::string& out, unsigned v) {
  char buf[12];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, static_cast<size_t>(buf + sizeof buf - p));
}

void json_field(std::string& out, const char* key, unsigned v) {
  out += key;
  put_uint(out, v);
}

// The real length of each file (entry_length), read from the disk; -1 where its chain
// cannot be read (ls reports nothing of it: that is check's work). With `dialects`, also
// each file's dialect (program_dialect for a BASIC program, else the disk's). Where the
// files whose bytes tell their lengths (ASCII files, BASIC programs) fill a good part of
// the disk, the disk is read whole at once.
std::vector<long> lengths(Volume& vol, CliSink& sink, std::vector<uint8_t>* dialects = nullptr) {
  std::vector<long> out(vol.catalog_count, -1);
  if (dialects) dialects->assign(vol.catalog_count, vol.os_type);
  std::string* defer = sink.defer;
  std::string quiet;
  sink.defer = &quiet;
  const unsigned count = sink.count;
  uint32_t largest = 0;
  uint64_t wanted = 0;
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    if (e.type != TYPE_ASCII && e.type != TYPE_BASIC) continue;
    largest = std::max(largest, e.size_bytes);
    wanted += e.size_bytes;
  }
  if (!vol.tape && wanted > (vol.image.end - vol.image.base) / 8) hold_disk(vol);
  std::unique_ptr<uint8_t[]> content(new uint8_t[largest ? largest : 1]);
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    if (e.type != TYPE_ASCII && e.type != TYPE_BASIC) {  // the catalogue tells it
      out[r] = static_cast<long>(entry_length(e, nullptr, vol.os_type));
    } else if (read_entry(vol, e, content.get()) == 0) {
      out[r] = static_cast<long>(entry_length(e, content.get(), vol.os_type));
      if (dialects && e.type == TYPE_BASIC) (*dialects)[r] = program_dialect(content.get(), e.size_bytes, vol.os_type);
    }
  }
  sink.defer = defer;
  sink.count = count;
  return out;
}

// Free clusters of the mounted disk: those a put can fill (volume/space.h).
unsigned disk_free_clusters(Volume& vol) { return free_clusters(vol.image, vol.fat); }

void json_entry(std::string& out, unsigned row, const CatalogEntry& e, Charset cs, const std::string& host,
                long length, uint8_t dialect) {
  char addr[16];
  addr_text(e, addr);
  json_field(out, "{\"row\":", row);
  out += ",\"name\":";
  json_string(out, display_name(e, cs));
  out += ",\"dotted\":";
  json_string(out, entry_dotted(e));
  out += ",\"type\":\"";
  out += type_letter(e.type);
  json_field(out, "\",\"attr\":", e.attr);
  json_field(out, ",\"first_cluster\":", e.first_cluster);
  json_field(out, ",\"clusters\":", e.cluster_count);
  json_field(out, ",\"bytes\":", e.size_bytes);
  if (length < 0)
    out += ",\"length\":null";
  else
    json_field(out, ",\"length\":", static_cast<unsigned>(length));
  json_field(out, ",\"start\":", e.start_addr);
  json_field(out, ",\"end\":", e.end_addr);
  json_field(out, ",\"exec\":", e.exec_addr);
  out += ",\"addr\":\"";
  out += addr;
  out += "\",\"host_name\":";
  json_string(out, host);
  out += ",\"dialect\":\"";
  out += basic_dialect_name(dialect);
  out += "\"}";
}

// Terminal columns of a UTF-8 text: kanji and other wide characters take two, the rest
// (half-width katakana, graphics) one.
size_t columns(const std::string& s) {
  size_t width = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t u = c;
    size_t n = 1;
    if (c >= 0xF0) {
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      n = 3;
      u = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
    } else if (c >= 0xC0) {
      n = 2;
    }
    const bool wide = n == 4 || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                      (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF01 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6);
    width += wide ? 2 : 1;
    i += n;
  }
  return width;
}

// A row of the text listing; the Filename column is padded to nine columns (katakana are
// one column wide, kanji two).
void text_row(std::string& out, const CatalogEntry& e, Charset cs) {
  char addr[16];
  addr_text(e, addr);
  std::string name = display_name(e, cs);
  const size_t width = columns(name);
  out += name;
  out.append(width < 9 ? 11 - width : 2, ' ');
  out += type_letter(e.type);
  char size[24];
  std::snprintf(size, sizeof size, "  %4u  ", e.cluster_count);
  out += size;
  out += addr;
  out += '\n';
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
void long_listing(std::string& out, unsigned n, const DiskSlot& slot, Volume& vol, CliSink& sink) {
  const DiskHeader& h = slot.header;
  const std::string name = disk_name_text(h);
  if (n) out += "Disk " + std::to_string(n) + (slot.member.empty() ? "" : " (" + slot.member + ")") + ": ";
  out += (name.empty() ? std::string("(no name)") : "\"" + name + "\"") + ", " + vol_layout(vol).name + ", " +
         dialect_name(vol.os_type) + (h.write_protect == 0x10 ? ", write-protected\n" : "\n");
  out += "Name        Type  Clusters    Length  Addr\n";
  const std::vector<long> len = lengths(vol, sink);
  unsigned long total = 0, clusters = 0;
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    char addr[16], row[64];
    addr_text(e, addr);
    const std::string dotted = entry_dotted(e);
    out += dotted;
    const size_t width = columns(dotted);
    out.append(width < 12 ? 12 - width : 1, ' ');
    const std::string bytes = len[r] < 0 ? std::string("?") : grouped(static_cast<unsigned long>(len[r]));
    std::snprintf(row, sizeof row, "%c     %8u  %8s  ", type_letter(e.type), e.cluster_count, bytes.c_str());
    out += row;
    out += addr;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
    total += len[r] < 0 ? 0 : static_cast<unsigned long>(len[r]);
    clusters += e.cluster_count;
  }
  const unsigned free_n = disk_free_clusters(vol);
  out += std::to_string(vol.catalog_count) + (vol.catalog_count == 1 ? " file, " : " files, ") + grouped(total) +
         " bytes in " + std::to_string(clusters) + (clusters == 1 ? " cluster; " : " clusters; ") +
         std::to_string(free_n) + (free_n == 1 ? " cluster" : " clusters") + " free (" +
         grouped(static_cast<unsigned long>(free_n) * cluster_size(vol_layout(vol))) + " bytes)\n";
}

// The header facts of a disk in a file of several, or of any disk in JSON.
void json_disk_fields(std::string& out, unsigned n, const DiskHeader& h, const DiskSlot* slot = nullptr) {
  json_field(out, ",\"disk\":", n);
  // Where the disk came from, when not from a D88 file itself: an archive's member, a raw image.
  if (slot && !slot->member.empty()) {
    out += ",\"member\":";
    json_string(out, slot->member);
  }
  if (slot && slot->raw) out += ",\"raw\":true";
  out += ",\"disk_name\":";
  json_string(out, disk_name_utf8(h));
  out += ",\"media\":\"";
  out += media_name(h.media);
  out += h.write_protect == 0x10 ? "\",\"write_protected\":true" : "\",\"write_protected\":false";
}

void json_disk(std::string& out, const std::string& path, unsigned n, const DiskSlot& slot, Volume& vol,
               CliSink& sink, Charset cs) {
  const DiskHeader& h = slot.header;
  out += "{\"image\":";
  json_string(out, path);
  json_disk_fields(out, n, h, &slot);
  out += ",\"layout\":\"";
  out += vol_layout(vol).name;
  out += vol.os_type == OS_MICRO ? "\",\"os_type\":2" : "\",\"os_type\":1";
  out += ",\"dialect\":\"";
  out += dialect_name(vol.os_type);
  const unsigned free_n = disk_free_clusters(vol);
  json_field(out, "\",\"free_clusters\":", free_n);
  json_field(out, ",\"free_bytes\":", free_n * cluster_size(vol_layout(vol)));
  out += ",\"entries\":[";
  const std::vector<std::string> hosts = host_names(vol, false);
  std::vector<uint8_t> dialects;
  const std::vector<long> len = lengths(vol, sink, &dialects);
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    if (r) out += ',';
    json_entry(out, r, *vol.catalog[r], cs, hosts[r], len[r], dialects[r]);
  }
  out += "]}";
}

// {"image": PATH, "error": TEXT}, with the disk's number and header facts when the file
// holds several.
void json_error(std::string& out, const std::string& path, const DiskSlot* slot, unsigned n, const CliSink& sink) {
  out += "{\"image\":";
  json_string(out, path);
  if (slot) json_disk_fields(out, n, slot->header, slot);
  out += ",\"error\":";
  json_string(out, sink.last);
  out += ",\"error_code\":\"";
  out += sink.last_code;
  out += "\"}";
}

// A tape's listing: per file in tape order its name, type, length in bytes, addresses
// (machine language) and position on the tape; in JSON the fields of a disk's entries that
// apply, with "position" and "damaged". The reader's findings go to stderr (exit status 1).
void list_tape(const LsArgs& a, Volume& vol, CliSink& sink, DiskJob& j, const std::string& path) {
  const Tape& t = *vol.tape;
  if (report_tape_findings(vol) != 0) j.status = 1;
  if (t.files.size() > vol.catalog_count) {
    cli_say(sink, MSG_CLI_TAPE_TOO_MANY, {path, vol.catalog_count, t.files.size()});
    j.status = 1;
  }
  std::vector<uint8_t> dialects;
  lengths(vol, sink, &dialects);
  const std::vector<std::string> hosts = host_names(vol, false);
  if (a.json || a.jsonl) {
    j.out += "{\"image\":";
    json_string(j.out, path);
    j.out += ",\"tape\":\"";
    j.out += tape_kind_name(t);
    json_field(j.out, "\",\"tape_bytes\":", static_cast<unsigned>(t.stream.size()));
    j.out += ",\"entries\":[";
    for (unsigned r = 0; r < vol.catalog_count; ++r) {
      const CatalogEntry& e = *vol.catalog[r];
      const TapeFile& f = t.files[r];
      char addr[16];
      addr_text(e, addr);
      if (r) j.out += ',';
      json_field(j.out, "{\"row\":", r);
      j.out += ",\"name\":";
      json_string(j.out, tape_display_name(f));
      j.out += ",\"type\":\"";
      j.out += type_letter(e.type);
      json_field(j.out, "\",\"attr\":", e.attr);
      json_field(j.out, ",\"bytes\":", e.size_bytes);
      json_field(j.out, ",\"length\":", static_cast<unsigned>(f.data.size()));
      json_field(j.out, ",\"start\":", e.start_addr);
      json_field(j.out, ",\"end\":", e.end_addr);
      j.out += ",\"addr\":\"";
      j.out += addr;
      j.out += "\",\"host_name\":";
      json_string(j.out, hosts[r]);
      j.out += ",\"dialect\":\"";
      j.out += basic_dialect_name(dialects[r]);
      json_field(j.out, "\",\"position\":", static_cast<unsigned>(f.position));
      j.out += f.damaged ? ",\"damaged\":true}" : ",\"damaged\":false}";
    }
    j.out += "]}";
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
    list_tape(a, vol, sink, j, path);
    return;
  }
  if (a.json || a.jsonl) {
    if (j.disk == 0)
      json_error(j.out, path, nullptr, 0, sink);
    else if (j.mounted)
      json_disk(j.out, path, n, *j.slot, vol, sink, charset_named(a.charset));
    else
      json_error(j.out, path, several_disks ? j.slot : nullptr, n, sink);
    if (a.jsonl) j.out += '\n';
    return;
  }
  if (a.bare) {
    for (unsigned r = 0; j.mounted && r < vol.catalog_count; ++r) j.out += entry_dotted(*vol.catalog[r]) + "\n";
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
    long_listing(j.out, several_disks ? n : 0, *j.slot, vol, sink);
    return;
  }
  j.out += dialect_name(vol.os_type);
  j.out += "\nFilename   Attr  Size  Addr\n";
  for (unsigned r = 0; r < vol.catalog_count; ++r) text_row(j.out, *vol.catalog[r], charset_named(a.charset));
}

}  // namespace

int cmd_ls(const LsArgs& a) {
  DiskPrinter out{a.json, a.images.size(), a.disk};
  for_each_disk(
      a.images, a.disk, [&](Volume& vol, CliSink& sink, DiskJob& j) { list_disk(a, vol, sink, j); },
      [&](DiskJob& j) { out.print(j); });
  return out.finish();
}
