// Host file, folder and message services.
//
// The core reaches the operating system only through these functions. There is a POSIX
// implementation (host_posix.cpp) and a Win32 one (host_win32.cpp); the build picks one.
// Paths are UTF-8 on POSIX and UTF-16 on Windows (wide API), so any file name opens.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
using HostChar = wchar_t;
#else
using HostChar = char;
#endif

struct HostFile;  // an open file; opaque

enum HostCreateMode {
  HOST_CREATE_ALWAYS,  // create or replace (truncate) a file of that name
  HOST_CREATE_NEW,     // fail with HOST_ERR_EXISTS when the name is taken
};

enum HostError {
  HOST_OK = 0,
  HOST_ERR_EXISTS = 1,  // the name is taken (CREATE_NEW)
  HOST_ERR_OTHER = 2,   // any other failure; host_last_error() has the system's number
  HOST_ERR_INTERRUPTED = 3,  // a signal (Ctrl+C, termination) came before the work was done
};

// Opens an existing file for reading; others may read it too. nullptr on failure.
HostFile* host_open_read(const HostChar* path);
// Creates a file for writing, not shared. nullptr on failure, *err (if given) says why.
HostFile* host_create(const HostChar* path, HostCreateMode mode, HostError* err);
// Size of the file in bytes.
uint64_t host_size(HostFile* f);
// Positions the next read: from the start, or relative to the current position (also
// backwards). A position past the end is allowed; reads there return 0 bytes.
void host_seek_set(HostFile* f, uint64_t offset);
void host_seek_cur(HostFile* f, int64_t delta);
// Reads up to n bytes; returns the count actually read (fewer at the end of the file).
size_t host_read(HostFile* f, void* dest, size_t n);
// Writes n bytes; true when all of them were written.
bool host_write(HostFile* f, const void* data, size_t n);
// Closes the file; true when everything written reached the file system.
bool host_close(HostFile* f);
// Pushes what was written to f through to the storage device (fsync, FlushFileBuffers),
// so that a file renamed into place afterwards is whole even after a power cut.
bool host_flush(HostFile* f);

// Folder services.
bool host_delete_file(const HostChar* path);
bool host_make_dir(const HostChar* path);
bool host_remove_dir(const HostChar* path);
// Renames `from` to `to`, replacing a file of that name, atomically where the system can.
bool host_rename(const HostChar* from, const HostChar* to);
// Renames `from` to `to` only when no file is named `to`; false (and nothing changed)
// when the name is taken.
bool host_rename_new(const HostChar* from, const HostChar* to);
bool host_exists(const HostChar* path);
// True when path names a folder.
bool host_is_dir(const HostChar* path);

// Replaces the file at `path` with the n bytes at data, never changing it in place: the
// bytes go into a new file beside it (created exclusively, so nothing else is ever
// overwritten), are flushed to the disk, and that file is renamed over `path`. On any
// failure, or when an interrupting signal arrives before the rename, the old file is left
// exactly as it was and the new one is removed. Returns HOST_OK, HOST_ERR_INTERRUPTED or
// HOST_ERR_OTHER (host_last_error() then has the system's number). Interrupting signals
// are held for the whole call (see host_hold_signals); one that came is acted on once
// the call has cleaned up, so the program then ends as it would have.
// *sys_error (if given) is the system's number of a failure. `verify` (if given) is shown
// the new file, whole and closed, before it is renamed: false keeps the old file (result
// HOST_ERR_OTHER with *sys_error 0).
using HostVerify = bool (*)(void* ctx, const HostChar* new_path);
HostError host_replace_file(const HostChar* path, const void* data, size_t n, int* sys_error,
                            HostVerify verify = nullptr, void* verify_ctx = nullptr);
// The two steps of host_replace_file that differ by system. host_real_target gives the
// file a path names, following symbolic links, so the file itself is replaced and not the
// link (the path unchanged where there is nothing to follow). host_match_file gives the
// new file `f` the permissions of the file at `path`; true when done or nothing to do.
bool host_real_target(const HostChar* path, HostChar* out, size_t cap);
bool host_match_file(HostFile* f, const HostChar* path);
// Makes a rename in the folder of `path` durable (fsync of the folder on POSIX; Windows'
// rename is written through already). Best effort: the rename has happened either way.
void host_flush_folder(const HostChar* path);

// While held, the signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP; Ctrl+C,
// Ctrl+Break and closing the console on Windows) only note that they came. Releasing
// lets a noted one take its usual effect. Holds nest.
void host_hold_signals();
bool host_signal_noted();
void host_release_signals();

// The number of the last failure of a host service, and its readable text.
int host_last_error();
// Fills buf (UTF-8) with the system's text for error number e.
void host_error_text(int e, char* buf, size_t cap);
// True when error number e says that a name is taken (host_rename_new, CREATE_NEW).
bool host_error_exists(int e);

// Where the bytes of a view or an export go: a file, standard output, memory or nowhere.
// `write` returns false when the bytes could not be written whole; `failed` then stays set.
struct Output {
  bool (*write)(void* ctx, const uint8_t* data, size_t n);
  void* ctx;
  bool failed;
};

inline void out_write(Output& out, const void* data, size_t n) {
  if (n != 0 && !out.write(out.ctx, static_cast<const uint8_t*>(data), n)) out.failed = true;
}

// An Output that writes straight into an open host file (host/host_common.cpp).
Output host_file_output(HostFile* f);

// Messages to the user (MessageSink, the named messages): host/message.h.
#include "host/message.h"
