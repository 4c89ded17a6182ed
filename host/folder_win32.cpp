// Writing many new files into one folder, Win32: a file is created with CREATE_NEW under
// its final name; a folder or file name that is a reparse point (a symbolic link, a
// junction) is refused, never followed.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <new>
#include <string>

#include "host/folder_parts.h"

// Keeps a folder as its path with a separator at the end, so a file is reached by appending its
// name, and no handle on the folder is held between calls. The open functions check the path's
// attributes, some creating the folder first, and end in make(). A write tries CREATE_NEW under
// the final name and turns to what_is_there, then folder_replace, only after that fails.
// GetLastError is shared state here: it has to be read before another system call replaces it.
struct HostFolder {
  std::wstring path;  // with a trailing separator
};

namespace {

HostFolder* make(const std::wstring& path, HostFolderResult* result, int* sys_error) {
  auto* f = new (std::nothrow) HostFolder;
  if (!f) return folder_failed(HOST_FOLDER_FAILED, ERROR_NOT_ENOUGH_MEMORY, result, sys_error);
  f->path = path;
  // "C:\out" becomes "C:\out\", while "C:/out/" stays as it is. Without the separator a file
  // "a.txt" would land beside the folder as "C:\outa.txt".
  if (f->path.empty() || (f->path.back() != L'\\' && f->path.back() != L'/')) f->path += L'\\';
  *result = HOST_FOLDER_OK;
  *sys_error = 0;
  return f;
}

// What is at path, when it is in the way of a new file or folder.
HostFolderResult what_is_there(const std::wstring& path, bool want_folder) {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return HOST_FOLDER_FAILED;
  // Tested first, because a junction carries the directory attribute too and would otherwise pass
  // for a plain folder.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return HOST_FOLDER_LINK;
  const bool folder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (want_folder) return folder ? HOST_FOLDER_OK : HOST_FOLDER_NOT_FOLDER;
  return folder ? HOST_FOLDER_IS_FOLDER : HOST_FOLDER_EXISTS;
}

// FolderReplaceCalls::create_whole, at a whole path.
DWORD create_whole(const std::wstring& path, const void* data, size_t n) {
  // The share mode 0 keeps other openers out until the handle is closed, so nobody reads a
  // half-written file.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD err = 0;
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0 && err == 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // calls of 1, 1 and 0.5 GiB.
    const DWORD chunk = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD done = 0;
    // A call that succeeds without writing a byte is made an error too, or the loop would never
    // end.
    if (!WriteFile(h, p, chunk, &done, nullptr))
      err = GetLastError();
    else if (done == 0)
      err = ERROR_WRITE_FAULT;
    p += done;
    n -= done;
  }
  if (!CloseHandle(h) && err == 0) err = GetLastError();
  // Has to follow CloseHandle: a file opened without sharing cannot be deleted while its handle is
  // open.
  if (err != 0) DeleteFileW(path.c_str());
  return err;
}

// CreateFileW reports a taken name as ERROR_FILE_EXISTS, CreateDirectoryW as ERROR_ALREADY_EXISTS;
// both are tested through here.
bool taken(DWORD e) { return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS; }

int last_error() { return static_cast<int>(GetLastError()); }

// A folder path that is missing (a) or no folder: its failure.
HostFolder* no_folder(DWORD a, HostFolderResult* result, int* sys_error) {
  // The first case relies on the last error still being that of GetFileAttributesW, so callers
  // make no system call in between. In the second no call has failed, so ERROR_DIRECTORY is
  // supplied.
  return a == INVALID_FILE_ATTRIBUTES ? folder_failed(HOST_FOLDER_FAILED, last_error(), result, sys_error)
                                      : folder_failed(HOST_FOLDER_NOT_FOLDER, ERROR_DIRECTORY, result, sys_error);
}

// FolderReadSome over a file handle.
bool read_some(void* file, char* buf, size_t cap, size_t* n, int* sys_error) {
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with got 0, which ends the loop in folder_read_rest.
  // That loop's 64 KiB buffer fits the DWORD cast.
  if (!ReadFile(*static_cast<HANDLE*>(file), buf, static_cast<DWORD>(cap), &got, nullptr)) {
    *sys_error = last_error();
    return false;
  }
  *n = got;
  return true;
}

const FolderReplaceCalls kReplaceCalls = {
    [](HostFolder* f, const wchar_t* name, const void* data, size_t n) {
      return static_cast<int>(create_whole(f->path + name, data, n));
    },
    [](int e) { return taken(static_cast<DWORD>(e)); },
    [](HostFolder* f, const wchar_t* from, const wchar_t* to) {
      // The old file still has the name at this point, so without MOVEFILE_REPLACE_EXISTING the
      // move would fail.
      const bool moved = MoveFileExW((f->path + from).c_str(), (f->path + to).c_str(), MOVEFILE_REPLACE_EXISTING);
      return moved ? 0 : last_error();
    },
    [](HostFolder* f, const wchar_t* name) { DeleteFileW((f->path + name).c_str()); },
    0,
};

}  // namespace

