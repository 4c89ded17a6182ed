// Texts the front ends show of a disk and its files, and the small pieces of paths and
// JSON they share.
#pragma once

#include <string>

#include "host/host.h"
#include "host/message.h"
#include "host/text.h"
#include "image/disks.h"
#include "volume/names.h"  // the forms of a file's name
#include "volume/volume.h"

// A --charset value ("pc88" or "sjis").
Charset charset_named(const std::string& name);

// Texts of a disk's header. Its name as its bytes are (for JSON, which escapes what needs
// it), and as text for a terminal: control codes as '_', as file names are shown, so that
// a name never drives the terminal.
std::string disk_name_utf8(const DiskHeader& h);
std::string disk_name_text(const DiskHeader& h);
const char* media_name(uint8_t media);  // "2D", "2DD" or "2HD"

// Appends a JSON string of UTF-8 text. Well-formed sequences are kept; a stray byte (a path
// that is not UTF-8) becomes U+FFFD so that the document stays valid.
void json_string(std::string& out, const std::string& s);
// Appends key (the JSON up to the value: ",\"bytes\":") and v in decimal.
void json_field(std::string& out, const char* key, unsigned v);

// dir and name joined with the system's separator (none added after one already there).
std::string path_join(const std::string& dir, const std::string& name);
// The last part of a path: what follows its last separator.
std::string path_file_name(const std::string& path);
// True when c separates the parts of a path on this system.
bool path_separator(char c);

// An Output that appends every byte to s.
Output string_output(std::string& s);

// Why a file operation failed, as the cause of a message about the file (MSG_CLI_ABOUT):
// the system's reason, or one of the MSG_REASON_* messages for the host layer's own results.
Message host_failure(HostError r, int sys_error);

// Reads a whole input, the file at `arg` or standard input for "-" (its text a program, a
// text to tokenize, a file to put). true, or false with the message told (tool_say).
bool read_input(const std::string& arg, std::string& out);

// True, with the message told (tool_say), when the file at output is the file at input
// (the same file through any link): nothing is then written, with --force or not.
bool output_is_input(const std::string& output, const std::string& input);
