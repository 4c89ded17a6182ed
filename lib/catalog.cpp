/*
 * Turns a mounted volume into catalogue records and JSON text. For a disk, catalog_record joins
 * the header's facts, the free space, the directory's rows and what must be read from the files;
 * catalog_hashes can then add digests to that record, and catalog_json formats it without touching
 * the volume. A tape takes a shorter path, as tape_json writes straight from the volume. Rows,
 * lengths, dialects and host names are separate lists joined by catalogue row, so they must keep
 * the same order and size.
 */
#include "lib/catalog.h"

#include "image/digest.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "lib/disks.h"
#include "lib/names.h"
#include "lib/tapes.h"
#include "lib/text.h"
#include "render/render.h"
#include "volume/space.h"

namespace {

// The flags of an entry: their letters for -l and their names for JSON.
struct FlagName {
  uint8_t bit;
  char letter;
  const char* name;
};
// The order here sets both the order of the letters in a listing and that of the names in JSON.
constexpr FlagName kFlagNames[] = {
    {ATTR_READ_ONLY, 'R', "read-only"}, {ATTR_PROTECTED, 'P', "protected"}, {ATTR_VERIFY, 'V', "read-after-write"}};

void json_flags(std::string& out, uint8_t flags) {
  out += ",\"flags\":[";
  bool first = true;
  for (const FlagName& f : kFlagNames) {
    if (!(flags & f.bit)) continue;
    if (!first) out += ',';
    out += '"';
    out += f.name;
    out += '"';
    first = false;
  }
  out += ']';
}

// The text handed to json_field before a number often closes the string of the field before it, as
// the quote ahead of attr closes type. Moving or removing one line can therefore break its
// neighbour.
void json_entry(std::string& out, const EntryRecord& e) {
  json_field(out, "{\"row\":", e.row);
  out += ",\"name\":";
  json_string(out, e.name);
  out += ",\"dotted\":";
  json_string(out, e.dotted);
  out += ",\"type\":\"";
  out += e.type;
  json_field(out, "\",\"attr\":", e.attr);
  json_flags(out, e.flags);
  json_field(out, ",\"first_cluster\":", e.first_cluster);
  json_field(out, ",\"clusters\":", e.clusters);
  json_field(out, ",\"bytes\":", e.bytes);
  // Only a negative length becomes null; an empty file is written as 0.
  if (e.length < 0)
    out += ",\"length\":null";
  else
    json_field(out, ",\"length\":", static_cast<unsigned>(e.length));
  json_field(out, ",\"start\":", e.start);
  json_field(out, ",\"end\":", e.end);
  json_field(out, ",\"exec\":", e.exec);
  out += ",\"addr\":\"";
  out += e.addr;
  out += "\",\"host_name\":";
  json_string(out, e.host_name);
  out += ",\"dialect\":\"";
  out += e.dialect;
  out += '"';
  // Three outcomes are kept apart: a digest, null for a file that could not be read, and no key at
  // all when no hash was asked for.
  if (!e.sha1.empty())
    out += ",\"sha1\":\"" + e.sha1 + '"';
  else if (e.sha1_failed)
    out += ",\"sha1\":null";
  out += '}';
}

// Each field here starts with a comma, so the caller must already have opened the object and
// written a field.
void json_disk_fields(std::string& out, const DiskFacts& f) {
  json_field(out, ",\"disk\":", f.disk);
  // Where the disk came from, when not from a D88 file itself: an archive's member, a raw image.
  if (!f.member.empty()) {
    out += ",\"member\":";
    json_string(out, f.member);
  }
  if (f.raw) out += ",\"raw\":true";
  out += ",\"disk_name\":";
  json_string(out, f.name);
  out += ",\"media\":\"";
  out += f.media;
  out += f.write_protected ? "\",\"write_protected\":true" : "\",\"write_protected\":false";
}

}  // namespace

std::string flag_letters(const CatalogEntry& e) {
  std::string s;
  // Each flag keeps its column: an entry with only the protected bit set gives "-P-".
  for (const FlagName& f : kFlagNames) s += (e.flags & f.bit) ? f.letter : '-';
  return s;
}

DiskFacts disk_facts(unsigned n, const DiskSlot& s) {
  const DiskHeader& h = s.header;
  DiskFacts f;
  f.disk = n;
  f.member = s.member;
  f.raw = s.raw;
  f.name = disk_name_utf8(h);
  // A name that fills the whole field has no NUL, so the length is bounded by the field's size.
  f.name_bytes.assign(h.name, strnlen(h.name, sizeof h.name));
  f.media = media_name(h.media);
  f.write_protected = h.write_protect == kD88Protected;
  return f;
}

// n must lie in 1 .. disks.size(); it is not tested here, and 0 would index far outside the list.
DiskFacts file_disk_facts(const OpenedFile& f, unsigned n) { return disk_facts(n, f.disks[n - 1]); }

