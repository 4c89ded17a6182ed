// Host services that are the same on every system.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/fault.h"
#include "host/host.h"

static bool write_to_file(void* ctx, const uint8_t* data, size_t n) {
  return host_write(static_cast<HostFile*>(ctx), data, n);
}

Output host_file_output(HostFile* f) { return Output{write_to_file, f, false}; }

// --- Reading a whole input ---

HostError host_read_whole(const HostChar* path, std::string& out, int* sys_error) {
  out.clear();
  if (sys_error) *sys_error = 0;
  HostFile* f = path ? host_open_read(path) : host_open_stdin();
  if (!f) {
    const int e = host_last_error();
    if (sys_error) *sys_error = e;
    return host_error_too_large(e) ? HOST_ERR_TOO_LARGE : host_error_is_folder(e) ? HOST_ERR_NOT_FILE : HOST_ERR_OTHER;
  }
  const uint64_t size = host_size(f);
  if (size > kHostInputLimit) {
    host_close(f);
    return HOST_ERR_TOO_LARGE;
  }
  HostError result = HOST_OK;
  try {
    out.resize(static_cast<size_t>(size));
    // A file that shrank since it was sized ends where its bytes end.
    size_t got = 0;
    while (got < out.size()) {
      const size_t r = host_read(f, &out[got], out.size() - got);
      if (r == 0) break;
      got += r;
    }
    out.resize(got);
  } catch (const std::bad_alloc&) {
    out.clear();
    out.shrink_to_fit();
    result = HOST_ERR_NO_MEMORY;
  }
  host_close(f);
  if (result == HOST_OK && out.empty()) result = HOST_ERR_EMPTY;
  return result;
}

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

// The path of temporary file K of a write of `target`: ".NAME.toruvo-K.tmp" beside it.
HostString temp_name(const HostString& target, unsigned k) {
  size_t cut = target.size();
  while (cut > 0 && !is_separator(target[cut - 1])) --cut;
  return target.substr(0, cut) + host_text(".") + target.substr(cut) + host_text(".toruvo-") +
         host_text(std::to_string(k).c_str()) + host_text(".tmp");
}

constexpr unsigned kMaxTemps = 10000;

// Creates a file of a fresh temporary name beside `target`, K counting up from 0 until a
// name is free. Exclusive creation: a file that exists is never opened.
HostFile* create_beside(const HostString& target, HostString& temp, int& err) {
  for (unsigned k = 0; k < kMaxTemps; ++k) {
    temp = temp_name(target, k);
    HostError why = HOST_OK;
    HostFile* f = host_create(temp.c_str(), HOST_CREATE_NEW, &why);
    if (f) return f;
    if (why != HOST_ERR_EXISTS) break;
  }
  err = host_last_error();
  return nullptr;
}

HostString real_target(const HostChar* path) {
  HostChar real[4096];
  return host_real_target(path, real, sizeof real / sizeof real[0]) ? HostString(real) : HostString(path);
}

// The fault a test armed (host/fault.h).
struct Fault {
  bool armed = false;
  uint64_t at = 0;
  uint8_t mask = 0;
} g_fault;

constexpr size_t kChunk = 1024 * 1024;

// Writes the new file in order, counting its offset, so that an armed fault lands where
// it was aimed.
struct Writer {
  HostFile* f;
  uint64_t pos = 0;
  Fault fault;

  bool put(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    if (fault.armed && fault.at >= pos && fault.at - pos < n) {
      const size_t i = static_cast<size_t>(fault.at - pos);
      const uint8_t bad = static_cast<uint8_t>(p[i] ^ fault.mask);
      fault.armed = false;
      return put(p, i) && put(&bad, 1) && put(p + i + 1, n - i - 1);
    }
    pos += n;
    return n == 0 || host_write(f, p, n);
  }
};

// Copies n bytes of `from` at offset `at` to the writer, a chunk at a time.
bool copy_tail(HostFile* from, uint64_t at, uint64_t n, Writer& w, std::vector<uint8_t>& buf) {
  host_seek_set(from, at);
  while (n > 0) {
    const size_t want = n < buf.size() ? static_cast<size_t>(n) : buf.size();
    if (host_read(from, buf.data(), want) != want) return false;
    if (!w.put(buf.data(), want)) return false;
    n -= want;
  }
  return true;
}

// Reads n bytes at offset `at` of f into dest, whole; false when the file ends first.
bool read_exact(HostFile* f, uint64_t at, uint8_t* dest, size_t n) {
  host_seek_set(f, at);
  size_t got = 0;
  while (got < n) {
    const size_t r = host_read(f, dest + got, n - got);
    if (r == 0) return false;
    got += r;
  }
  return true;
}

