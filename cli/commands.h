#pragma once

#include <string>
#include <vector>

#include "lib/convert.h"
#include "lib/extract.h"
#include "lib/write.h"

struct LsArgs {
  std::vector<std::string> images;
  unsigned disk = 0;          // --disk N: only that disk of each image
  bool json = false;
  bool jsonl = false;         // one disk object a line
  bool long_form = false;     // -l: lengths, free space, layout and disk name
  bool bare = false;          // -b: NAME.EXT of each file, one a line
  bool hash = false;          // --hash: with --json, each file's sha1 of its stored bytes
  std::string charset = "pc88";  // how names are shown: "pc88" or "sjis"
};
// disk: --disk N (from 1); 0 when not given.
struct ViewArgs {
  std::string image, entry, out;
  unsigned disk = 0;
  bool text = false, binary = false, keep_header = false, utf8 = false, force = false;
  bool n88 = false, micro = false;  // a BASIC program's dialect, instead of the program's own
  bool plain = false;  // --plain: a BASIC program without the protected flag is never decoded
  std::string charset = "pc88";  // for --utf8
};
struct ExportArgs {
  std::string image, entry, out;
  unsigned disk = 0;
  bool force = false;
};
struct ListArgs {
  std::string file, out;
  bool n88 = false, micro = false, utf8 = false, force = false;
  bool protect = false, plain = false;  // --protected, --plain: decode the file, or never
  std::string charset = "pc88";
};
// extract: what is extracted and how (lib/extract.h), from which images, into which folder.
struct ExtractArgs : ExtractOptions {
  std::vector<std::string> images;
  std::string dir = ".";
  unsigned disk = 0;
  bool quiet = false;  // -q: no list of the paths written
};
struct InfoArgs {
  std::vector<std::string> images;
  bool json = false;
  bool jsonl = false;  // one disk object a line
};
// hash: the digests of each disk (image/digest.h); --group: the disks of one sector data.
struct HashArgs {
  std::vector<std::string> images;
  bool json = false;
  bool group = false;
};
struct CheckArgs {
  std::vector<std::string> images;
  bool json = false;
  bool jsonl = false;  // one disk object a line, no summary
  bool quiet = false;  // -q: no clean disks, no summary
};

// The writing commands take their requests as the library does them (lib/write.h); wait
// is --wait SECONDS, how long a writing command waits for another writer of the image.
using MkdiskArgs = MkdiskRequest;
using PutArgs = PutRequest;
using RmArgs = RmRequest;
using RenameArgs = RenameRequest;
using SetArgs = SetRequest;

using ConvertArgs = ConvertRequest;
struct SplitArgs : SplitRequest {
  bool quiet = false;  // the files written not printed
};
using JoinArgs = JoinRequest;

struct TokenizeArgs {
  std::string text, out;
  // The text: "" UTF-8 of the machine's characters where it reads as such, else the
  // machine's bytes; "pc88" UTF-8 only, "sjis" UTF-8 of Shift-JIS, "raw" the bytes.
  std::string charset;
  bool micro = false, force = false;
  bool verbose = false;  // -v: say how the text was read
};

// Each returns the exit status: 0 done, 1 failed (check: or found damage), 2 a usage error
// (the message shown; the caller adds the command's usage line).
int cmd_ls(const LsArgs& a);
int cmd_view(const ViewArgs& a);
int cmd_export(const ExportArgs& a);
int cmd_extract(const ExtractArgs& a);
int cmd_list(const ListArgs& a);
int cmd_check(const CheckArgs& a);
int cmd_info(const InfoArgs& a);
int cmd_hash(const HashArgs& a);
// Writing commands (cli/cmd_write.cpp): 0 done, 1 failed (the image unchanged), 2 usage.
int cmd_mkdisk(const MkdiskArgs& a);
int cmd_put(const PutArgs& a);
int cmd_rm(const RmArgs& a);
int cmd_rename(const RenameArgs& a);
int cmd_set(const SetArgs& a);
int cmd_tokenize(const TokenizeArgs& a);
// cli/cmd_convert.cpp
int cmd_convert(const ConvertArgs& a);
int cmd_split(const SplitArgs& a);
int cmd_join(const JoinArgs& a);

