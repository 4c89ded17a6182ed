/*
 * Turns files, names and options as typed into directory entries and bytes for a disk, and builds
 * or alters disk images in memory. A file passes through edit_make, which fills an EditFile from a
 * PutItem, then edit_flags, which needs the type and data edit_make left there, and then
 * edit_put_files, which checks the whole batch against the WriteVolume before putting anything.
 * The int results share one scale: 0 for done, 1 for a refusal, 2 for wrong usage or an ambiguous
 * name. Walks over the directory share one convention: a first byte of 0xFF ends it and 0x00 marks
 * a free slot that used ones may follow.
 */
#include "lib/edit.h"

#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "host/bytes.h"
#include "lib/disks.h"
#include "lib/names.h"
#include "lib/say.h"
#include "lib/text.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "volume/names.h"

using Bytes = std::vector<uint8_t>;

// Result 2 of name_from_text has a message of its own; other failures pass their reason on in
// `why`. Both come back as 1.
int name_from_arg(const std::string& arg, uint8_t out[9], const std::string& given) {
  Message why;
  const int r = name_from_text(arg, out, &why);
  if (r == 2)
    tool_say(MSG_CLI_NAME_CHARSET, {given});
  else if (r != 0)
    tool_say(MSG_CLI_BAD_NAME, {given}, &why);
  return r == 0 ? 0 : 1;
}

// One marker at most is taken off, a prefix before a suffix: "&HD000" and "D000H" both give
// 0xD000, while "0x10H" becomes "10H" and is refused for its H.
long parse_address(std::string s) {
  if (s.size() > 2 && (s.compare(0, 2, "0x") == 0 || s.compare(0, 2, "0X") == 0 || s.compare(0, 2, "&H") == 0 ||
                       s.compare(0, 2, "&h") == 0))
    s = s.substr(2);
  else if (s.size() > 1 && (s.back() == 'H' || s.back() == 'h'))
    s.pop_back();
  // Four digits at most keep the result within 0 to 0xFFFF, so callers can cast it to uint16_t
  // without loss. The limit is on digits, not value: "00100" is refused. Checking each character
  // first also keeps out the signs and spaces strtol would accept.
  if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return -1;
  return std::strtol(s.c_str(), nullptr, 16);
}

bool text_for_disk(const std::string& charset, const std::string& what, std::string& text, TextReading* reading) {
  // Reset before the early return, so "raw" reports 0 and nothing is left from an earlier call.
  if (reading) *reading = TextReading{};
  if (charset == "raw") return true;
  const Charset cs = charset_named(charset);
  std::string bytes;
  TextFault f;
  // The conversion goes into a separate string, so after a failure `text` is still the input and
  // the fault's offset and length can cut the offending character out of it.
  if (from_utf8(cs, text.data(), text.size(), bytes, f) == 0) {
    if (reading && charset.empty()) reading->how = 1;
    text.swap(bytes);
    return true;
  }
  // The machine's own bytes: not UTF-8, or UTF-8 of a character it has not that two of its
  // bytes form (a lead of 0xC2 to 0xDF, katakana or graphics, and one of 0x80 to 0xBF:
  // U+0080 to U+07FF). A character from U+0800 on (a kanji) is a UTF-8 text's, refused.
  if (charset.empty() && f.code < 0x800) {
    // A fault code of 0, bytes that are not UTF-8 at all, comes here too, being below 0x800. The
    // text is left unchanged and counts as read.
    if (reading) {
      reading->how = 2;
      reading->fault = f;
    }
    return true;
  }
  if (f.code == 0)
    tool_say(MSG_CLI_TEXT_NOT_UTF8, {what, f.line, f.column, f.byte});
  else
    tool_say(cs == Charset::ShiftJis ? MSG_CLI_TEXT_NO_SJIS : MSG_CLI_TEXT_NOT_MACHINE,
             {what, f.line, f.column, text.substr(f.offset, f.length), f.code});
  return false;
}

// The work is done by the other overload; this one only turns `how` into a note. With a charset
// named, `how` stays 0 and no note is sent.
bool text_for_disk(const std::string& charset, const std::string& what, std::string& text, const MessageSink& notes) {
  TextReading how;
  if (!text_for_disk(charset, what, text, &how)) return false;
  if (how.how == 1) sink_report(notes, make_message(MSG_CLI_TEXT_READ_UTF8, {what}));
  if (how.how == 2) {
    // Read as the machine's bytes, the text is the text as given.
    const TextFault& f = how.fault;
    if (f.code == 0)
      sink_report(notes, make_message(MSG_CLI_TEXT_READ_BYTES_NOT_UTF8, {what, f.line, f.column, f.byte}));
    else
      sink_report(notes, make_message(MSG_CLI_TEXT_READ_BYTES_NO_CHAR,
                                      {what, f.line, f.column, text.substr(f.offset, f.length), f.code}));
  }
  return true;
}

