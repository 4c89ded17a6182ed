/*
 * Describes an image file as text or JSON, one disk or tape at a time. describe_file opens the
 * file, then for each disk reads the raw bytes, tries to mount it, walks the bytes for tracks and
 * sectors, and hands the results to put_text or put_json. A failed mount does not end the run: the
 * bytes are walked anyway and the mount's last message becomes the reason given. One Volume serves
 * all the disks of a file, so each disk is written out before the next is mounted.
 */
#include "lib/info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "image/d88.h"
#include "image/digest.h"
#include "image/tracks.h"
#include "lib/disks.h"
#include "lib/say.h"
#include "lib/tapes.h"
#include "lib/text.h"

namespace {

// Masked to one byte, so there are two digits whatever comes in: 5 gives 0x05 and 0x120 gives
// 0x20.
std::string hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v & 0xFF);
  return b;
}

// Irregular sector headers listed one by one up to kListedIrregular; of more, each kind
// and the first kShownIrregular.
constexpr size_t kListedIrregular = 32, kShownIrregular = 10;

// A comma goes before a digit when the count of digits from it to the end is a multiple of three.
// 1234567 has 6 left at index 1 and 3 left at index 4, giving 1,234,567. Index 0 is excluded so
// that 123 does not start with a comma.
std::string grouped(size_t v) {
  const std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Why the reader took the layout it mounted the disk in.
std::string layout_reason(const Volume& vol, const DiskHeader& h) {
  const DiskLayout& l = vol_layout(vol);
  std::string reserved;
  // Joins the numbers as a sentence would: 0, 1, 2 gives "0, 1 and 2", and two numbers are joined
  // by "and" alone.
  for (unsigned i = 0; i < l.reserved_count; ++i)
    reserved += (i ? (i + 1 == l.reserved_count ? " and " : ", ") : "") + std::to_string(l.reserved[i]);
  std::string why = "its FAT (C" + std::to_string(l.system_cylinder) + " H" + std::to_string(l.system_head) +
                    " sector " + std::to_string(l.fat_sector) + ") reads and marks cluster" +
                    (l.reserved_count > 1 ? "s " : " ") + reserved + " reserved";
  // A 2D disk is done here; the FAT copies and the media byte are brought in as evidence for the
  // other layouts only.
  if (vol.image.layout == LAYOUT_2D) return "read as 2D, the first layout tried: " + why;
  why += ", its copies in sectors " + std::to_string(l.fat_copies[0]) + " and " + std::to_string(l.fat_copies[1]) +
         " agree";
  // The media byte tells only 2D, 2DD and 2HD apart: 1D has 2D's 0x00.
  std::string alike;
  // Gathers the name of every layout sharing the media byte. The result equals l.name only when no
  // other layout has that byte, which is what the test for "names it" below relies on.
  for (const DiskLayout& other : kLayouts)
    if (other.media == l.media) alike += std::string(alike.empty() ? "" : " and ") + other.name;
  // h.media is what the image's header claims and l.media what the mounted layout expects. They
  // can differ, since the disk is already mounted by the time this text is made.
  if (h.media != l.media)
    why += "; the media byte " + hex2(h.media) + " names another";
  else if (alike != l.name)
    why += "; the media byte " + hex2(h.media) + " is that of " + alike + " alike";
  else
    why += "; the media byte names it";
  if (vol.image.one_step) why += "; cylinder C's track at table index C";
  return "not 2D; " + why;
}

void put_text(std::string& out, const std::string& path, unsigned n, unsigned total, const DiskSlot& s,
              bool mounted, const Volume& vol, const std::string& failure, const DiskWalk& f) {
  // vol is read only when mounted is true, and failure only when it is false. The track and sector
  // figures come from f, so they are printed in both cases.
  const DiskHeader& h = s.header;
  char line[160];
  out += path + ": disk " + std::to_string(n) + " of " + std::to_string(total) + "\n";
  out += "  name           " + (h.name[0] ? "\"" + disk_name_text(h) + "\"" : std::string("(none)")) + "\n";
  out += std::string("  write-protect  ") + (h.write_protect == kD88Protected ? "yes" : "no") + " (" + hex2(h.write_protect) + ")\n";
  out += std::string("  media          ") + media_name(h.media) + " (" + hex2(h.media) + ")\n";
  // The longest line, with a ten-digit size, a twenty-digit offset and the note on the file's end,
  // is about 100 characters, so it fits the buffer uncut.
  std::snprintf(line, sizeof line, "  disk size      %u bytes at offset %llu%s\n", h.disk_size,
                static_cast<unsigned long long>(s.base), s.past_end ? " (runs past the end of the file)" : "");
  out += line;
  if (mounted)
    out += std::string("  layout         ") + vol_layout(vol).name + ", " + dialect_name(vol.os_type) + ": " +
           layout_reason(vol, h) + "\n";
  else
    out += "  layout         none found: " + failure + "\n";
  out += "  tracks         " + std::to_string(f.tracks) + " of " + std::to_string(f.table_entries) +
         " table entries, " + std::to_string(f.sectors) + " sectors\n";
  out += "  sector sizes  ";
  for (const auto& kv : f.sizes) out += " " + std::to_string(kv.first) + " bytes: " + std::to_string(kv.second) + ";";
  // Drops the semicolon after the last size. Without any sizes the last character would be the
  // label's own space, hence the test.
  if (!f.sizes.empty()) out.pop_back();
  out += "\n";
  out += "  irregular      " + (f.irregular.empty() ? std::string("none") : std::to_string(f.irregular.size())) + "\n";
  // A disk of many (every sector with N=0, say) is summed up first: each kind with how many
  // and on which tracks; then the first few, and how many more --json lists.
  const bool many = f.irregular.size() > kListedIrregular;
  // With 32 irregular sectors they are simply listed; from 33 on the summary by kind comes first.
  if (many) {
    struct Kind {
      std::string what;
      size_t count = 0;
      unsigned first = 0, last = 0;
    };
    std::vector<Kind> kinds;
    for (const TrackIrregular& i : f.irregular) {
      // Kinds are told apart by their text alone, so the same finding on different tracks falls
      // into one entry.
      auto k = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& x) { return x.what == i.what; });
      // insert may move the vector's storage, so k is taken from its result. The count starts at 0
      // because the increment below serves new and known kinds alike.
      if (k == kinds.end()) k = kinds.insert(kinds.end(), Kind{i.what, 0, i.track, i.track});
      ++k->count;
      // Lowest and highest track seen, whatever order the sectors come in. A track between the two
      // need not have a sector of this kind.
      k->first = std::min(k->first, i.track);
      k->last = std::max(k->last, i.track);
    }
    // Commonest kind first; the stable sort leaves kinds of equal count in the order they were
    // first met.
    std::stable_sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.count > b.count; });
    for (size_t k = 0; k < kinds.size() && k < kListedIrregular; ++k)
      out += "    " + kinds[k].what + ": " + grouped(kinds[k].count) + (kinds[k].count == 1 ? " sector" : " sectors") +
             (kinds[k].first == kinds[k].last
                  ? ", track " + std::to_string(kinds[k].first)
                  : ", tracks " + std::to_string(kinds[k].first) + " to " + std::to_string(kinds[k].last)) +
             "\n";
    if (kinds.size() > kListedIrregular)
      out += "    and " + grouped(kinds.size() - kListedIrregular) + " kinds more\n";
  }
  // Without a summary the whole list is printed, with one only the first kShownIrregular.
  for (size_t k = 0; k < f.irregular.size() && (!many || k < kShownIrregular); ++k) {
    const TrackIrregular& i = f.irregular[k];
    out += "    track " + std::to_string(i.track);
    // A negative c or r marks a value that is not known, and its part is left out; h has no test
    // of its own and goes with c.
    if (i.c >= 0) out += " (C" + std::to_string(i.c) + " H" + std::to_string(i.h) + ")";
    if (i.r >= 0) out += " R=" + std::to_string(i.r);
    out += ": " + i.what + "\n";
  }
  // many means more than 32 entries, so the subtraction cannot wrap: 33 entries give "and 23
  // more".
  if (many) out += "    and " + grouped(f.irregular.size() - kShownIrregular) + " more (info --json lists each)\n";
}