HostFolder* host_folder_open(const HostChar* path, HostFolderResult* result, int* sys_error) {
  DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES) {
    // A taken name means that something appeared there since the first look; the attributes are
    // read again to tell whether it is a folder.
    if (!CreateDirectoryW(path, nullptr) && !taken(GetLastError()))
      return folder_failed(HOST_FOLDER_FAILED, last_error(), result, sys_error);
    a = GetFileAttributesW(path);
  }
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return no_folder(a, result, sys_error);
  return make(path, result, sys_error);
}

HostFolder* host_folder_open_in(HostFolder* parent, const HostChar* name, HostFolderResult* result,
                                int* sys_error) {
  const std::wstring path = parent->path + name;
  // A taken name passes here whatever it is; what_is_there then refuses files and links.
  if (!CreateDirectoryW(path.c_str(), nullptr) && !taken(GetLastError()))
    return folder_failed(HOST_FOLDER_FAILED, last_error(), result, sys_error);
  const HostFolderResult there = what_is_there(path, true);
  if (there != HOST_FOLDER_OK) return folder_failed(there, last_error(), result, sys_error);
  return make(path, result, sys_error);
}

// Unlike host_folder_open, leaves a missing folder missing and reports the failure.
HostFolder* host_folder_open_read(const HostChar* path, HostFolderResult* result, int* sys_error) {
  const DWORD a = GetFileAttributesW(path);
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) return no_folder(a, result, sys_error);
  return make(path, result, sys_error);
}

HostFolderResult host_folder_read(HostFolder* folder, const HostChar* name, std::string& out, int* sys_error) {
  out.clear();
  *sys_error = 0;
  const std::wstring path = folder->path + name;
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    *sys_error = last_error();
    return HOST_FOLDER_FAILED;
  }
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return HOST_FOLDER_LINK;
  // Told from the attributes, since CreateFileW as called below refuses a folder with a mere
  // "access denied".
  if (a & FILE_ATTRIBUTE_DIRECTORY) return HOST_FOLDER_IS_FOLDER;
  // The reparse point itself, should one appear between the two calls: never followed.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *sys_error = last_error();
    return HOST_FOLDER_FAILED;
  }
  HostFolderResult r = HOST_FOLDER_OK;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  // A name may open something other than a disk file. Once r is not OK, folder_read_rest reads
  // nothing and only empties out.
  if (GetFileType(h) != FILE_TYPE_DISK) {
    r = HOST_FOLDER_NOT_FILE;
  } else if (!GetFileInformationByHandle(h, &info) || !GetFileSizeEx(h, &size)) {
    *sys_error = last_error();
    r = HOST_FOLDER_FAILED;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    r = HOST_FOLDER_LINK;
  }
  r = folder_read_rest(r, static_cast<uint64_t>(size.QuadPart), read_some, &h, out, sys_error, ERROR_NOT_ENOUGH_MEMORY);
  CloseHandle(h);
  return r;
}

bool host_error_missing(int sys_error) {
  // The first number means that the last part of the path is missing, the second that a folder on
  // the way to it is.
  return sys_error == ERROR_FILE_NOT_FOUND || sys_error == ERROR_PATH_NOT_FOUND;
}

// No handle needs closing, and delete accepts nullptr.
void host_folder_close(HostFolder* folder) { delete folder; }

bool host_folder_file_id(HostFolder* folder, const HostChar* name, HostFileId* id) {
  *id = HostFileId{};
  const std::wstring path = folder->path + name;
  const DWORD a = GetFileAttributesW(path.c_str());
  // Links are refused before host_file_id, which follows them and would give the target's id.
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return host_file_id(path.c_str(), id);
}

HostFolderResult host_folder_write(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                   bool replace, int* sys_error) {
  const std::wstring path = folder->path + name;
  DWORD err = create_whole(path, data, n);
  *sys_error = static_cast<int>(err);
  if (err == 0) return HOST_FOLDER_OK;
  // A folder of that name refuses CREATE_NEW with "access denied" rather than "exists".
  const HostFolderResult there = what_is_there(path, false);
  // "Access denied" on an existing plain file, for example, ends here as FAILED, with
  // create_whole's number kept in *sys_error.
  if (!taken(err) && there != HOST_FOLDER_IS_FOLDER && there != HOST_FOLDER_LINK) return HOST_FOLDER_FAILED;
  // FAILED at this point means that the name was taken at creation but could not be examined
  // afterwards, perhaps because it was deleted meanwhile; the caller is told EXISTS.
  if (there != HOST_FOLDER_EXISTS || !replace) return there == HOST_FOLDER_FAILED ? HOST_FOLDER_EXISTS : there;
  FolderReplaceCalls calls = kReplaceCalls;
  calls.pid = GetCurrentProcessId();
  return folder_replace(folder, name, data, n, calls, sys_error);
}
