// The names of a disk's files: the one module that makes every form of a name (what the
// listings, the messages, the Windows program and JSON show, the NAME.EXT form, the host
// file names), makes the directory bytes of a typed name, and finds files by name.
//
// A directory entry holds a 6+3 name: bytes 0..5 the name, 6..8 the extension, each padded
// with spaces (a NUL among the nine bytes ends the name). Every function below that takes
// `name9` takes those bytes. A user may name such a file
//   #N         the catalogue's row N (from 0);
//   the name as stored, spaces kept ("hw    bas"), or as `ls` shows it (trailing spaces
//              trimmed);
//   NAME.EXT   each part's trailing spaces trimmed, a dot only before a non-empty
//              extension ("hw.bas", "DEMO");
// and any of these without regard to ASCII case. The text is UTF-8; a name's bytes are read
// in the machine's character set (or as Shift-JIS, the form the Windows program shows).
// A pattern holds `*` (any run of characters), `?` (one character) or a class `[...]` (one
// of the characters listed, `A-C` a range of them; `[!...]` or `[^...]` one character not
// listed; a `]` first in the list is one of them; a `[` with no `]` after it is itself) and
// is matched against the NAME.EXT form, without regard to ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "host/message.h"
#include "host/text.h"
#include "image/d88.h"

constexpr size_t kNameBytes = 9;   // a directory entry's name: 6 bytes and an extension of 3
constexpr size_t kBaseBytes = 6;

// --- The forms of a disk file's name ---

// The cleaned name, as the Windows program lists it (CatalogEntry::clean_name): trailing
// spaces cut (a name of spaces only stays whole), and every byte that is neither ASCII
// (0x20 to 0x7F) nor a half-width katakana of Shift-JIS (0xA1 to 0xDF) as '_'. out holds
// 10 bytes, the name and its NUL.
void clean_name(const char* name9, char out[10]);

// The cleaned name as UTF-8, its bytes read in the character set cs: what the messages
// call a file.
std::string clean_text(const char* name9, Charset cs = Charset::Pc88);
inline std::string clean_text(const uint8_t* name9, Charset cs = Charset::Pc88) {
  return clean_text(reinterpret_cast<const char*>(name9), cs);
}

// n bytes of a name in the machine's character set as UTF-8, control codes as '_', so that
// graphics show and a name never drives a terminal (a tape's names too).
std::string machine_text(const char* bytes, size_t n);

// The name as a listing shows it. In the machine's character set: the name's own bytes,
// trailing spaces trimmed (a name of spaces only stays whole) and control codes as '_', so
// that graphics show. As Shift-JIS: clean_text, as the Windows program shows it.
std::string name_text(const char* name9, Charset cs);

// The name bytes in NAME.EXT form, as the disk holds them: at most 10 bytes.
std::string dotted_name(const char* name9);

// The NAME.EXT form as a user reads and types it: UTF-8 in the machine's character set,
// control codes as '_' (what `ls -b` prints and ENTRY takes).
std::string dotted_text(const char* name9);

// The host file name of a disk file (what `extract` writes, `ls --json` reports as
// `host_name`), UTF-8: its NAME.EXT form with every byte host_name_refuses and DEL as '_',
// the other bytes outside ASCII as the machine shows them (katakana, graphics, the yen
// sign; as '_' with `ascii_only`; a blank of the machine's set as '_'), "_" for an empty
// name, a trailing run of dots as '_', and then a leading '_' before a device name
// (CON, NUL.BAS, ...; "CON." is "CON_", no device name once its dot is gone).
std::string host_file_name(const char* name9, bool ascii_only);

// --- Back from typed text ---

// UTF-8 text to single-byte Shift-JIS: ASCII, and half-width katakana U+FF61..U+FF9F as
// 0xA1..0xDF. 0, or 1 when a character has no single-byte form.
int to_single_byte(const std::string& utf8, std::string& out);

// The 9 directory bytes of a file name given as single-byte Shift-JIS text: NAME or
// NAME.EXT, a name of 1 to 6 and an extension of up to 3 characters, each part padded with
// spaces, the case kept as given (as the machine's SAVE keeps it). 0, or 1 with the reason
// in *why (if given): MSG_NAME_EMPTY, MSG_NAME_TOO_LONG, MSG_NAME_BAD_CHAR or
// MSG_NAME_BAD_BYTE.
int disk_file_name(const char* text, uint8_t out[9], Message* why);

// The 9 directory bytes of a name typed as UTF-8 (to_single_byte, then disk_file_name).
// 0; 1 with the reason in *why (if given) when it is no file name; 2 when a character has
// no single-byte form.
int name_from_text(const std::string& utf8, uint8_t out[9], Message* why);

// --- Host file names ---
// The one rule of the names the program gives files and folders on the host, for the
// command-line tool's extractions and the Windows program's scratch files alike.

// True for a byte that no host file name of the program holds: a control code
// (0x00-0x1F), the space and : * ? | " ; < > / \ (separators, wildcards and what a
// shell or Windows reads as more than a name).
bool host_name_refuses(unsigned char b);

// True when the n bytes at s are a name for which Windows opens a device, with or without
// an extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9, in any case.
bool is_device_name(const char* s, size_t n);

// A name made a plain file in its folder on every system: an empty name becomes "_"; a
// device name before the first dot gets a leading '_'; every dot of a trailing run of dots
// becomes '_' (Windows drops trailing dots, so "AB." would land on "AB", and "." and ".."
// are such runs).
void make_host_name_plain(std::string& name);

// A host name no earlier one in `taken` has (ignoring ASCII case): name, then with ~2,
// ~3, ... put in before the extension (the last dot, not a leading one) when
// `before_extension`, else at the end. taken holds the names given so far (upper-cased);
// the result's is added.
std::string distinct_host_name(const std::string& name, std::set<std::string>& taken, bool before_extension);

// --- Finding files by name ---

// True when the text holds `*`, `?` or a class `[...]`.
bool is_name_pattern(const std::string& text);

// `*`, `?` and classes matched against a UTF-8 text without regard to ASCII case; `?` and a
// class are one character (one UTF-8 sequence; ranges by code point).
bool name_pattern_matches(const std::string& pattern, const std::string& text);

// What resolve_entry found.
enum EntryMatch : int {
  ENTRY_FOUND = 0,      // rows: the one file named, or every file a pattern matches
  ENTRY_NONE = 1,       // nothing matches
  ENTRY_AMBIGUOUS = 2,  // several files match a name only without regard to case (rows: them)
};

struct EntryHits {
  unsigned rows[kMaxDirEntries];  // catalogue rows, ascending
  unsigned count = 0;
  bool pattern = false;  // found by `*` or `?` (the command decides whether several may go)
};

// Finds the files that the ENTRY text names among `count` files (names[i] is row i's 9
// name bytes), in this order, the first rule that finds anything deciding:
//   1. "#N": row N;
//   2. the name as stored or as `ls` shows it, case kept;
//   3. the NAME.EXT form, case kept;
//   4. the Shift-JIS form of the name (the Windows program's), case kept;
//   5. any of these without regard to ASCII case;
//   6. when the text is a pattern (`*`, `?`, `[...]`): every file whose NAME.EXT form it matches.
// Rules 2 to 5 name one file: when two files match the same rule, the result is
// ENTRY_AMBIGUOUS with both.
EntryMatch resolve_entry(const char* const* names, unsigned count, const std::string& text, EntryHits& hits);
