/*
 * Gathers the findings of a mounted disk or tape into a DiskReport and writes that report as lines
 * of text or as a JSON object. check_disk fills in the names along with the findings, because a
 * finding holds only catalogue row numbers, which both writers look up in the report's names. A
 * disk's FAT findings come before its duplicate names; a tape gives the findings its reader left.
 * When a report is marked as failed, neither writer looks at its findings.
 */
#include "lib/check.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "host/text.h"
#include "lib/say.h"
#include "lib/tapes.h"
#include "lib/text.h"

namespace {

// A text of check's, in the language of the tool.
std::string say(uint16_t id, std::initializer_list<MsgArg> args = {}) {
  return say_text(id, args);
}

// The findings of the volume's FAT health check (volume/fat.h), in its order, as text.
void check_fat(Volume& vol, std::vector<Finding>& out) {
  const DiskLayout& l = vol_layout(vol);
  auto buf = std::make_unique<uint8_t[]>(kMaxClusterSize);
  // The mount has searched this cluster's track already; read again, nothing is walked.
  const bool copies = read_cl(vol, system_cluster(l, l.fat_sector), buf.get()) == 0;
  // The view takes a pointer to this list, so it must live until fat_check has returned.
  std::vector<uint8_t> first(vol.catalog_count);
  for (unsigned row = 0; row < vol.catalog_count; ++row) first[row] = vol.catalog[row]->first_cluster;
  FatView view{vol.fat, {nullptr, nullptr}, first.data(), vol.catalog_count};
  // One cluster read serves both copies. If that read failed, their pointers stay null and the
  // check goes on with the FAT held in memory.
  for (unsigned k = 0; copies && k < 2; ++k) view.copies[k] = buf.get() + system_offset(l, l.fat_copies[k]);
  // The list is made at full size, passed with that size as its limit, then cut to the number
  // returned. Ten entries give room for 2 + 10 + 256 = 268 findings.
  std::vector<FatFinding> found(2 + vol.catalog_count + 256);
  found.resize(fat_check(view, l, false, found.data(), static_cast<unsigned>(found.size())));
  const unsigned last = l.clusters - 1;
  for (const FatFinding& f : found) {
    // Indexed by the finding's kind, so the names must stand in the order of the FIND_ values. A
    // new kind needs a name here and a case below, or it would take the text for unreachable.
    static const char* const kKinds[] = {"fat_copy", "first_cluster", "past_end", "end_code",
                                         "loop",     "shared",        "unreachable"};
    Finding g(kKinds[f.kind]);
    g.file = f.file;
    g.cluster = f.cluster;
    g.other = f.other;
    switch (f.kind) {
      case FIND_FAT_COPY: g.text = say(MSG_CHECK_FAT_COPY, {f.value, f.count}); break;
      case FIND_FIRST_CLUSTER: g.text = say(MSG_CHECK_FIRST_CLUSTER, {last}); break;
      case FIND_PAST_END: g.text = say(MSG_CHECK_PAST_END, {f.value, last}); break;
      case FIND_END_CODE: g.text = say(MSG_CHECK_END_CODE, {f.value, FAT_END + l.sectors_per_cluster}); break;
      case FIND_LOOP: g.text = say(MSG_CHECK_LOOP); break;
      // Here other is a catalogue row, used directly as an index.
      case FIND_SHARED: g.text = say(MSG_CHECK_SHARED, {clean_text(vol.catalog[f.other]->name)}); break;
      default: g.text = say(MSG_CHECK_UNREACHABLE, {f.value}); break;
    }
    out.push_back(g);
  }
}

// Two entries of one name: each later one with the first that holds its name.
void check_names(const Volume& vol, std::vector<Finding>& out) {
  // A directory holds a few hundred entries at most: each is set against those before it,
  // its nine bytes as a word of the first eight and the ninth.
  std::vector<uint64_t> heads(vol.catalog_count);
  std::vector<uint8_t> ninths(vol.catalog_count);
  for (unsigned row = 0; row < vol.catalog_count; ++row) {
    // Copied rather than read through a cast, as a name need not be aligned for a 64-bit word. The
    // words are only compared for equality, so byte order does not matter.
    std::memcpy(&heads[row], vol.catalog[row]->name, 8);
    ninths[row] = static_cast<uint8_t>(vol.catalog[row]->name[8]);
  }
  for (unsigned row = 0; row < vol.catalog_count; ++row) {
    const uint64_t head = heads[row];
    const uint8_t ninth = ninths[row];
    // The row itself stands for no earlier match. With one name in rows 2, 5 and 9, the findings
    // are 5 with 2 and 9 with 2, never 9 with 5.
    unsigned first = row;
    for (unsigned k = 0; k < row; ++k)
      if (heads[k] == head && ninths[k] == ninth) {
        first = k;
        break;
      }
    if (first == row) continue;
    Finding g("duplicate");
    g.file = static_cast<int>(row);
    g.other = static_cast<int>(first);
    g.has_cluster = false;
    g.text = say(MSG_CHECK_DUPLICATE, {first, row});
    out.push_back(g);
  }
}


}  // namespace

