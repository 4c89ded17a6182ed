// Content rendering: the BASIC lister and the rules that turn a catalogue entry's bytes
// into the file handed to an editor or written by an export.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/host.h"
#include "volume/volume.h"

// ViewMode, and the automatic request that choose_view_mode resolves.
constexpr char VIEW_TEXT = 'T';
constexpr char VIEW_BINARY = 'B';
constexpr char VIEW_AUTO = '*';

constexpr size_t kLineBufferSize = 1024;  // at most 1023 characters and a NUL

// Writes the listing of a tokenized BASIC program (`length` bytes at `data`) to `out`,
// one write per output line. os_type picks the end-of-program test.
void list_basic(Output& out, const uint8_t* data, uint32_t length, uint8_t os_type);

// Text or binary for a request of VIEW_TEXT, VIEW_BINARY or VIEW_AUTO.
char choose_view_mode(char request, const CatalogEntry& entry);
// Replaces the characters that a host file name cannot hold by '_', in place.
void fix_file_name(char* s);
// The host file name of an entry: clean_name through fix_file_name (at most 9 bytes).
void entry_file_name(const CatalogEntry& entry, char out[10]);
// A host file name that stays a plain file in its folder on every system: a name made of
// dots only has them replaced by '_', and a device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9 before the first dot, any case) gets a leading '_'. At most 10 bytes.
void safe_host_name(const char* name, char out[12]);
// Writes the view of an entry in `mode` (VIEW_TEXT or VIEW_BINARY) from its content
// (size_bytes bytes, as read_chain gave them). os_type is the mounted volume's dialect.
void write_view_file(Output& out, const CatalogEntry& entry, char mode,
                     const uint8_t* content, uint8_t os_type, bool keep_header);
