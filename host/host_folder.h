// Writing many new files into one folder, as an extraction does: each file is created
// straight under its final name, relative to the folder opened once, and a file that could
// not be written whole is removed again, so that no name ever holds part of a file.
//
// Nothing below the opened folder is ever reached through a symbolic link: a link found
// where a subfolder or a file is to go is refused, never followed (on POSIX every name is
// opened relative to its folder with O_NOFOLLOW; on Windows a reparse point is refused).
// Single output files and images are written by host_replace_file instead.
#pragma once

#include <cstddef>
#include <string>

#include "host/host.h"

struct HostFolder;  // an open folder; opaque

enum HostFolderResult {
  HOST_FOLDER_OK = 0,
  HOST_FOLDER_EXISTS,      // the name is taken (and not to be replaced)
  HOST_FOLDER_LINK,        // the name is a symbolic link (or another reparse point)
  HOST_FOLDER_IS_FOLDER,   // a file was to go where a folder is
  HOST_FOLDER_NOT_FOLDER,  // a folder was to go where something else is
  HOST_FOLDER_NOT_FILE,    // a file to replace is no regular file (a device, a FIFO, ...)
  HOST_FOLDER_TOO_LARGE,   // a file to read is larger than kHostInputLimit
  HOST_FOLDER_FAILED,      // any other failure; *sys_error has the system's number
};

// Opens the folder at path, making it first when nothing has that name (its parent must
// exist). The path itself is the caller's and may pass through links. nullptr on failure.
HostFolder* host_folder_open(const HostChar* path, HostFolderResult* result, int* sys_error);
// Opens the folder `name` (one component) inside `parent`, making it when missing.
HostFolder* host_folder_open_in(HostFolder* parent, const HostChar* name, HostFolderResult* result,
                                int* sys_error);
// Opens the existing folder at path for reading the files in it; never makes one.
HostFolder* host_folder_open_read(const HostChar* path, HostFolderResult* result, int* sys_error);
void host_folder_close(HostFolder* folder);

// Reads the whole regular file `name` (one component) of the folder into out, opened
// without following a link: a symbolic link is HOST_FOLDER_LINK, a folder
// HOST_FOLDER_IS_FOLDER, a FIFO, device or socket HOST_FOLDER_NOT_FILE (at once, never
// waiting for a writer), more than kHostInputLimit bytes HOST_FOLDER_TOO_LARGE; a missing
// file is HOST_FOLDER_FAILED with the system's "no such file". An empty file is read as
// empty.
HostFolderResult host_folder_read(HostFolder* folder, const HostChar* name, std::string& out, int* sys_error);
// True when a failure's system number says that the name was not there.
bool host_error_missing(int sys_error);

// The id of the file `name` (one component) in the folder, a symbolic link not followed;
// false when nothing of that name is there.
bool host_folder_file_id(HostFolder* folder, const HostChar* name, HostFileId* id);
// Writes the n bytes at data as the new file `name` (one component) in the folder. The
// file is created only when no entry of that name exists; with `replace` an existing
// regular file is replaced by a whole new one (written beside it, then renamed over it).
// On a failure nothing of the new file is left.
HostFolderResult host_folder_write(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                   bool replace, int* sys_error);