int edit_check_type(char type, bool machine_options, bool tokenize) {
  // Tested before the tokenize rule, so a type 'A' with both kinds of option is told only about
  // the machine language ones.
  if (type != 'M' && machine_options) {
    tool_say(MSG_CLI_ONLY_MACHINE);
    return 2;
  }
  if (tokenize && type != 'B') {
    tool_say(MSG_CLI_ONLY_BASIC);
    return 2;
  }
  return 0;
}

int edit_make(const PutItem& it, uint8_t os_type, uint8_t dialect, bool raw, EditFile& p) {
  const std::string& path = it.source;
  // Types other than 'B' and 'A' take the machine language path below.
  const char type = it.type;
  // The bytes as given, or a text as the charset reads it (raw: as given).
  const std::string* given = &it.bytes;
  std::string text;
  // A 'B' that is not to be tokenized is already a program in binary form, and type 'M' is binary
  // too, so neither may go through a charset conversion.
  if ((type == 'A' || (type == 'B' && it.tokenize)) && it.charset != "raw") {
    // Text: UTF-8 of the machine's characters unless the charset says otherwise.
    text = it.bytes;
    if (!text_for_disk(it.charset, path, text, nullptr)) return 1;
    given = &text;
  }
  const auto* in = reinterpret_cast<const uint8_t*>(given->data());
  const size_t in_n = given->size();
  NewFile made{};
  std::memcpy(made.name, p.f.name, sizeof made.name);
  made.body = in;
  made.size = in_n;
  // Declared outside the branch because made.body may point into it until make_file has run;
  // `text` above is kept at this level for the same reason.
  std::string tokens;
  if (type == 'B') {
    made.type = TYPE_BASIC;
    if (it.tokenize) {
      // The text as the machine would crunch it, for the disk's own dialect or the one chosen.
      Output out = string_output(tokens);
      TokenizeError err;
      if (tokenize_program(reinterpret_cast<const char*>(in), in_n, dialect, out, err) != 0) {
        tool_say(MSG_CLI_TOKENIZE_FAILED, {path, err.message});
        return 1;
      }
      // Taken only after the tokenizer has finished, since a string that grows may move its
      // storage.
      made.body = reinterpret_cast<const uint8_t*>(tokens.data());
      made.size = tokens.size();
    } else if (in_n != 0 && in[0] >= '0' && in[0] <= '9' && std::memchr(in, 0, in_n) == nullptr) {
      // A program as the machine saves it is a run of lines, each ending in 0x00; text that
      // begins with a line number and holds no 0x00 is a listing, not a program.
      tool_say(MSG_CLI_BASIC_TEXT, {path});
      return 1;
    }
  } else if (type == 'A') {
    made.type = TYPE_ASCII;
  } else {
    made.type = TYPE_MACHINE;
    if (raw) {
      // With `raw` the load address comes from the bytes' own header, so a second one is refused.
      // An exec address may still be given, as the header supplies none here.
      if (!it.load.empty()) {
        tool_say(MSG_CLI_RAW_NO_LOAD);
        return 2;
      }
      unsigned named = 0;
      const int r = read_machine_header(in, in_n, made.load, named);
      if (r == 1) {
        tool_say(MSG_CLI_NO_ADDR_HEADER, {path});
        return 1;
      }
      if (r == 2) {
        tool_say(MSG_CLI_ADDR_HEADER_SIZE, {path, named, in_n - kMachineHeaderSize});
        return 1;
      }
      // The header is only a carrier for the address, now in made.load; body and size move past it
      // together so that it does not reach the disk as part of the program.
      made.body += kMachineHeaderSize;
      made.size -= kMachineHeaderSize;
    } else {
      if (it.load.empty()) {
        tool_say(MSG_CLI_NEEDS_LOAD, {path});
        return 2;
      }
      const long load = parse_address(it.load);
      if (load < 0) {
        tool_say(MSG_CLI_LOAD_VALUE);
        return 2;
      }
      made.load = static_cast<uint16_t>(load);
    }
    if (!it.exec.empty()) {
      const long exec = parse_address(it.exec);
      if (exec < 0) {
        tool_say(MSG_CLI_EXEC_VALUE);
        return 2;
      }
      // A flag of its own, because 0 is a valid exec address and could not stand for "none given".
      made.has_exec = true;
      made.exec = static_cast<uint16_t>(exec);
    }
  }
  // Kept for edit_flags, which allows protection for type 'B' only.
  p.type = type;
  // FILE_EMPTY leaves the switch for the message below it.
  switch (make_file(os_type, made, p.data, p.f)) {
    case FILE_MADE: return 0;
    case FILE_NO_ASCII_TYPE: tool_say(MSG_CLI_MICRO_NO_ASCII, {path}); return 1;
    case FILE_PAST_FFFF: tool_say(MSG_CLI_PAST_FFFF, {path, made.size}); return 1;
    case FILE_NO_EXEC: tool_say(MSG_CLI_EXEC_N88); return 1;
    case FILE_EMPTY: break;
  }
  tool_say(MSG_CLI_FILE_EMPTY, {path});
  return 1;
}

