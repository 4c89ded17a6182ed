// Host file, folder and message services.
//
// The core reaches the operating system only through these functions. There is a POSIX
// implementation (host_posix.cpp) and a Win32 one (host_win32.cpp); the build picks one.
// Paths are UTF-8 on POSIX and UTF-16 on Windows (wide API), so any file name opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/limits.h"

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
  HOST_ERR_BUSY = 4,         // another process is writing the file (host_lock_writer)
  HOST_ERR_NOT_FILE = 5,     // the path names a folder, device, FIFO or socket, not a file
  HOST_ERR_TOO_LARGE = 6,    // an input longer than kHostInputLimit
  HOST_ERR_EMPTY = 7,        // an input with no bytes at all
  HOST_ERR_READ_BACK = 8,    // the new file, read back, differs from the bytes meant for it
  HOST_ERR_NO_MEMORY = 9,    // memory ran out
};

// kHostInputLimit: host/limits.h.

// Opens an existing file for reading; others may read it too. nullptr on failure. The open
// never waits for a writer (a FIFO). A regular file is read where it lies; anything else
// that can be read (a pipe, a FIFO, a character device, a file the system sizes as empty,
// as in /proc) is read to its end at once, at most kHostInputLimit bytes (more fails with
// the system's "file too large"), and then served from memory like a file of that size.
// A folder or a block device fails.
HostFile* host_open_read(const HostChar* path);
// Standard input, opened as host_open_read opens a pipe (read to its end at once).
// nullptr when it cannot be read, or when the program was started with it closed.
HostFile* host_open_stdin();
// Called first thing by a program: a standard descriptor (input, output, error) that the
// program was started without is held by a stand-in, so that no file the program opens
// later takes its number (reading "standard input" would read that file, output would go
// into it); writes to the stand-in of output or error fail as writes to a closed one do.
void host_guard_standard_streams();
// True when the program was started with standard input closed (nothing to read).
bool host_stdin_closed();
// A copy of n bytes, read as a file of that size. nullptr when memory ran out.
HostFile* host_open_memory(const void* data, size_t n);
// The one way a whole input is read: the file at path (standard input when path is
// nullptr), opened as host_open_read opens it and read to its end, whatever its size was
// said to be. HOST_OK; HOST_ERR_EMPTY when it holds no byte; HOST_ERR_TOO_LARGE past
// kHostInputLimit; HOST_ERR_NOT_FILE for a folder; HOST_ERR_NO_MEMORY; HOST_ERR_OTHER (*sys_error says why).
HostError host_read_whole(const HostChar* path, std::string& out, int* sys_error);
// Creates a file for writing, not shared. nullptr on failure, *err (if given) says why.
HostFile* host_create(const HostChar* path, HostCreateMode mode, HostError* err);
// Size of the file in bytes.
uint64_t host_size(HostFile* f);
// Positions the next read from the start. A position past the end is allowed; reads
// there return 0 bytes.
void host_seek_set(HostFile* f, uint64_t offset);
// Reads up to n bytes; returns the count actually read (fewer at the end of the file).
size_t host_read(HostFile* f, void* dest, size_t n);
// Reads up to n bytes at file offset `at` without moving the position, with one positioned
// read or from what the read window holds (the first small read at the file's start fills
// it from there); returns the count read (fewer at the end of the file).
size_t host_read_at(HostFile* f, uint64_t at, void* dest, size_t n);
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
// Renames `from` to `to`, replacing a file of that name, atomically where the system can.
bool host_rename(const HostChar* from, const HostChar* to);
// Renames `from` to `to` only when no file is named `to`; false (and nothing changed)
// when the name is taken.
bool host_rename_new(const HostChar* from, const HostChar* to);
bool host_exists(const HostChar* path);
// True when path names a folder.
bool host_is_dir(const HostChar* path);
// What a path names, following links.
enum HostKind { HOST_KIND_NONE, HOST_KIND_FILE, HOST_KIND_FOLDER, HOST_KIND_OTHER /* device, FIFO, socket */ };
HostKind host_kind(const HostChar* path);

