// The parts of the folder services (host/host_folder.h) that are the same on every system,
// in host/folder_common.cpp, over the calls that each system makes in its own way
// (host/folder_posix.cpp, host/folder_win32.cpp). Only those two files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_folder.h"

// A failure to open a folder: *result and *sys_error set, nullptr returned.
HostFolder* folder_failed(HostFolderResult r, int err, HostFolderResult* result, int* sys_error);

// The system's read of an open file: up to cap bytes into buf, true with their count in *n
// (0 at the end of the file), or false with the system's number in *sys_error.
using FolderReadSome = bool (*)(void* file, char* buf, size_t cap, size_t* n, int* sys_error);

// Reads an open file to its end into out, once the system's checks of it found `r`
// (nothing is read unless it is HOST_FOLDER_OK) and its size `size`: more than
// kHostInputLimit is refused before a byte is read, and so is reading past it (a file may
// grow meanwhile). no_memory is the system's number for memory run out. What is returned
// is the result; on a failure out is empty and its memory given back.
HostFolderResult folder_read_rest(HostFolderResult r, uint64_t size, FolderReadSome read_some, void* file,
                                  std::string& out, int* sys_error, int no_memory);

// The system's calls on the names of one folder that replacing a file needs.
struct FolderReplaceCalls {
  // Creates `name`, which must not exist, with the n bytes at data, and removes it again
  // when they cannot all be written: 0, or the system's number.
  int (*create_whole)(HostFolder* folder, const HostChar* name, const void* data, size_t n);
  // The system's number says that the name exists.
  bool (*taken)(int sys_error);
  // Renames `from` over `to`: 0, or the system's number.
  int (*rename_over)(HostFolder* folder, const HostChar* from, const HostChar* to);
  void (*remove)(HostFolder* folder, const HostChar* name);
  unsigned long pid;  // this process's number
};

// Replaces the regular file `name` of the folder by a whole new one: the bytes written under
// a fresh hidden name, ".NAME.PID-K.tmp" (K a count of this process's own), then renamed
// over it. On a failure the hidden file is gone and *sys_error holds the system's number.
HostFolderResult folder_replace(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                const FolderReplaceCalls& calls, int* sys_error);
