// A disk of an image changed in memory, as the writing commands change it: a new blank
// disk, files put on it, removed and renamed, and its header set. Every change is made on
// the whole D88 file's bytes and checked as the command-line tool checks it; what is refused
// is told through the tool sink (lib/say.h) and leaves the bytes as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/text.h"
#include "volume/write.h"

struct PutItem {
  std::string name;        // the name on the disk as typed (UTF-8, NAME.EXT); empty: from `source`
  char type = 0;           // 'B', 'A' or 'M'
  std::string bytes;       // the file's bytes (a text: read as the CLI reads it, see charset)
  std::string source;      // what the messages call it (the file's name)
  bool tokenize = false;   // B: bytes is a listing, tokenized for the disk's dialect
  std::string charset;     // as put's --charset: "" (the CLI's default reading), "pc88", "sjis", "raw"
  std::string load, exec;  // M: addresses as put's --load/--exec take them ("" for none)
  bool protect = false, read_only = false;  // as put's --protect and --read-only
};

// A new blank disk, as mkdisk makes one, into `image` (the whole D88 file's bytes): 0, or
// 2 with the message told (a bad value, as the tool's usage errors) and `image` as it was.
// The other changes of an image in memory are the writing commands' own calls (lib/write.h)
// with the request's `memory` set.
int edit_mkdisk(const std::string& layout, bool micro, const std::string& name, std::string& image);

// --- The pieces the writing commands (lib/write.h) are made of ---

// The 9 directory bytes of a name as typed (name_from_text, volume/names.h). 0, or 1 with a message about `given` (what
// the user typed the name as: the name, or the file it comes from).
int name_from_arg(const std::string& arg, uint8_t out[9], const std::string& given);
// A 16-bit address: hexadecimal, with or without 0x, &H or a trailing H. -1 when not.
long parse_address(std::string s);

// One file made ready for the disk.
struct EditFile {
  PutFile f{};
  std::vector<uint8_t> data;
  char type = 0;  // B, A or M
};
// The checks of a file's type and the options that go with it, before anything is read:
// 0, or 2 with the usage message told. `machine_options`: --load, --exec or --raw given.
int edit_check_type(char type, bool machine_options, bool tokenize);
// A file's bytes (it.bytes, read by the caller) made ready for a disk of dialect os_type,
// its name already in p.f.name: a text read as it.charset says, a listing tokenized for
// `dialect`, machine language with its addresses (`raw`: from the bytes' own header).
// 0, 1 or 2 with the messages told.
int edit_make(const PutItem& it, uint8_t os_type, uint8_t dialect, bool raw, EditFile& p);
// --protect and --read-only on a file made ready (N88 directories only). 0, or 1.
int edit_flags(bool protect, bool read_only, const std::string& source, uint8_t os_type, EditFile& p);

// Text given as the disk's bytes, read as put's --charset reads it ("" , "pc88", "sjis",
// "raw"); false with the message told (naming `what`, the line and the column) when a
// character cannot be stored. *reading (if given) says how a text with no charset was read.
struct TextReading {
  int how = 0;  // 0: as its charset; 1: UTF-8 of the machine's characters; 2: the machine's bytes
  TextFault fault{};  // with 2: why it was not read as UTF-8
};
bool text_for_disk(const std::string& charset, const std::string& what, std::string& text, TextReading* reading);
// The same, with how a text with no charset was read told to `notes` (put's and tokenize's
// -v: read as UTF-8, or as the machine's bytes and why).
bool text_for_disk(const std::string& charset, const std::string& what, std::string& text, const MessageSink& notes);

// The directory entries an ENTRY as typed picks (volume/names.h), in catalogue order.
// 0; 1 when none, or when a name picks two files of the very same name (message told); 2
// when it is ambiguous, or a pattern matches several and `several` is false (message told).
int find_args(const WriteVolume& v, const std::string& arg, bool several, std::vector<int>& found);

// What set writes into a disk's header: the bytes of the name, the write protect and media
// bytes (-1: left as they are).
struct HeaderChange {
  bool name = false;
  uint8_t name_bytes[kDiskNameSize] = {};
  int protect = -1;
  int media = -1;
};
// The header bytes of a disk name given in UTF-8: the machine's characters, one byte each,
// at most 16 of them and no control codes. 0, or 2 with the message told.
int disk_name_bytes(const std::string& utf8, uint8_t out[kDiskNameSize]);
// A disk's header (its first bytes in the file) as the change sets it.
void apply_header(const HeaderChange& c, uint8_t* header);

// Used entries of the directory being written.
unsigned used_entries(const WriteVolume& v);
// A put that would replace a file whose name another file holds too would pick one of the
// two by chance: refused, naming the first two rows of the name. true when entry i is the
// only used entry of its 9 name bytes.
bool name_is_single(const WriteVolume& v, unsigned i, const std::string& given);
// Files made ready (`from`: what each came from, for the messages) put on the disk, or none
// of them: two of one name, a name already on the disk (without `replace`) and a full disk
// are told. `status` is what making them ready gave; the status after.
int edit_put_files(WriteVolume& v, const std::vector<EditFile>& files, const std::vector<std::string>& from,
                   bool replace, int status);
