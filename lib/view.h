// An entry's view, as the command-line tool's `view` writes it and the web page shows it:
// the view mode chosen, a program's dialect, a protected program decoded or cut to the
// lines that hold, and what the reader is told about it (as data).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/text.h"
#include "render/render.h"
#include "volume/volume.h"

struct ViewAsked {
  char request = VIEW_AUTO;  // or VIEW_TEXT, VIEW_BINARY
  bool plain = false;  // a program that only looks protected: as stored
  bool n88 = false, micro = false;  // a BASIC program's dialect, instead of the program's own
  bool keep_header = false;
  // A protected program viewed through all its bytes, never cut to the lines that hold or
  // to its end mark (the Windows program's view).
  bool whole = false;
  // Which machine-language files are viewed without their address header (render.h).
  HeaderSkip skip = SKIP_N88_HEADER;
};

struct OpenedFile;
// The mode (VIEW_TEXT or VIEW_BINARY) the view of the mounted catalogue's entry at row is
// made in for the request.
char file_view_mode(const OpenedFile& f, unsigned row, char request);

struct View {
  CatalogEntry entry{};  // the entry as listed (cut to its whole lines, decoded through its end)
  std::string content;   // its bytes as the file means them (read_program), decoded if it looked protected
  char mode = VIEW_TEXT;
  uint8_t disk_os = OS_N88, dialect = OS_N88;
  bool is_text = false;  // text, not bytes: an ASCII file, or a program listed
  int status = 0;        // 1 when only the lines that hold of a protected program are listed
  std::vector<uint16_t> notices;  // messages about the entry (its name their one detail), for -q to leave out
};

// Makes the view of entry e (its content read with read_program) of a disk of dialect
// disk_os, or of a cassette tape (`tape`: a tape's program is no other dialect's); a
// protected program that does not hold together is reported (tool_say) about `name`.
void make_view(uint8_t disk_os, bool tape, const CatalogEntry& e, std::string content, const std::string& name,
               const ViewAsked& a, View& v);
// The view's bytes, as written to a file.
void view_bytes(const View& v, const ViewAsked& a, std::string& out);
// The view of the open file's entry at row, its content read as the file means it
// (read_file_entry), into v and its bytes into out. 0 on success; a failure is told in the
// file's way (and std::bad_alloc thrown when there is no memory for the bytes).
int file_view(OpenedFile& f, unsigned row, const ViewAsked& a, View& v, std::string& out);
// A view as text for a terminal or the page: CRLF to LF, then the bytes to UTF-8 in cs.
std::string for_terminal(const std::string& view, Charset cs);
