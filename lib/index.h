// The index `extract` writes beside the files of a disk, from which `put` and
// `mkdisk --from` make the disk again: what a host file cannot carry (the exact 6+3 name,
// the type and attribute, the addresses, how the bytes were written).
//
// toruvo-index.tsv: UTF-8 text, one record a line, its fields separated by tabs; lines
// that begin with '#' are comments.
//   disk  LAYOUT   DIALECT  NAME_HEX  NAME
//   file  HOST     NAME_HEX  TYPE  ATTR  LOAD  EXEC  FORM
// LAYOUT 1D, 2D, 2DD or 2HD; DIALECT N88 or MICRO; the disk's NAME_HEX is the header's
// name bytes in hexadecimal (empty for none), NAME the same as text, for the reader only.
// HOST is the host file's name in the folder; a file's NAME_HEX its 9 directory name bytes
// (18 hexadecimal digits); TYPE B, A, M or ?; ATTR the attribute byte (2 hexadecimal
// digits); LOAD and EXEC the Micro Disk Basic directory's load and execution addresses
// (4 digits; an N88 file's addresses are in its header, LOAD shows its load address);
// FORM how the host file holds the bytes: `raw` (the real length), `sectors` (the whole
// clusters), `view` (the view: BASIC as its listing, ASCII without its end mark, N88
// machine language without its header, from which the bytes the disk held are made
// again exactly) or `view-only` (a view that would not give them back: a listing that
// tokenizes to other bytes, an ASCII file without its end mark, a header that does not
// fit its file; such a file is refused, never stored as other bytes), `utf8` or
// `utf8-sjis` (a BASIC listing or an ASCII file as UTF-8 text with LF line ends, of the
// machine's characters or of Shift-JIS, that extract --utf8 wrote; turned back into the
// machine's bytes, CR LF line ends, and then made as from `view`: written so only when that
// gives the disk's bytes back exactly, else as `view-only`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host_folder.h"
#include "host/text.h"
#include "image/d88.h"
#include "volume/volume.h"

inline constexpr char kIndexName[] = "toruvo-index.tsv";

constexpr char FORM_RAW = 'r', FORM_SECTORS = 's', FORM_VIEW = 'v', FORM_VIEW_ONLY = 'o';
constexpr char FORM_UTF8 = 'u', FORM_UTF8_SJIS = 'j';

struct IndexFile {
  std::string host;
  uint8_t name[9] = {};
  char type = '?';
  uint8_t attr = 0;
  uint16_t load = 0, exec = 0;
  char form = FORM_RAW;
  unsigned line = 0;  // the index's line that lists it
};

struct DiskIndex {
  bool has_disk = false;
  std::string layout = "2D";
  uint8_t os_type = OS_N88;
  std::string disk_name;  // the header's bytes (Shift-JIS)
  std::vector<IndexFile> files;
  std::string dir;                     // the folder it lies in, as given
  std::string path;                    // the index's own path, for messages
  std::shared_ptr<HostFolder> folder;  // its folder, open: the files are read in it
  std::unordered_map<std::string, size_t> by_host;  // files[] by host name
};

// The index's first lines: its heading and the disk's record.
void index_begin(std::string& out, const Volume& vol, const DiskHeader& h);
// One file's record.
void index_add(std::string& out, const std::string& host, const CatalogEntry& e, uint8_t os_type, char form);
// The form of a file extracted as its view (view_size bytes at view, nothing copied):
// FORM_VIEW when index_disk_bytes makes the disk's bytes (content, its entry_length) again
// from it, FORM_VIEW_ONLY when not. length holds entry_length's, or kLengthUnwalked to have
// it walked, only when the verdict needs it (and kept there for the next call).
constexpr uint32_t kLengthUnwalked = 0xFFFFFFFFu;
char view_form(const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const char* view, size_t view_size,
               uint32_t& length);

// The view in the machine's bytes of a text written as UTF-8 (FORM_UTF8 or FORM_UTF8_SJIS):
// the characters in its character set, each LF not after a CR as CR LF. 0, or 1 with the
// fault (host/text.h).
int utf8_view_back(char form, const std::string& text, std::string& view, TextFault& fault);
// The form of a view written as UTF-8 text `text` in form (FORM_UTF8 or FORM_UTF8_SJIS):
// that form when it gives the disk's bytes back exactly, FORM_VIEW_ONLY when not.
char utf8_form(char form, const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const std::string& text,
               uint32_t& length);

// Reads DIR/toruvo-index.tsv. 0; 1 when there is none (no message); 2 when it cannot be
// read or a record is not sound (each fault shown, naming its line; a caller that may
// meet many holds them and shows a few, see tool_hold). The index itself is never read through a symbolic link, nor from a FIFO or device.
// Every record is checked as put checks what it is given, and its columns against each
// other: a host name is a plain file of DIR (no separator, no `.` or `..`, no control
// code, not the index itself, listed once); a name the 6+3 form put makes; a TYPE that
// agrees with ATTR in the disk's dialect; a disk name of at most 16 bytes; a layout and
// dialect mkdisk makes.
int read_index(const std::string& dir, DiskIndex& idx);
// The record of the host file `host`, or nullptr.
const IndexFile* index_find(const DiskIndex& idx, const std::string& host);

// Shows a fault of a file an index lists, naming the index's line: "INDEX: line N: CAUSE".
void index_refuse(const DiskIndex& idx, const IndexFile& f, const Message& cause);
// Reads the file of record f from the index's folder, never through a symbolic link. true,
// or false with the fault shown (index_refuse).
bool index_read_file(const DiskIndex& idx, const IndexFile& f, std::string& out);
// The same for the file at path, of the index's folder, that the index does not list (or
// that is put as another type): read in the folder, never through a symbolic link; the
// fault names path.
bool index_read_unlisted(const DiskIndex& idx, const std::string& path, std::string& out);
// True when the file at path, of the index's folder, is a symbolic link there (what its
// name holds is not the file the path reaches).
bool index_names_link(const DiskIndex& idx, const std::string& path);

// The bytes a file listed in the index is stored as on a disk of os_type, made from the
// host file's bytes: as they are for `raw` and `sectors`; for `view` BASIC tokenized from
// its listing, ASCII with its end mark, N88 machine language with its address header;
// for `utf8` and `utf8-sjis` the same from the text turned back (utf8_view_back).
// Checked as put checks what it is given: machine code that runs past FFFF, an address
// header that does not agree with the file or with LOAD, BASIC text where a program is
// meant, nothing at all; a `view-only` file is refused (its view does not give back the
// disk's bytes). 0, or 1 with the fault shown (index_refuse).
int index_disk_bytes(const DiskIndex& idx, const IndexFile& f, uint8_t os_type, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out);
// The same for the file at path, each fault given to `fault`: 0; 1 for a fault; 2 for a
// `view-only` file (no bytes made).
int index_make_bytes(const IndexFile& f, const std::string& path, uint8_t os_type, const std::vector<uint8_t>& in,
                     std::vector<uint8_t>& out, const std::function<void(const Message&)>& fault);