// Writes its comma first, so the object must already hold a member. The key goes out unescaped and
// must need no escaping.
void json_uint(std::string& out, const char* key, unsigned long long v) {
  out += ",\"";
  out += key;
  out += "\":" + std::to_string(v);
}

void put_json(std::string& out, const std::string& path, unsigned n, const DiskSlot& s, bool mounted, const Volume& vol,
              const std::string& failure, const DiskWalk& f, const DiskDigest& g) {
  const DiskHeader& h = s.header;
  // The first member has no comma before it; each later one brings its own, so members can be
  // added or dropped without touching their neighbours.
  out += "{\"image\":";
  json_string(out, path);
  json_uint(out, "disk", n);
  out += ",\"disk_name\":";
  json_string(out, disk_name_utf8(h));
  out += h.write_protect == kD88Protected ? ",\"write_protected\":true" : ",\"write_protected\":false";
  json_uint(out, "write_protect_byte", h.write_protect);
  out += ",\"media\":\"";
  out += media_name(h.media);
  out += '"';
  json_uint(out, "media_byte", h.media);
  json_uint(out, "disk_size", h.disk_size);
  json_uint(out, "offset", s.base);
  out += s.past_end ? ",\"past_end\":true" : ",\"past_end\":false";
  digest_json(out, g);
  // dialect and layout_reason exist only for a mounted disk, and error only for one that did not
  // mount; layout is there in both cases, null in the second.
  if (mounted) {
    out += ",\"layout\":\"";
    out += vol_layout(vol).name;
    out += "\",\"dialect\":\"";
    out += dialect_name(vol.os_type);
    out += "\",\"layout_reason\":";
    json_string(out, layout_reason(vol, h));
  } else {
    out += ",\"layout\":null,\"error\":";
    json_string(out, failure);
  }
  json_uint(out, "table_entries", f.table_entries);
  json_uint(out, "tracks", f.tracks);
  json_uint(out, "sectors", f.sectors);
  out += ",\"sector_sizes\":{";
  // JSON keys must be strings, so the sizes are quoted: size 256 counted 16 times becomes
  // "256":16.
  bool first = true;
  for (const auto& kv : f.sizes) {
    if (!first) out += ',';
    first = false;
    out += "\"" + std::to_string(kv.first) + "\":" + std::to_string(kv.second);
  }
  out += "},\"irregular\":[";
  // No cap here, unlike the text form, whose last line sends the user to this list.
  for (size_t k = 0; k < f.irregular.size(); ++k) {
    const TrackIrregular& i = f.irregular[k];
    if (k) out += ',';
    out += "{\"track\":" + std::to_string(i.track);
    if (i.c >= 0) out += ",\"c\":" + std::to_string(i.c) + ",\"h\":" + std::to_string(i.h);
    if (i.r >= 0) out += ",\"r\":" + std::to_string(i.r);
    out += ",\"what\":";
    json_string(out, i.what);
    out += '}';
  }
  out += "]}";
}