int edit_flags(bool protect, bool read_only, const std::string& source, uint8_t os_type, EditFile& p) {
  if (!protect && !read_only) return 0;
  if (os_type != OS_N88) {
    // With both options given, only --protect is named.
    tool_say(MSG_CLI_FLAGS_N88, {protect ? "--protect" : "--read-only"});
    return 1;
  }
  if (protect && p.type != 'B') {
    tool_say(MSG_CLI_PROTECT_BASIC, {source});
    return 1;
  }
  // The attribute bit guards against running protect_program twice over the same bytes.
  if (protect && !(p.f.attr & ATTR_PROTECTED)) {
    protect_program(p.data.data(), p.data.size());
    p.f.attr |= ATTR_PROTECTED;
  }
  if (read_only) p.f.attr |= ATTR_READ_ONLY;
  // f.data points into this object's own vector, so a plain copy of an EditFile would still point
  // at the bytes of the one it was copied from.
  p.f.data = p.data.data();
  return 0;
}

// The matcher sees a list without free slots, and `index` leads from its rows back to directory
// entries: with entry 0 used, 1 free and 2 used, row 1 is entry 2. Hits are appended to `found`,
// so a caller can collect several arguments, but a file picked by two of them appears twice. A
// failed match leaves `found` alone.
int find_args(const WriteVolume& v, const std::string& arg, bool several, std::vector<int>& found) {
  const char* names[kMaxDirEntries];
  int index[kMaxDirEntries];
  unsigned count = 0;
  for (unsigned i = 0; i < v.entries && count < kMaxDirEntries; ++i) {
    const uint8_t* e = wv_entry(v, i);
    if (e[0] == 0xFF) break;
    if (e[0] == 0x00) continue;
    names[count] = reinterpret_cast<const char*>(e);
    index[count++] = static_cast<int>(i);
  }
  EntryHits hits;
  if (const int r = entry_status(names, arg, several, make_message(MSG_CLI_NO_SUCH_FILE, {arg}), hits, count)) return r;
  for (unsigned k = 0; k < hits.count; ++k) found.push_back(index[hits.rows[k]]);
  return 0;
}

int disk_name_bytes(const std::string& utf8, uint8_t out[kDiskNameSize]) {
  std::string bytes;
  TextFault fault;
  if (from_utf8(Charset::Pc88, utf8.data(), utf8.size(), bytes, fault) != 0) {
    if (fault.code == 0)
      tool_say(MSG_CLI_SET_NAME_BYTE, {fault.byte});
    else
      tool_say(MSG_CLI_SET_NAME_CHAR, {utf8.substr(fault.offset, fault.length), fault.code});
    return 2;
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    // Checked on the converted bytes; those from 0x80 up pass, as the machine has characters
    // there.
    if (b < 0x20 || b == 0x7F) {
      tool_say(MSG_CLI_SET_NAME_CONTROL, {b});
      return 2;
    }
  }
  // Length counts machine bytes, not UTF-8 ones: six katakana typed as 18 bytes count as 6.
  // Staying one below the field size leaves a 0x00 after the longest name.
  if (bytes.size() > kDiskNameSize - 1) {
    tool_say(MSG_CLI_SET_NAME_LONG, {utf8, bytes.size()});
    return 2;
  }
  // Clearing the whole field first keeps remains of a longer old name from following a short one.
  // `out` is written only once every check has passed.
  std::memset(out, 0, kDiskNameSize);
  std::memcpy(out, bytes.data(), bytes.size());
  return 0;
}

