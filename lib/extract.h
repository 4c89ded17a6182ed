// Extraction: the files of a disk into a folder, each under its host name (NAME.EXT,
// lib/names.h), with the index beside them (lib/index.h): every file, or those the entry
// patterns name. A file of several disks gives a folder per disk (DIR/N/), several images a
// folder per image (DIR/STEM/). The command-line tool's `extract` and the web page's
// downloads both come from here.
//
// The output folder is opened once; every folder and file below it is made relative to
// the folder it goes in and never through a symbolic link, and each file is created under
// its final name and written whole, or removed again (host/host_folder.h). Disks may be
// extracted on several threads at once (extract_job); what they say goes to the tool sink.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host/host_folder.h"
#include "host/host_path.h"
#include "image/d88.h"
#include "volume/volume.h"

struct ExtractOptions {
  std::vector<std::string> entries;  // only the files these name (each image); empty: all
  bool raw = false, sectors = false, ascii_names = false, force = false;
  bool utf8 = false;             // BASIC listings and ASCII files as UTF-8 text, LF line ends
  std::string charset = "pc88";  // with utf8: the machine's characters or Shift-JIS
  bool skip_existing = false;    // a file already there is left as it is
  bool verbose = false;          // each path with its form and length
  bool n88 = false, micro = false;  // BASIC programs' dialect, instead of each program's own
  bool notices = true;           // say what was passed over (a file there that differs)
};

// The folder an image gets when several are extracted: its file name without folder and
// extension, under the rules of host file names (volume/names.h: each byte that
// host_name_refuses and DEL as '_', made a plain name; "." and ".." are no folder names,
// nor is anything that reaches out of the output folder). Two images of one such name get
// NAME, NAME~2, ... (distinct_host_name).
std::string image_folder_name(const std::string& path);
// A failure of the folder services as a message about path (tool_say).
void report_folder(const std::string& path, HostFolderResult r, int sys_error);

struct FolderCloser {
  void operator()(HostFolder* f) const { host_folder_close(f); }
};
using Folder = std::unique_ptr<HostFolder, FolderCloser>;
// Opens (making it when missing) the folder `name` in parent; its path for messages is
// `path`. Empty (message said) on failure.
Folder open_in(HostFolder* parent, const std::string& name, const std::string& path);

// The output folder, opened (and made) when the first disk needs it.
class Top {
 public:
  explicit Top(const std::string& dir) : dir_(dir) {}
  HostFolder* get();

 private:
  std::string dir_;
  std::mutex lock_;
  bool tried_ = false;
  Folder folder_;
};

// What one image's extraction found of the entry patterns.
struct Picked {
  std::vector<char> matched;  // per pattern: it named a file of some disk
  bool ambiguous = false;     // a name matched several files only without regard to case
};
// The rows of the mounted disk to extract: all, or those the patterns name.
std::vector<char> rows_to_extract(const Volume& vol, const std::string& image, const ExtractOptions& a, Picked& p);

// The images being read, as files: an extraction never writes over one of them (a file of
// the disk named as the image, the image in the folder through a hard link).
struct Inputs {
  std::vector<HostFileId> ids;
  std::vector<std::string> paths;
  // The image that the file `name` in folder is, or nullptr.
  const std::string* is_input(HostFolder* folder, const std::string& name) const {
    if (ids.empty()) return nullptr;
    HostFileId id;
    if (!host_folder_file_id(folder, HostPath(name), &id)) return nullptr;
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == id) return &paths[i];
    return nullptr;
  }
};

// The chosen files (take) of the mounted disk into folder (its path for messages and the
// listing is `path`), the paths written appended to `listing`. 0 when all were written.
// When one of the files to write is an image being read, none is written.
int extract_disk(Volume& vol, const DiskHeader& header, const std::vector<char>& take, HostFolder* folder,
                 const std::string& path, const ExtractOptions& a, const Inputs& inputs, std::string& listing);

// One extraction of several images into one folder.
struct ExtractPlan {
  const ExtractOptions* options = nullptr;
  std::vector<std::string> images;
  std::string dir;
  unsigned only = 0;  // the one disk of each image asked for (from 1), 0 for all
  std::unique_ptr<Top> top;
  std::vector<std::string> folders;  // each image's, when there are several
  Inputs inputs;
  std::mutex found_lock;
  std::vector<char> matched;  // per pattern: it named a file of some disk
  bool ambiguous = false;
};
// Makes the plan: with several images the output folder is opened and each image's folder
// named. 0; 1 (message said) when the output folder cannot be opened.
int plan_extract(ExtractPlan& p, const std::vector<std::string>& images, const std::string& dir, unsigned only,
                 const ExtractOptions& options);
// Extracts disk n (from 1, of `disks`) of image k, mounted in vol, into its folder; the
// paths written appended to listing. Its status (0 all written).
int extract_job(ExtractPlan& p, Volume& vol, size_t k, unsigned n, unsigned disks, const DiskHeader& header,
                std::string& listing);
// After every disk: each pattern that named no file is said. The extraction's status on
// top of the disks' (1 for such a pattern; 2 when a name was ambiguous).
int extract_end(const ExtractPlan& p, int status);