// Keeps the last line said (the text of a failure), passing each message on to `pass`.
struct LastSaid {
  MessageSink pass;
  std::string last;
  // A plain function, since the sink carries a function and a context pointer; sink() passes the
  // object itself as that context.
  static void say(void* ctx, const Message& m) {
    auto* s = static_cast<LastSaid*>(ctx);
    // message_lines returns at least one line and puts the message itself last, after a cause that
    // has its own line, so back() exists and is the message proper.
    s->last = message_lines(m, say_lang()).back();
    sink_report(s->pass, m);
  }
  // The sink points at this object, which must stay in place and alive as long as the sink is in
  // use.
  MessageSink sink() { return MessageSink{say, this}; }
};

}  // namespace

// The digests of a disk as JSON members: sha1 and crc32 of its bytes, data_sha1 of its
// sectors' data (image/digest.h), and what of a damaged disk is not in them.
void digest_json(std::string& out, const DiskDigest& g) {
  // Begins with a comma, so the caller's object must already have a member.
  out += ",\"sha1\":\"" + hex_lower(g.sha1, sizeof g.sha1) + "\",\"data_sha1\":\"" +
         hex_lower(g.data_sha1, sizeof g.data_sha1) + "\",\"crc32\":\"";
  // The high byte goes first, so that the hex reads as the number is written: 0x12345678 gives
  // "12345678".
  const uint8_t crc[4] = {static_cast<uint8_t>(g.crc32 >> 24), static_cast<uint8_t>(g.crc32 >> 16),
                          static_cast<uint8_t>(g.crc32 >> 8), static_cast<uint8_t>(g.crc32)};
  out += hex_lower(crc, 4) + "\"";
  json_uint(out, "hashed_bytes", g.bytes);
  json_uint(out, "lacking_bytes", g.lacking);
  json_uint(out, "data_bytes", g.data_bytes);
  json_uint(out, "data_records", g.records);
  out += ",\"data_missing\":[";
  for (size_t k = 0; k < g.missing.size(); ++k) {
    const DigestGap& m = g.missing[k];
    if (k) out += ',';
    out += "{\"track\":" + std::to_string(m.track) + ",\"record\":" + std::to_string(m.first) +
           ",\"records\":" + std::to_string(m.count) + ",\"what\":";
    json_string(out, m.what);
    out += '}';
  }
  out += ']';
}


