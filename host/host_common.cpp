// Host services that are the same on every system.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/fault.h"
#include "host/host.h"
#include "host/read_window.h"

// --- Reading a whole input ---

HostError host_input_room(uint8_t*& buf, size_t& cap) {
  if (cap > kHostInputLimit) return HOST_ERR_TOO_LARGE;
  size_t more = cap == 0 ? 64 * 1024 : cap;
  if (cap + more > kHostInputLimit + 1) more = static_cast<size_t>(kHostInputLimit + 1 - cap);
  auto* grown = static_cast<uint8_t*>(std::realloc(buf, cap + more));
  if (!grown) return HOST_ERR_NO_MEMORY;
  buf = grown;
  cap += more;
  return HOST_OK;
}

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

// Temporary files of a write of `target`: ".NAME.toruvo-PID-K.tmp" beside it, PID this
// process's number and K a count of its own, so that no two processes, nor two writes of
// one process, ever make the same name.
const char kTempMark[] = ".toruvo-";
const char kTempEnd[] = ".tmp";

// Where the file name of a path begins.
size_t name_start(const HostString& path) {
  size_t cut = path.size();
  while (cut > 0 && !is_separator(path[cut - 1])) --cut;
  return cut;
}

HostString temp_name(const HostString& target, unsigned long pid, unsigned k) {
  const size_t cut = name_start(target);
  return target.substr(0, cut) + host_text(".") + target.substr(cut) + host_text(kTempMark) +
         host_text(std::to_string(pid).c_str()) + host_text("-") + host_text(std::to_string(k).c_str()) +
         host_text(kTempEnd);
}

bool all_digits(const HostString& s, size_t from, size_t to) {
  if (from >= to || to - from > 10) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The parts of a temporary file's name (no folder): the name of the file it was to
// replace and its process's number. false for any other name.
bool parse_temp(const HostString& temp, HostString& name, unsigned long& pid) {
  const HostString mark = host_text(kTempMark), end = host_text(kTempEnd);
  if (temp.size() < 1 + 1 + mark.size() + 3 + end.size() || temp[0] != '.') return false;
  if (temp.compare(temp.size() - end.size(), end.size(), end) != 0) return false;
  const size_t at = temp.rfind(mark, temp.size() - end.size());
  if (at == HostString::npos || at < 2) return false;
  const size_t digits = at + mark.size(), stop = temp.size() - end.size();
  const size_t dash = temp.find('-', digits);
  if (dash == HostString::npos || dash >= stop || !all_digits(temp, digits, dash) || !all_digits(temp, dash + 1, stop))
    return false;
  pid = 0;
  for (size_t i = digits; i < dash; ++i) pid = pid * 10 + static_cast<unsigned long>(temp[i] - '0');
  name = temp.substr(1, at - 1);
  return true;
}

std::atomic<unsigned> g_temp_serial{0};

}  // namespace

HostFile* host_create_temp(const HostChar* target_path, HostString& temp, HostTempMark** mark, int* err) {
  const HostString target(target_path);
  const unsigned long pid = host_process_id();
  *mark = nullptr;
  for (unsigned tries = 0; tries < 1000; ++tries) {
    temp = temp_name(target, pid, g_temp_serial++);
    HostError why = HOST_OK;
    HostFile* f = host_create(temp.c_str(), HOST_CREATE_NEW, &why);
    if (f) {
      *mark = host_mark_temp(temp.c_str(), f);
      return f;
    }
    if (why != HOST_ERR_EXISTS) break;
  }
  if (err) *err = host_last_error();
  return nullptr;
}

bool host_same_name(const HostChar* a, const HostChar* b) {
#ifdef _WIN32
  for (; *a && *b; ++a, ++b)
    if (towupper(*a) != towupper(*b)) return false;
  return *a == *b;
#else
  return std::strcmp(a, b) == 0;
#endif
}

namespace {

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

// A buffer of up to kChunk bytes for the tail copied and the file read back, as large as
// the most either needs and not cleared first: every byte is read into before it is used.
struct Chunk {
  std::unique_ptr<uint8_t[]> bytes;
  size_t n = 0;
  uint8_t* data() { return bytes.get(); }
  size_t size() const { return n; }
  void take(uint64_t want) {
    n = static_cast<size_t>(want < kChunk ? (want ? want : 1) : kChunk);
    bytes.reset(new uint8_t[n]);
  }
};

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
bool copy_tail(HostFile* from, uint64_t at, uint64_t n, Writer& w, Chunk& buf) {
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
                Chunk& buf, Chunk& meant) {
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
  HostTempMark* mark = nullptr;
  if (result == HOST_OK) {
    f = host_create_temp(target.c_str(), temp, &mark, &err);
    if (!f) result = HOST_ERR_OTHER;
  }
  if (f) {
    Chunk buf, meant;
    bool ok = true;
    try {
      buf.take(std::max<uint64_t>(w.read_back ? w.n : 0, tail_n));
      if (w.read_back && tail_n) meant.take(tail_n);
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
  host_unmark_temp(mark);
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

void host_folder_stale_temps(const HostChar* folder,
                             void (*seen)(void* ctx, const HostChar* name, const HostChar* temp), void* seen_ctx) {
  struct Scan {
    HostString prefix;  // the folder with its separator
    void (*seen)(void*, const HostChar*, const HostChar*);
    void* ctx;
  } scan{folder, seen, seen_ctx};
#ifdef _WIN32
  if (!scan.prefix.empty() && !is_separator(scan.prefix.back())) scan.prefix += host_text("\\");
#else
  if (!scan.prefix.empty() && !is_separator(scan.prefix.back())) scan.prefix += host_text("/");
#endif
  host_list_folder(folder, host_text(".").c_str(), [](void* ctx, const HostChar* entry) {
    auto& s = *static_cast<Scan*>(ctx);
    HostString name;
    unsigned long pid = 0;
    if (!parse_temp(entry, name, pid)) return;
    if (!host_temp_is_stale((s.prefix + entry).c_str(), pid)) return;
    s.seen(s.ctx, name.c_str(), entry);
  }, &scan);
}

void host_split_target(const HostChar* path, HostString& folder, HostString& name) {
  const HostString target = real_target(path);
  const size_t cut = name_start(target);
  folder = target.substr(0, cut);
  name = target.substr(cut);
}

unsigned host_stale_temps(const HostChar* path, bool remove, void (*seen)(void* ctx, const HostChar* temp),
                          void* seen_ctx) {
  struct Found {
    HostString folder, name;
    std::vector<HostString> temps;
  } found;
  host_split_target(path, found.folder, found.name);
  host_folder_stale_temps(found.folder.c_str(), [](void* ctx, const HostChar* name, const HostChar* temp) {
    auto& f = *static_cast<Found*>(ctx);
    if (host_same_name(name, f.name.c_str())) f.temps.push_back(f.folder + temp);
  }, &found);
  for (const HostString& temp : found.temps) {
    if (seen) seen(seen_ctx, temp.c_str());
    if (remove) host_delete_file(temp.c_str());
  }
  return static_cast<unsigned>(found.temps.size());
}
