// The disks of an image file for the commands of the command-line tool: listing them,
// and mounting one of them into a Volume.
#pragma once

#include <string>
#include <vector>

#include "cli/session.h"
#include "image/disks.h"
#include "image/media.h"

// Opens the image at path into vol.image.file through the one open of every kind of file
// (image/media.h: a D88 file, a raw sector image, a ZIP or gzip archive, `ARCHIVE/MEMBER`
// for one member) and lists its disks. 0 on success; on failure the message has been shown
// and nothing is left open. Members of an archive passed over are told as notes (their
// count in *notes, when given). `media` (if given) keeps what media_reopen needs.
// `for_writing`: only a D88 file itself is written; an archive or raw image is refused.
int open_image_file(const char* path, Volume& vol, std::vector<DiskSlot>& disks, Media* media = nullptr,
                    unsigned* notes = nullptr, bool for_writing = false);
// True, with the message shown, when path names no file but a member of a ZIP or gzip
// archive (ARCHIVE/MEMBER): archives are only read, so nothing is written there.
bool refuse_archive_member(const std::string& path);
// Opens the image at path as open_image_file did, for a second reader of it: a handle over
// the same disks. nullptr when it cannot be opened (host_last_error() says why).
HostFile* reopen_image_file(const char* path, const Media& media);

// Mounts and catalogues disk n (from 1) of the open file. 0 on success; on failure the
// messages have been shown; the file stays open.
int mount_disk_n(Volume& vol, const std::vector<DiskSlot>& disks, unsigned n);

// Both: opens the file at path and mounts its disk n. On failure the file is closed.
int open_volume_disk(const char* path, unsigned n, Volume& vol);

// Texts of the header for the listings. The disk's name as its bytes are (for JSON, which
// escapes what needs it), and as text for a terminal: control codes as '_', as file names
// are shown, so that a name never drives the terminal.
std::string disk_name_utf8(const DiskHeader& h);
std::string disk_name_text(const DiskHeader& h);
const char* media_name(uint8_t media);  // "2D", "2DD" or "2HD"

// Appends a JSON string of UTF-8 text. Well-formed sequences are kept; a stray byte (a path
// that is not UTF-8) becomes U+FFFD so that the document stays valid.
void json_string(std::string& out, const std::string& s);