// Only a failed open returns 1. A disk that does not mount has its reason in the output and the
// result stays 0.
int describe_file(const std::string& path, MessageSink shown, bool as_json, std::string& out,
                  const std::function<void()>& next_object, const std::function<void()>& end_object) {
  auto vol = std::make_unique<Volume>();
  LastSaid sink{shown, {}};
  vol->sink = sink.sink();
  std::vector<DiskSlot> disks;
  if (open_image_file(path.c_str(), *vol, disks) != 0) {
    // The message has already gone to shown by way of sink. JSON repeats it in an object, while in
    // text form out is left untouched.
    if (as_json) {
      next_object();
      out += "{\"image\":";
      json_string(out, path);
      out += ",\"error\":";
      json_string(out, sink.last);
      out += '}';
      end_object();
    }
    return 1;
  }
  if (vol->tape) {
    // A tape: its kind, the bytes of its stream, its files and the reader's findings.
    const Tape& t = *vol->tape;
    if (as_json) {
      next_object();
      out += "{\"image\":";
      json_string(out, path);
      out += ",\"tape\":\"";
      out += tape_kind_name(t);
      out += "\",\"tape_bytes\":" + std::to_string(t.stream.size()) + ",\"files\":" +
             std::to_string(t.files.size()) + ",\"findings\":" + std::to_string(t.findings.size()) + "}";
      end_object();
    } else {
      // out may already hold an earlier description; the blank line keeps the two apart.
      if (!out.empty()) out += '\n';
      out += path + ": cassette tape (" + tape_kind_name(t) + "), " + std::to_string(t.stream.size()) +
             " bytes of data, " + std::to_string(t.files.size()) + " file" + (t.files.size() == 1 ? "" : "s") +
             ", " + std::to_string(t.findings.size()) + " finding" + (t.findings.size() == 1 ? "" : "s") +
             " (toruvo check)\n";
      for (size_t r = 0; r < t.files.size(); ++r) {
        const TapeFile& f = t.files[r];
        out += "  #" + std::to_string(r) + " at byte " + std::to_string(f.position) + "-" +
               std::to_string(f.end) + ": marker 0x";
        // The high and the low four bits each pick a digit, so 0x3A is printed as 3A.
        static const char kHex[] = "0123456789ABCDEF";
        out += kHex[f.marker >> 4];
        out += kHex[f.marker & 15];
        out += ", " + std::to_string(f.data.size()) + " bytes\n";
      }
    }
    close_volume(*vol);
    return 0;
  }
  const uint64_t file_size = host_size(vol->image.file);
  for (unsigned n = 1; n <= disks.size(); ++n) {
    const DiskSlot& s = disks[n - 1];
    // The disk's bytes, as far as the file holds them.
    const uint64_t end = std::min<uint64_t>(file_size, s.base + s.header.disk_size);
    // With base 1000, disk size 500 and a file of 1200 bytes, end is 1200 and 200 bytes are read.
    // A base past the file's end gives an empty buffer where the subtraction would wrap.
    std::vector<uint8_t> bytes(static_cast<size_t>(end > s.base ? end - s.base : 0));
    host_seek_set(vol->image.file, s.base);
    // A short read drops everything, so the walk and the digest get no bytes at all, not a buffer
    // partly filled with zeros.
    if (!bytes.empty() && host_read(vol->image.file, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
    // The reader's mount tells the layout; its messages are the reason when none fits.
    LastSaid held{MessageSink{nullptr, nullptr}, {}};
    // For the mount alone, messages go to held, which has no sink behind it. The outer sink is put
    // back right after, because held ends with this turn of the loop and the Volume would keep a
    // pointer to it.
    vol->sink = held.sink();
    const bool mounted = mount_disk_n(*vol, disks, n) == 0;
    vol->sink = sink.sink();
    const std::string failure = mounted ? std::string() : held.last;
    // Without a layout the header's media byte decides: 26 sectors per track for 0x20, 16 for
    // anything else.
    const unsigned spt = mounted ? vol_layout(*vol).sectors_per_track : s.header.media == 0x20 ? 26 : 16;
    const DiskWalk f = walk_disk(bytes.data(), bytes.size(), spt);
    if (as_json) {
      next_object();
      DiskDigest g;
      // Takes both the bytes at hand and the size the header claims, which differ when the file is
      // cut short. Only the JSON form shows digests, so text output skips the work.
      digest_disk(bytes.data(), bytes.size(), s.header.disk_size, g);
      put_json(out, path, n, s, mounted, *vol, failure, f, g);
      end_object();
    } else {
      if (!out.empty()) out += '\n';
      put_text(out, path, n, static_cast<unsigned>(disks.size()), s, mounted, *vol, failure, f);
    }
  }
  close_volume(*vol);
  return 0;
}
