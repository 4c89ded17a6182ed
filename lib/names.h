// The names of a disk's files for the front ends, over volume/names.h: the files an ENTRY
// argument picks, with the messages when it picks none or too many, and the host file
// names of a whole disk.
#pragma once

#include <string>
#include <vector>

#include "volume/names.h"
#include "volume/volume.h"

// The host names of every file of the mounted disk, by catalogue row: host_file_name
// (volume/names.h), a name that an earlier row took (ignoring ASCII case) as NAME~2.EXT,
// NAME~3.EXT, ...
std::vector<std::string> host_names(const Volume& vol, bool ascii_only);

// resolve_entry over the mounted catalogue.
EntryMatch resolve_in_catalog(const Volume& vol, const std::string& which, EntryHits& hits);

// The rows of the mounted catalogue that ENTRY names (volume/names.h). 0 when found; 1 when
// nothing matches; 2 when the name is ambiguous, or a pattern matches several files and
// `several` is false. Every failure has been reported; `image` is the image's path.
// `one` is what the message for several matches asks.
int pick_entries(const Volume& vol, const std::string& which, bool several, const std::string& image,
                 EntryHits& hits, uint16_t one = MSG_HINT_NAME_ONE);

// The same over `count` files whose 9 name bytes are names[i]; `none` is the message shown
// when nothing matches, `twice` the one for files of the very same name (a fault of a disk,
// as a tape may hold them).
int entry_status(const char* const* names, const std::string& which, bool several, const Message& none,
                 EntryHits& hits, unsigned count, uint16_t one = MSG_HINT_NAME_ONE,
                 uint16_t twice = MSG_CLI_NAME_TWICE);
