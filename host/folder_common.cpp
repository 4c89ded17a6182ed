// The folder services' parts that are the same on every system (host/folder_parts.h).
#include <atomic>
#include <new>
#include <string>

#include "host/folder_parts.h"

// Holds the read loop and the replace sequence that are shared between systems, with the system's
// own calls passed in as function pointers. Reading gathers chunks in a string and drops them all
// on a failure. Replacing writes a temporary file in the same folder and renames it over the old
// one. The system's error number travels through *sys_error, beside the result.
HostFolder* folder_failed(HostFolderResult r, int err, HostFolderResult* result, int* sys_error) {
  *sys_error = err;
  *result = r;
  return nullptr;
}

HostFolderResult folder_read_rest(HostFolderResult r, uint64_t size, FolderReadSome read_some, void* file,
                                  std::string& out, int* sys_error, int no_memory) {
  if (r == HOST_FOLDER_OK && size > kHostInputLimit) r = HOST_FOLDER_TOO_LARGE;
  // Read to the end, whatever size was said: a file may grow or shrink meanwhile.
  char buf[64 * 1024];
  while (r == HOST_FOLDER_OK) {
    size_t n = 0;
    if (!read_some(file, buf, sizeof buf, &n, sys_error)) {
      r = HOST_FOLDER_FAILED;
    } else if (n == 0) {
      break;
    } else if (out.size() + n > kHostInputLimit) {
      r = HOST_FOLDER_TOO_LARGE;
    } else {
      try {
        out.append(buf, n);
      } catch (const std::bad_alloc&) {
        *sys_error = no_memory;
        r = HOST_FOLDER_FAILED;
      }
    }
  }
  // clear() alone may keep the capacity; shrink_to_fit() asks for the memory back.
  if (r != HOST_FOLDER_OK) {
    out.clear();
    out.shrink_to_fit();
  }
  return r;
}

namespace {

std::basic_string<HostChar> host_ascii(const std::string& s) { return std::basic_string<HostChar>(s.begin(), s.end()); }

}  // namespace

HostFolderResult folder_replace(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                const FolderReplaceCalls& calls, int* sys_error) {
  static std::atomic<unsigned> serial{0};
  const std::string pid = std::to_string(calls.pid);
  for (int tries = 0; tries < 100; ++tries) {
    const std::basic_string<HostChar> temp =
        host_ascii(".") + name + host_ascii("." + pid + "-" + std::to_string(serial++) + ".tmp");
    const int err = calls.create_whole(folder, temp.c_str(), data, n);
    *sys_error = err;
    // Only a taken name earns another try, under the next serial: ".a.txt.7-0.tmp", then
    // ".a.txt.7-1.tmp".
    if (calls.taken(err)) continue;
    if (err != 0) return HOST_FOLDER_FAILED;
    *sys_error = calls.rename_over(folder, temp.c_str(), name);
    if (*sys_error == 0) return HOST_FOLDER_OK;
    // The rename's error is already stored, so whatever this removal does cannot hide it.
    calls.remove(folder, temp.c_str());
    return HOST_FOLDER_FAILED;
  }
  return HOST_FOLDER_FAILED;
}