// The new file read back from the file system equals what was meant: the bytes given, then
// (when kept) `tail_n` bytes of the old file from `tail_from`.
bool reads_back(const HostString& temp, const HostReplace& w, HostFile* old, uint64_t tail_n,
                std::vector<uint8_t>& buf, std::vector<uint8_t>& meant) {
  HostFile* f = host_open_read(temp.c_str());
  if (!f) return false;
  bool same = host_size(f) == w.n + tail_n;
  const auto* data = static_cast<const uint8_t*>(w.data);
  for (uint64_t at = 0; same && at < w.n; at += buf.size()) {
    const size_t n = static_cast<size_t>(w.n - at < buf.size() ? w.n - at : buf.size());
    same = read_exact(f, at, buf.data(), n) && std::memcmp(buf.data(), data + at, n) == 0;
  }
  for (uint64_t at = 0; same && at < tail_n; at += buf.size()) {
    const size_t n = static_cast<size_t>(tail_n - at < buf.size() ? tail_n - at : buf.size());
    same = read_exact(f, w.n + at, buf.data(), n) && read_exact(old, w.tail_from + at, meant.data(), n) &&
           std::memcmp(buf.data(), meant.data(), n) == 0;
  }
  host_close(f);
  return same;
}

}  // namespace

void host_fault_corrupt_write(uint64_t at, uint8_t mask) { g_fault = Fault{true, at, mask}; }

HostError host_replace_file(const HostChar* path, const HostReplace& w, int* sys_error) {
  int err = 0;
  HostError result = HOST_OK;
  host_hold_signals();
  const HostString target = real_target(path);
  const HostKind kind = host_kind(target.c_str());
  HostFile* old = nullptr;
  uint64_t tail_n = 0;
  if (kind == HOST_KIND_FOLDER || kind == HOST_KIND_OTHER) {
    result = HOST_ERR_NOT_FILE;
  } else if (!w.replace && kind != HOST_KIND_NONE) {
    result = HOST_ERR_EXISTS;
  } else if (w.keep_tail) {
    old = host_open_read(target.c_str());
    if (!old) {
      err = host_last_error();
      result = HOST_ERR_OTHER;
    } else if (host_size(old) > w.tail_from) {
      tail_n = host_size(old) - w.tail_from;
    }
  }
  HostString temp;
  HostFile* f = nullptr;
  if (result == HOST_OK) {
    f = create_beside(target, temp, err);
    if (!f) result = HOST_ERR_OTHER;
  }
  if (f) {
    std::vector<uint8_t> buf, meant;
    bool ok = true;
    try {
      buf.resize(kChunk);
      if (w.read_back && tail_n) meant.resize(kChunk);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    // The first failure keeps its number. A signal that comes meanwhile is noted and
    // acted on at the last step before the rename, so the old file stays.
    Writer out{f, 0, g_fault};
    g_fault.armed = false;
    ok = ok && host_match_file(f, target.c_str()) && out.put(w.data, w.n) &&
         (tail_n == 0 || copy_tail(old, w.tail_from, tail_n, out, buf)) && host_flush(f);
    if (!ok) err = host_last_error();
    if (!host_close(f) && ok) {
      ok = false;
      err = host_last_error();
    }
    if (ok && w.read_back && !reads_back(temp, w, old, tail_n, buf, meant)) {
      ok = false;
      err = 0;
      result = HOST_ERR_READ_BACK;
    }
    // Windows does not replace a file that is still open.
    host_close(old);
    old = nullptr;
    if (ok && w.verify && !w.verify(w.verify_ctx, temp.c_str())) {
      ok = false;
      err = 0;
    }
    if (ok && host_signal_noted()) {
      ok = false;
      result = HOST_ERR_INTERRUPTED;
    }
    if (ok && !(w.replace ? host_rename(temp.c_str(), target.c_str()) : host_rename_new(temp.c_str(), target.c_str()))) {
      ok = false;
      err = host_last_error();
      if (!w.replace && host_error_exists(err)) result = HOST_ERR_EXISTS;
    }
    if (ok) host_flush_folder(target.c_str());
    if (!ok) {
      if (result == HOST_OK) result = HOST_ERR_OTHER;
      host_delete_file(temp.c_str());
    }
  }
  host_close(old);
  if (sys_error) *sys_error = err;
  host_release_signals();
  return result;
}

HostError host_replace_file(const HostChar* path, const void* data, size_t n, int* sys_error, HostVerify verify,
                            void* verify_ctx) {
  HostReplace w;
  w.data = data;
  w.n = n;
  w.verify = verify;
  w.verify_ctx = verify_ctx;
  return host_replace_file(path, w, sys_error);
}

unsigned host_stale_temps(const HostChar* path, bool remove, void (*seen)(void* ctx, const HostChar* temp),
                          void* seen_ctx) {
  const HostString target = real_target(path);
  unsigned found = 0, missing = 0;
  // Temporary names are taken from 0 up, so the ones left lie at the start, with gaps
  // where a write that was not stopped removed its own.
  for (unsigned k = 0; k < kMaxTemps && missing < 16; ++k) {
    const HostString temp = temp_name(target, k);
    if (host_kind(temp.c_str()) != HOST_KIND_FILE) {
      ++missing;
      continue;
    }
    missing = 0;
    ++found;
    if (seen) seen(seen_ctx, temp.c_str());
    if (remove) host_delete_file(temp.c_str());
  }
  return found;
}
