// Host services that are the same on every system.
#include <string>

#include "host/host.h"

static bool write_to_file(void* ctx, const uint8_t* data, size_t n) {
  return host_write(static_cast<HostFile*>(ctx), data, n);
}

Output host_file_output(HostFile* f) { return Output{write_to_file, f, false}; }

// --- Replacing a file whole ---

namespace {

using HostString = std::basic_string<HostChar>;

HostString host_text(const char* ascii) {
  HostString s;
  for (const char* p = ascii; *p; ++p) s += static_cast<HostChar>(*p);
  return s;
}

bool is_separator(HostChar c) {
#ifdef _WIN32
  return c == '/' || c == '\\' || c == ':';
#else
  return c == '/';
#endif
}

// Creates a file of a fresh name beside `target`: ".NAME.toruvo-K.tmp", K counting up
// from 0 until a name is free. Exclusive creation: a file that exists is never opened.
HostFile* create_beside(const HostString& target, HostString& temp, int& err) {
  size_t cut = target.size();
  while (cut > 0 && !is_separator(target[cut - 1])) --cut;
  const HostString dir = target.substr(0, cut);
  const HostString base = target.substr(cut);
  for (unsigned k = 0; k < 10000; ++k) {
    temp = dir + host_text(".") + base + host_text(".toruvo-") +
           host_text(std::to_string(k).c_str()) + host_text(".tmp");
    HostError why = HOST_OK;
    HostFile* f = host_create(temp.c_str(), HOST_CREATE_NEW, &why);
    if (f) return f;
    if (why != HOST_ERR_EXISTS) break;
  }
  err = host_last_error();
  return nullptr;
}

}  // namespace

HostError host_replace_file(const HostChar* path, const void* data, size_t n, int* sys_error,
                            HostVerify verify, void* verify_ctx) {
  int err = 0;
  HostError result = HOST_OK;
  host_hold_signals();
  HostChar real[4096];
  const HostString target = host_real_target(path, real, sizeof real / sizeof real[0]) ? real : path;
  HostString temp;
  HostFile* f = create_beside(target, temp, err);
  if (!f) {
    result = HOST_ERR_OTHER;
  } else {
    // The first failure keeps its number. A signal that comes meanwhile is noted and
    // acted on at the last step before the rename, so the old file stays.
    bool ok = host_match_file(f, target.c_str()) && host_write(f, data, n) && host_flush(f);
    if (!ok) err = host_last_error();
    if (!host_close(f) && ok) {
      ok = false;
      err = host_last_error();
    }
    if (ok && verify && !verify(verify_ctx, temp.c_str())) {
      ok = false;
      err = 0;
    }
    if (ok && host_signal_noted()) {
      ok = false;
      result = HOST_ERR_INTERRUPTED;
    }
    if (ok && !host_rename(temp.c_str(), target.c_str())) {
      ok = false;
      err = host_last_error();
    }
    if (ok) host_flush_folder(target.c_str());
    if (!ok) {
      if (result == HOST_OK) result = HOST_ERR_OTHER;
      host_delete_file(temp.c_str());
    }
  }
  if (sys_error) *sys_error = err;
  host_release_signals();
  return result;
}