// The one way every single output file is written: host_replace_file puts the file at
// `path` in place whole, never changing it in place. The bytes go into a new file beside
// it (".NAME.toruvo-PID-K.tmp": this process's number and a count of its own, created
// exclusively, so nothing else is ever overwritten and no other process takes the name),
// are flushed to the disk, and that file is renamed over `path`. The temporary file is
// marked as this process's while it lives (a lock held on it on POSIX), so that a cleanup
// by another process never takes it for a stale one. On any failure, or when an
// interrupting signal arrives before the rename, the old file is left exactly as it was
// and the new one is removed. Only a regular file (or a link to one, whose file is
// replaced) is ever replaced: a folder, device, FIFO or socket at `path` is
// HOST_ERR_NOT_FILE. Interrupting signals are held for the whole call (see
// host_hold_signals); one that came is acted on once the call has cleaned up, so the
// program then ends as it would have, unless the caller holds them too.
// *sys_error (if given) is the system's number of a failure (host_last_error()).
using HostVerify = bool (*)(void* ctx, const HostChar* new_path);
struct HostReplace {
  const void* data = nullptr;  // the new file's bytes
  size_t n = 0;
  // When set, the old file's bytes from this offset to its end follow `data` unchanged,
  // copied in chunks (never read whole into memory): what lies past an image's last disk.
  bool keep_tail = false;
  uint64_t tail_from = 0;
  // false: a file that is at `path` when the new one is renamed stays, and the result is
  // HOST_ERR_EXISTS (an output made without --force).
  bool replace = true;
  // Reads the new file back after the flush and compares it byte for byte with what was
  // meant (data and the kept tail); any difference is HOST_ERR_READ_BACK.
  bool read_back = false;
  // Shown the new file, whole and closed, before it is renamed: false keeps the old file
  // (result HOST_ERR_OTHER with *sys_error 0).
  HostVerify verify = nullptr;
  void* verify_ctx = nullptr;
};
HostError host_replace_file(const HostChar* path, const HostReplace& what, int* sys_error);
// The same for n bytes that replace whatever is there.
HostError host_replace_file(const HostChar* path, const void* data, size_t n, int* sys_error,
                            HostVerify verify = nullptr, void* verify_ctx = nullptr);

// --- One writer at a time ---
// A writer of an image takes this lock before it reads the image and keeps it until the
// new one has been renamed into place, so that two writers never both start from the same
// old file (the second would write over the first's change). Readers take no lock: they
// never see half a file. POSIX: the lock is held on the file itself (flock, taken again
// when the name was renamed over meanwhile); while no file has the name, on the folder it
// is to go in, so that two processes never both make it. Windows: on a name made from
// the path, whether or not a file has it yet.
struct HostLock;
// Waits up to wait_ms for the lock of the file at path (which may not exist yet). HOST_OK
// with *lock set; HOST_ERR_BUSY when another process held it all that time;
// HOST_ERR_INTERRUPTED when a held signal came while waiting; HOST_ERR_OTHER.
HostError host_lock_writer(const HostChar* path, unsigned wait_ms, HostLock** lock);
void host_unlock_writer(HostLock* lock);
// True when a writer holds the lock of the file at path right now.
bool host_writer_active(const HostChar* path);
// The temporary files that writes of the file at path (host_replace_file) made and did not
// remove, because their process was killed or the machine stopped: ".NAME.toruvo-PID-K.tmp"
// beside it whose process is gone (and, on POSIX, which no process holds locked). The
// folder is listed once. With `remove` they are deleted. Returns how many there were;
// `seen` (if given) is shown each one's path.
unsigned host_stale_temps(const HostChar* path, bool remove, void (*seen)(void* ctx, const HostChar* temp) = nullptr,
                          void* seen_ctx = nullptr);
// The same for every file of one folder at once ("" is the current folder), listed once:
// `seen` is shown the name of the file each stale temporary file was meant to replace
// (NAME) and the temporary file's own name.
void host_folder_stale_temps(const HostChar* folder,
                             void (*seen)(void* ctx, const HostChar* name, const HostChar* temp), void* seen_ctx);
