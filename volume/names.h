// How a user names the files of a disk, and the one rule that finds files by those names.
//
// A directory entry holds a 6+3 name: bytes 0..5 the name, 6..8 the extension, each padded
// with spaces (a NUL among the nine bytes ends the name). A user may name such a file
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
#include <string>

#include "image/d88.h"

constexpr size_t kNameBytes = 9;   // a directory entry's name: 6 bytes and an extension of 3
constexpr size_t kBaseBytes = 6;

// The name bytes (9, or fewer when a NUL ends them) in NAME.EXT form, as the disk holds
// them: at most 10 bytes.
std::string dotted_name(const char* name9);

// The NAME.EXT form as a user reads and types it: UTF-8 in the machine's character set,
// control codes as '_' (what `ls -b` prints and ENTRY takes).
std::string dotted_text(const char* name9);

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