void catalog_rows(const Volume& vol, Charset cs, std::vector<EntryRecord>& out) {
  // Every record is reset first, so a list used again keeps no length, host name or digest from
  // its last filling.
  out.assign(vol.catalog_count, EntryRecord());
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    EntryRecord& x = out[r];
    char addr[16];
    addr_text(e, addr);
    x.row = r;
    x.name = name_text(e.name, cs);
    x.dotted = dotted_text(e.name);
    x.type = type_letter(e.type);
    x.attr = e.attr;
    x.flags = e.flags;
    x.first_cluster = e.first_cluster;
    x.clusters = e.cluster_count;
    x.bytes = e.size_bytes;
    // On a tape, first_cluster serves as the index into the tape's files. For a disk the length
    // stays -1 until catalog_record fills it in.
    if (vol.tape && e.first_cluster < vol.tape->files.size())
      x.length = static_cast<long>(vol.tape->files[e.first_cluster].data.size());
    x.start = e.start_addr;
    x.end = e.end_addr;
    x.exec = e.exec_addr;
    x.addr = addr;
    x.program_name = e.clean_name;
    char name[10], safe[12];
    entry_file_name(e, name);
    safe_host_name(name, safe);
    x.program_file_name = safe;
  }
}

void file_rows(const OpenedFile& f, Charset cs, std::vector<EntryRecord>& out) {
  // The list is emptied here too, so a caller does not go on showing the rows of an earlier disk.
  if (!f.open) {
    out.clear();
    return;
  }
  catalog_rows(f.vol, cs, out);
}

const char* file_dialect(const OpenedFile& f) { return dialect_name(f.vol.os_type); }

// Two passes over the catalogue: the first finds the largest buffer and the total to be read, the
// second works out the lengths. Each result starts as -1 and each dialect as the disk's, so a file
// that cannot be read simply keeps those values.
std::vector<long> entry_lengths(Volume& vol, std::vector<uint8_t>* dialects) {
  std::vector<long> out(vol.catalog_count, -1);
  if (dialects) dialects->assign(vol.catalog_count, vol.os_type);
  // The sink is silenced while the files are read and put back before the return. A new early
  // return in between would leave the volume mute.
  const MessageSink sink = vol.sink;
  vol.sink = MessageSink{nullptr, nullptr};
  // Where the files whose bytes tell their lengths (ASCII files, BASIC programs) fill a
  // good part of the disk, the disk is read whole at once.
  uint32_t largest = 0;
  uint64_t wanted = 0;
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    if (e.type != TYPE_ASCII && e.type != TYPE_BASIC) continue;
    largest = std::max(largest, e.size_bytes);
    wanted += e.size_bytes;
  }
  std::unique_ptr<DiskHold> hold;
  // Good part means more than an eighth: for an image of 327,680 bytes, over 40,960 bytes wanted.
  // The hold lasts until the function returns, so it covers the reading loop below.
  if (!vol.tape && wanted > (vol.image.end - vol.image.base) / 8) hold.reset(new DiskHold(vol));
  // One buffer, sized for the largest of these files, serves every read in turn.
  std::unique_ptr<uint8_t[]> content(new uint8_t[largest ? largest : 1]);
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    if (e.type != TYPE_ASCII && e.type != TYPE_BASIC) {  // the catalogue tells it
      out[r] = static_cast<long>(entry_length(e, nullptr, vol.os_type));
    } else if (read_program(vol, e, content.get()) == 0) {
      out[r] = static_cast<long>(entry_length(e, content.get(), vol.os_type));
      if (dialects && e.type == TYPE_BASIC) (*dialects)[r] = program_dialect(content.get(), e.size_bytes, vol.os_type);
    }
  }
  vol.sink = sink;
  return out;
}

void catalog_record(Volume& vol, const std::string& image, unsigned n, const DiskSlot& s, Charset cs,
                    DiskRecord& out) {
  out.image = image;
  out.facts = disk_facts(n, s);
  out.layout = vol_layout(vol).name;
  out.os_type = vol.os_type;
  out.dialect = dialect_name(vol.os_type);
  // Free: the clusters a put can fill (volume/space.h).
  out.free_clusters = free_clusters(vol.image, vol.fat);
  out.free_bytes = out.free_clusters * cluster_size(vol_layout(vol));
  const std::vector<std::string> hosts = host_names(vol, false);
  std::vector<uint8_t> dialects;
  const std::vector<long> len = entry_lengths(vol, &dialects);
  // This resets the entries, so it must come before the loop that adds lengths, host names and
  // dialects.
  catalog_rows(vol, cs, out.entries);
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    EntryRecord& x = out.entries[r];
    x.length = len[r];
    x.host_name = hosts[r];
    x.dialect = basic_dialect_name(dialects[r]);
  }
}