// The folder (with its separator, "" for the current one) and the name of the file that a
// write of path replaces (following symbolic links), and whether two file names are the
// same name on this system (Windows: without regard to case).
void host_split_target(const HostChar* path, std::basic_string<HostChar>& folder, std::basic_string<HostChar>& name);
bool host_same_name(const HostChar* a, const HostChar* b);
// The path of a new temporary file beside the file at `target` (host_replace_file's
// scheme), and the file created exclusively under it and marked as this process's
// (host_unmark_temp ends the mark; the caller removes or renames the file). nullptr, with
// *err the system's number, on failure.
struct HostTempMark;
HostFile* host_create_temp(const HostChar* target, std::basic_string<HostChar>& temp, HostTempMark** mark, int* err);
void host_unmark_temp(HostTempMark* mark);

// What identifies a file (device and inode; volume and file index on Windows), following
// links: two paths name the same file, through symbolic or hard links, when their ids are
// equal. false when nothing is there (id then invalid).
struct HostFileId {
  uint64_t volume = 0;
  uint64_t file = 0;
  bool valid = false;
  bool operator==(const HostFileId& o) const { return valid && o.valid && volume == o.volume && file == o.file; }
};
bool host_file_id(const HostChar* path, HostFileId* id);
// How many names (hard links) the file at path has, following symbolic links; 0 when it
// cannot be told.
unsigned host_link_count(const HostChar* path);

// This process's number, and whether a process of that number is running now.
unsigned long host_process_id();
bool host_process_alive(unsigned long pid);
// Calls each(ctx, name) for every name in the folder ("" is the current one) that begins
// with `prefix`, "." and ".." aside. false when the folder cannot be listed.
bool host_list_folder(const HostChar* folder, const HostChar* prefix, void (*each)(void* ctx, const HostChar* name),
                      void* ctx);
// Marking a temporary file as a live process's own (host_create_temp), and telling
// whether a temporary file may be removed as stale: its process `pid` is gone and no one
// holds it marked.
HostTempMark* host_mark_temp(const HostChar* temp, HostFile* f);
bool host_temp_is_stale(const HostChar* temp, unsigned long pid);

// The two steps of host_replace_file that differ by system. host_real_target gives the
// file a path names, following symbolic links, so the file itself is replaced and not the
// link (the path unchanged where there is nothing to follow). host_match_file gives the
// new file `f` the permissions of the file at `path`; true when done or nothing to do.
bool host_real_target(const HostChar* path, HostChar* out, size_t cap);
bool host_match_file(HostFile* f, const HostChar* path);
// Makes a rename in the folder of `path` durable (fsync of the folder on POSIX; Windows'
// rename is written through already). Best effort: the rename has happened either way.
void host_flush_folder(const HostChar* path);

// While held, the signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT;
// Ctrl+C, Ctrl+Break and closing the console on Windows) only note that they came.
// Releasing lets a noted one take its usual effect. Holds nest. SIGXFSZ is ignored while
// held: a write past the file-size limit then fails as any failed write does.
void host_hold_signals();
bool host_signal_noted();
void host_release_signals();

// The number of the last failure of a host service, and its readable text.
int host_last_error();
// Fills buf (UTF-8) with the system's text for error number e.
void host_error_text(int e, char* buf, size_t cap);
// Fills buf (UTF-8) with a Japanese text for error number e and returns true, or returns
// false when the system has none for it.
bool host_error_text_ja(int e, char* buf, size_t cap);
// True when error number e says that a name is taken (host_rename_new, CREATE_NEW).
bool host_error_exists(int e);
// True when error number e says that an input was larger than kHostInputLimit, or that
// the path named a folder (host_open_read).
bool host_error_too_large(int e);
bool host_error_is_folder(int e);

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

// Messages to the user (MessageSink, the named messages): host/message.h.
#include "host/message.h"