void check_disk(Volume& vol, DiskReport& r) {
  if (vol.tape) {
    r.layout = tape_kind_name(*vol.tape);
    for (unsigned i = 0; i < vol.catalog_count; ++i) r.names.push_back(tape_display_name(vol.tape->files[i]));
    for (const TapeFinding& t : vol.tape->findings) {
      Finding g(msg_code(t.id));
      const int row = tape_finding_row(t);
      // A tape can hold more files than the catalogue has rows. Such a file has no entry in names,
      // so its finding is tied to no file instead of indexing past the list.
      g.file = row < static_cast<int>(vol.catalog_count) ? row : -1;
      g.has_cluster = false;  // a tape has none
      Message m;
      m.id = t.id;
      m.argc = t.argc;
      for (unsigned k = 0; k < t.argc; ++k) m.arg[k] = MsgArg(t.arg[k]);
      g.text = msg_text(m, say_lang());
      r.findings.push_back(g);
    }
  } else {
    r.layout = vol_layout(vol).name;
    // Each entry's name as clean_text gives it, from the cleaned bytes the catalogue holds.
    r.names.reserve(vol.catalog_count);
    for (unsigned i = 0; i < vol.catalog_count; ++i) {
      const char* clean = vol.catalog[i]->clean_name;
      r.names.emplace_back();
      pc88_to_utf8(clean, std::strlen(clean), r.names.back());
    }
    check_fat(vol, r.findings);
    check_names(vol, r.findings);
  }
}

void check_text(const DiskReport& r, bool quiet, std::string& out) {
  std::string where = r.image + (r.several ? " " + say(MSG_CHECK_DISK, {r.disk}) : "");
  if (r.failed) return;  // the messages are on stderr
  if (r.findings.empty()) {
    // Quiet drops only this line; findings are printed either way.
    if (!quiet) out += where + ": " + say(MSG_CHECK_CLEAN) + "\n";
    return;
  }
  for (const Finding& f : r.findings) {
    out += where + ": ";
    if (f.file >= 0) out += r.names[f.file] + ": ";
    if (f.has_cluster) out += say(MSG_CHECK_CLUSTER, {f.cluster}) + ": ";
    out += f.text + "\n";
  }
}

void check_json(const DiskReport& r, std::string& out) {
  out += "{\"image\":";
  json_string(out, r.image);
  out += ",\"disk\":" + std::to_string(r.disk);
  if (r.failed) {
    out += ",\"error\":";
    json_string(out, r.error);
    out += ",\"error_code\":\"";
    out += r.error_code;
    out += "\"}";
    return;
  }
  out += ",\"layout\":\"";
  out += r.layout;
  // Clean is worked out from the empty list, so it cannot disagree with the findings that follow.
  out += r.findings.empty() ? "\",\"clean\":true" : "\",\"clean\":false";
  out += ",\"findings\":[";
  for (size_t i = 0; i < r.findings.size(); ++i) {
    const Finding& f = r.findings[i];
    if (i) out += ',';
    out += "{\"kind\":\"";
    out += f.kind;
    out += '"';
    if (f.has_cluster) out += ",\"cluster\":" + std::to_string(f.cluster);
    // Row 0 is a real file, hence the test against 0 and not for truth. Keys that do not apply are
    // left out, not written as null.
    if (f.file >= 0) {
      out += ",\"file\":";
      json_string(out, r.names[f.file]);
    }
    if (f.other >= 0) {
      out += ",\"other\":";
      json_string(out, r.names[f.other]);
    }
    out += ",\"text\":";
    json_string(out, f.text);
    out += '}';
  }
  out += "]}";
}

