// What a D88 file holds, disk by disk, as a preservationist asks it first (`toruvo info`):
// the header's fields, the layout the reader found and why, the tracks and sectors there
// are, their sizes, and every sector header that is not what the machine's format writes;
// of a cassette tape its kind, its files and where they lie.
//
// The D88 header and the sector records are read through image/d88.h, the tracks walked
// by image/tracks.h.
#pragma once

#include <functional>
#include <string>

#include "host/message.h"

struct DiskDigest;

// Describes the file at path: as text appended to out (a blank line before each disk when
// out holds something), or as JSON objects, each begun with next_object() and ended with
// end_object(). A file that cannot be opened is said through `shown` (and, in JSON, an
// object with its error). 0, or 1 when it could not be opened.
int describe_file(const std::string& path, MessageSink shown, bool as_json, std::string& out,
                  const std::function<void()>& next_object, const std::function<void()>& end_object);

// The digests of a disk (image/digest.h) as JSON members appended to an object: sha1,
// data_sha1, crc32, the bytes hashed and what of a damaged disk is not in them.
void digest_json(std::string& out, const DiskDigest& g);