void apply_header(const HeaderChange& c, uint8_t* header) {
  // The separate `name` flag lets an empty name be set, which blanks the field. For the two bytes
  // below, 0 is a real value and only negatives mean "leave".
  if (c.name) std::memcpy(header, c.name_bytes, kDiskNameSize);
  if (c.protect >= 0) header[kD88ProtectAt] = static_cast<uint8_t>(c.protect);
  if (c.media >= 0) header[kD88MediaAt] = static_cast<uint8_t>(c.media);
}

unsigned used_entries(const WriteVolume& v) {
  unsigned n = 0;
  for (unsigned i = 0; i < v.entries; ++i) {
    const uint8_t first = wv_entry(v, i)[0];
    if (first == 0xFF) break;
    n += first != 0x00;
  }
  return n;
}

// Rows count used entries only, so for A, free, B, A the message names rows 0 and 2, although the
// second A is entry 3. Entry i matches itself, hence the test for two; the search stops there, as
// more would not change the answer.
bool name_is_single(const WriteVolume& v, unsigned i, const std::string& given) {
  const uint8_t* name = wv_entry(v, i);
  std::vector<unsigned> rows;
  unsigned row = 0;
  for (unsigned k = 0; k < v.entries && rows.size() < 2; ++k) {
    const uint8_t* e = wv_entry(v, k);
    if (e[0] == 0xFF) break;
    if (e[0] == 0x00) continue;
    if (std::memcmp(e, name, 9) == 0) rows.push_back(row);
    ++row;
  }
  if (rows.size() < 2) return true;
  tool_say(MSG_CLI_NAME_TWICE, {given, rows[0], rows[1]});
  return false;
}

int edit_put_files(WriteVolume& v, const std::vector<EditFile>& files, const std::vector<std::string>& from,
                   bool replace, int status) {
  // Keyed by the 9 raw name bytes with the length given, so a 0x00 within a name does not cut the
  // key short.
  std::set<std::string> names;
  for (size_t i = 0; i < files.size(); ++i)
    if (!names.insert(std::string(reinterpret_cast<const char*>(files[i].f.name), 9)).second) {
      tool_say(MSG_CLI_PUT_TWICE, {from[i], clean_text(files[i].f.name)});
      status = 1;
    }
  // Every name already on the disk is told, each file's as its own reason, before
  // anything is put.
  for (size_t i = 0; i < files.size(); ++i) {
    const int there = wv_find(v, files[i].f.name);
    if (there < 0) continue;
    // Asked even without `replace`, so a name held twice on the disk gets that message instead of
    // the one about an existing file.
    if (!name_is_single(v, static_cast<unsigned>(there), dotted_text(reinterpret_cast<const char*>(files[i].f.name)))) {
      status = 1;
    } else if (!replace) {
      tool_say(MSG_CLI_EXISTS_ON_DISK, {clean_text(files[i].f.name)});
      status = 1;
    }
  }
  // A nonzero status, whether passed in or set by the checks above, means no file is put; the
  // checks still ran, so the user sees all their messages at once. The first put that fails ends
  // the loop.
  for (size_t i = 0; i < files.size() && status == 0; ++i) {
    const int r = wv_put(v, files[i].f, replace);
    if (r == WRITE_EXISTS) tool_say(MSG_CLI_EXISTS_ON_DISK, {clean_text(files[i].f.name)});
    if (r != 0) status = 1;
  }
  return status;
}

namespace {

// What the messages call the image: the name its front end gives it (edit_call_image), or
// the disk's number (the library is given the image's bytes, not its name).

std::string upper(std::string s) {
  // Only ASCII letters change, whatever the locale.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

int edit_mkdisk(const std::string& layout, bool micro, const std::string& name, std::string& image) {
  const DiskLayout* lay = find_layout(upper(layout).c_str());
  if (!lay) {
    tool_say(MSG_CLI_LAYOUT_VALUE);
    return 2;
  }
  // Compares addresses, not contents, so it relies on find_layout returning an element of kLayouts
  // itself.
  if (micro && lay != &kLayouts[LAYOUT_2D]) {
    tool_say(MSG_CLI_MICRO_2D);
    return 2;
  }
  std::string bytes;
  // The limit of 16 applies after conversion to single bytes.
  if (to_single_byte(name, bytes) != 0 || bytes.size() > 16) {
    tool_say(MSG_CLI_DISK_NAME_VALUE);
    return 2;
  }
  // Built apart and swapped in at the end, so each refusal above leaves `image` as it was.
  std::string made(blank_disk_size(*lay), '\0');
  make_blank_disk(*lay, micro, bytes.c_str(), reinterpret_cast<uint8_t*>(&made[0]));
  image.swap(made);
  return 0;
}