void catalog_json(const DiskRecord& d, std::string& out) {
  // A hundred entries reserve 512 + 38,400 = 38,912 bytes more, which spares repeated growth of
  // the string.
  out.reserve(out.size() + 512 + 384 * d.entries.size());  // an entry takes about 300 bytes
  out += "{\"image\":";
  json_string(out, d.image);
  json_disk_fields(out, d.facts);
  out += ",\"layout\":\"";
  out += d.layout;
  // Any type other than OS_MICRO is written as 1.
  out += d.os_type == OS_MICRO ? "\",\"os_type\":2" : "\",\"os_type\":1";
  out += ",\"dialect\":\"";
  out += d.dialect;
  json_field(out, "\",\"free_clusters\":", d.free_clusters);
  json_field(out, ",\"free_bytes\":", d.free_bytes);
  out += ",\"entries\":[";
  for (size_t r = 0; r < d.entries.size(); ++r) {
    if (r) out += ',';
    json_entry(out, d.entries[r]);
  }
  out += "]}";
}

void catalog_error_json(const std::string& image, const DiskFacts* facts, const std::string& error,
                        const char* error_code, std::string& out) {
  out += "{\"image\":";
  json_string(out, image);
  if (facts) json_disk_fields(out, *facts);
  out += ",\"error\":";
  json_string(out, error);
  out += ",\"error_code\":\"";
  // The code goes in without escaping, unlike the error text, so it must be a non-null string free
  // of quotes, backslashes and control characters.
  out += error_code;
  out += "\"}";
}

int tape_said(Volume& vol, const std::string& path) {
  const Tape& t = *vol.tape;
  int said = report_tape_findings(vol) != 0 ? 1 : 0;
  // Only the first catalog_count files have a row; tape_json leaves out those beyond, which is why
  // they are reported here.
  if (t.files.size() > vol.catalog_count) {
    report(vol, MSG_CLI_TAPE_TOO_MANY, {path, vol.catalog_count, t.files.size()});
    said = 1;
  }
  return said;
}

void tape_json(Volume& vol, const std::string& path, std::string& out) {
  const Tape& t = *vol.tape;
  std::vector<uint8_t> dialects;
  // Called only for the dialects: the lengths it returns are dropped, since a tape's file carries
  // its own data size.
  entry_lengths(vol, &dialects);
  const std::vector<std::string> hosts = host_names(vol, false);
  out += "{\"image\":";
  json_string(out, path);
  out += ",\"tape\":\"";
  out += tape_kind_name(t);
  json_field(out, "\",\"tape_bytes\":", static_cast<unsigned>(t.stream.size()));
  out += ",\"entries\":[";
  for (unsigned r = 0; r < vol.catalog_count; ++r) {
    const CatalogEntry& e = *vol.catalog[r];
    // Row r of the catalogue must stand for file r of the tape, as the fields below are drawn from
    // both.
    const TapeFile& f = t.files[r];
    char addr[16];
    addr_text(e, addr);
    if (r) out += ',';
    json_field(out, "{\"row\":", r);
    // The fields of a disk's entries that a tape's file has, in their order: its name has no
    // extension, so its dotted form is the name.
    const std::string name = tape_display_name(f);
    out += ",\"name\":";
    json_string(out, name);
    out += ",\"dotted\":";
    json_string(out, name);
    out += ",\"type\":\"";
    out += type_letter(e.type);
    json_field(out, "\",\"attr\":", e.attr);
    json_flags(out, e.flags);
    json_field(out, ",\"bytes\":", e.size_bytes);
    json_field(out, ",\"length\":", static_cast<unsigned>(f.data.size()));
    json_field(out, ",\"start\":", e.start_addr);
    json_field(out, ",\"end\":", e.end_addr);
    out += ",\"addr\":\"";
    out += addr;
    out += "\",\"host_name\":";
    json_string(out, hosts[r]);
    out += ",\"dialect\":\"";
    out += basic_dialect_name(dialects[r]);
    json_field(out, "\",\"position\":", static_cast<unsigned>(f.position));
    out += f.damaged ? ",\"damaged\":true}" : ",\"damaged\":false}";
  }
  out += "]}";
}

int catalog_hashes(Volume& vol, DiskRecord& d) {
  int status = 0;
  std::string content;
  for (EntryRecord& e : d.entries) {
    // The row is tested first, so a record that does not fit this catalogue is marked as failed
    // and never used as an index. One failure does not stop the loop: later entries are still
    // hashed, and the status stays 1.
    if (e.row >= vol.catalog_count || read_entry(vol, *vol.catalog[e.row], content) != 0) {
      e.sha1_failed = true;
      status = 1;
      continue;
    }
    Sha1 s;
    s.update(content.data(), content.size());
    uint8_t digest[20];
    s.finish(digest);
    // The 20 bytes of the digest become 40 hex digits.
    e.sha1 = hex_lower(digest, sizeof digest);
  }
  return status;
}
