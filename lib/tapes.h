// Cassette tapes for the front ends: a tape opens where an image is taken, as a
// volume whose catalogue is the tape's files (volume/volume.h, mount_tape).
#pragma once

#include <string>
#include <vector>

#include "image/tape.h"
#include "volume/volume.h"

// Reads a tape's bytes (CMT or T88, as the one open of every kind of file gives them,
// image/media.h) and keeps the tape in vol.tape (owned; close_tape frees it). 0 when it is
// a tape; 1 when not (nothing shown).
int open_tape_bytes(const std::string& bytes, Volume& vol);
void close_tape(Volume& vol);
// What the first bytes of the file at path say it is (tape_kind_of); nothing else is read.
int tape_file_kind(const std::string& path);
// Reads a whole tape file; TAPE_IS_NONE when it is not one (or cannot be read: nothing shown).
int load_tape(const std::string& path, Tape& t);

// True when the tape's reader found the file of entry e damaged; its findings and
// MSG_CLI_TAPE_DAMAGED are then reported through the volume's sink.
bool tape_entry_damaged(Volume& vol, const CatalogEntry& e);
// Reports every finding of the tape through the volume's sink; their number.
size_t report_tape_findings(Volume& vol);
// "CMT" or "T88".
const char* tape_kind_name(const Tape& t);
// The name of a tape file as `ls` shows it (the machine's characters, in UTF-8).
std::string tape_display_name(const TapeFile& f);
