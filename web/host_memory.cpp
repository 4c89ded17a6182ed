// The host layer of the web page: files and folders held in memory.
//
// The page hands the bytes of the files the user opened to web_put_file (web/binding.cpp);
// the commands then open them by path as they open files on a disk, and whatever they
// write (an extraction's folders and files) stays here until the page collects it. Paths
// are UTF-8, '/' separates folders; there are no links, permissions or signals.
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "host/errno_ja.h"
#include "host/host.h"
#include "host/host_folder.h"
#include "host/host_path.h"
#include "web/host_memory.h"

namespace {

// Keeps a whole file tree in one sorted map from full path to node, where a folder is just a node
// flagged as such and nesting exists only in the path text. The page's functions and the host
// services work on that same map, so what one side writes the other finds by path. Open handles
// share a file's bytes through a shared pointer, not through the node, and so outlive its removal
// or replacement. Failing path operations record an errno in one global, which callers read
// afterwards. The folder functions at the end build full paths and go through the same map, but
// hand their errors back through a result and a sys_error argument.
struct Node {
  bool dir = false;
  std::shared_ptr<std::string> data = std::make_shared<std::string>();
};

// Key order matters: everything below a folder sits in one contiguous run starting at "folder/",
// which the prefix scans rely on.
std::map<std::string, Node>& nodes() {
  static std::map<std::string, Node> n;
  return n;
}

// Set on failure and not cleared on success, so it means something only right after a call that
// failed.
int g_last_error = 0;

bool fail(int e) {
  g_last_error = e;
  return false;
}

HostFile* no_file(int e) {
  g_last_error = e;
  return nullptr;
}

// The pointer stays good while other nodes come and go, since map nodes don't move, but dangles
// once this node is erased.
Node* find(const std::string& path) {
  auto it = nodes().find(path);
  return it == nodes().end() ? nullptr : &it->second;
}

// The folder a path lies in: "" for a name without a folder (the top), which always exists.
std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // "a/b/c" gives "a/b", while "c" and "/c" both give "", which ends the loop in memory_put_file.
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// Looks one level up only; the top has no node of its own, so it is accepted without a lookup.
bool parent_exists(const std::string& path) {
  const std::string p = parent_of(path);
  if (p.empty()) return true;
  const Node* n = find(p);
  return n && n->dir;
}

}  // namespace

// An open file. pos serves host_read alone: host_read_at takes its own offset and host_write
// appends.
struct HostFile {
  std::shared_ptr<std::string> data;
  uint64_t pos = 0;
  bool writable = false;
};

// --- What the page does with the files ---

void memory_put_file(const std::string& path, const uint8_t* data, size_t n) {
  // For "a/b/c.txt" this marks "a/b" and then "a" as folders, so a put needs no folder made
  // beforehand.
  for (std::string p = parent_of(path); !p.empty(); p = parent_of(p)) nodes()[p].dir = true;
  Node& f = nodes()[path];
  f.dir = false;
  // A fresh string instead of changing the old one: handles already open go on reading the bytes
  // they were opened on.
  f.data = std::make_shared<std::string>(reinterpret_cast<const char*>(data), n);
}

void memory_remove(const std::string& path) {
  auto& all = nodes();
  all.erase(path);
  // The slash keeps siblings out: removing "ab" takes "ab/x" but leaves "ab.txt" and "abc/x".
  const std::string prefix = path + "/";
  for (auto it = all.lower_bound(prefix); it != all.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = all.erase(it);
}

std::vector<std::string> memory_files_under(const std::string& dir) {
  std::vector<std::string> out;
  const std::string prefix = dir + "/";
  for (auto it = nodes().lower_bound(prefix);
       it != nodes().end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    if (!it->second.dir) out.push_back(it->first);
  return out;
}

// Points into the stored string without copying, so use it before the file is written, replaced or
// removed.
const std::string* memory_file(const std::string& path) {
  const Node* n = find(path);
  return n && !n->dir ? n->data.get() : nullptr;
}

// --- The host services ---

HostFile* host_open_read(const HostChar* path) {
  const Node* n = find(path);
  if (!n) return no_file(ENOENT);
  if (n->dir) return no_file(EISDIR);
  auto* f = new HostFile;
  // Shares the bytes instead of copying them; deleting or renaming the path later does not disturb
  // this handle.
  f->data = n->data;
  return f;
}

// Copies the n bytes into a handle that has no node, so no path leads to it and the copy goes away
// with host_close.
HostFile* host_open_memory(const void* data, size_t n) {
  auto* f = new HostFile;
  f->data = std::make_shared<std::string>(static_cast<const char*>(data), n);
  return f;
}

// The page has no standard input.
HostFile* host_open_stdin() { return no_file(EBADF); }
// The page has no standard input: "-" always reads as closed.
bool host_stdin_closed() { return true; }

HostFile* host_create(const HostChar* path, HostCreateMode mode, HostError* err) {
  // Preset so that the early returns below report a general failure; only an existing path and
  // success overwrite it.
  if (err) *err = HOST_ERR_OTHER;
  Node* n = find(path);
  if (n && mode == HOST_CREATE_NEW) {
    if (err) *err = HOST_ERR_EXISTS;
    return no_file(EEXIST);
  }
  if (n && n->dir) return no_file(EISDIR);
  if (!parent_exists(path)) return no_file(ENOENT);
  Node& made = nodes()[path];
  made.dir = false;
  // Truncates by giving the node a new string, which leaves earlier handles on the old content.
  made.data = std::make_shared<std::string>();
  if (err) *err = HOST_OK;
  auto* f = new HostFile;
  f->data = made.data;
  f->writable = true;
  return f;
}

uint64_t host_size(HostFile* f) { return f->data->size(); }

void host_seek_set(HostFile* f, uint64_t offset) { f->pos = offset; }

size_t host_read(HostFile* f, void* dest, size_t n) {
  const uint64_t size = f->data->size();
  // Must come before the subtraction below, which would wrap around if a seek had put pos past the
  // end.
  if (f->pos >= size || n == 0) return 0;
  // With 10 bytes stored, pos 8 and n 5, the read is cut to 2 bytes.
  if (n > size - f->pos) n = static_cast<size_t>(size - f->pos);
  std::memcpy(dest, f->data->data() + f->pos, n);
  f->pos += n;
  return n;
}

size_t host_read_at(HostFile* f, uint64_t at, void* dest, size_t n) {
  const uint64_t size = f->data->size();
  if (at >= size || n == 0) return 0;
  if (n > size - at) n = static_cast<size_t>(size - at);
  std::memcpy(dest, f->data->data() + at, n);
  return n;
}

bool host_write(HostFile* f, const void* data, size_t n) {
  if (!f->writable) return fail(EBADF);
  // The string is the node's own, so the bytes can be found by path at once, before any flush or
  // close.
  f->data->append(static_cast<const char*>(data), n);
  return true;
}

bool host_close(HostFile* f) {
  delete f;
  return true;
}

bool host_flush(HostFile*) { return true; }

bool host_delete_file(const HostChar* path) {
  const Node* n = find(path);
  if (!n) return fail(ENOENT);
  if (n->dir) return fail(EISDIR);
  nodes().erase(path);
  return true;
}

bool host_make_dir(const HostChar* path) {
  // An existing file blocks the name just as an existing folder does.
  if (find(path)) return fail(EEXIST);
  if (!parent_exists(path)) return fail(ENOENT);
  nodes()[path].dir = true;
  return true;
}

bool host_rename(const HostChar* from, const HostChar* to) {
  Node* n = find(from);
  if (!n) return fail(ENOENT);
  if (n->dir) return fail(EISDIR);  // the commands rename only files
  if (!parent_exists(to)) return fail(ENOENT);
  const Node* there = find(to);
  if (there && there->dir) return fail(EISDIR);
  // Copied before the erase, which destroys what n points to. The copy shares the byte string, so
  // open handles stay attached to the renamed file, and renaming a path to itself works too.
  Node moved = *n;
  nodes().erase(from);
  nodes()[to] = moved;
  return true;
}

bool host_rename_new(const HostChar* from, const HostChar* to) {
  // The target is checked first, so an existing target gives EEXIST even when the source is
  // missing.
  if (find(to)) return fail(EEXIST);
  return host_rename(from, to);
}

bool host_exists(const HostChar* path) { return find(path) != nullptr; }

bool host_is_dir(const HostChar* path) {
  const Node* n = find(path);
  return n && n->dir;
}

HostKind host_kind(const HostChar* path) {
  const Node* n = find(path);
  return !n ? HOST_KIND_NONE : n->dir ? HOST_KIND_FOLDER : HOST_KIND_FILE;
}

bool host_real_target(const HostChar*, HostChar*, size_t) { return false; }
bool host_match_file(HostFile*, const HostChar*) { return true; }
void host_flush_folder(const HostChar*) {}

void host_hold_signals() {}
bool host_signal_noted() { return false; }
void host_release_signals() {}

int host_last_error() { return g_last_error; }
bool host_error_exists(int e) { return e == EEXIST; }
bool host_error_too_large(int e) { return e == EFBIG; }
bool host_error_is_folder(int e) { return e == EISDIR; }

// One page runs one command at a time: a writer never meets another.
struct HostLock {};

HostError host_lock_writer(const HostChar*, unsigned, HostLock** lock) {
  *lock = new HostLock;
  return HOST_OK;
}

void host_unlock_writer(HostLock* lock) { delete lock; }

bool host_writer_active(const HostChar*) { return false; }

void host_error_text(int e, char* buf, size_t cap) {
  // Without this, cap - 1 would wrap to a huge length.
  if (cap == 0) return;
  std::strncpy(buf, std::strerror(e), cap - 1);
  // strncpy leaves no terminator when the text fills the room, so it is set here.
  buf[cap - 1] = '\0';
}

bool host_error_text_ja(int e, char* buf, size_t cap) { return errno_text_ja(e, buf, cap); }

// Temporary files live only for one call: no other process ever meets them.
struct HostTempMark {};
HostTempMark* host_mark_temp(const HostChar*, HostFile*) { return nullptr; }
void host_unmark_temp(HostTempMark*) {}
bool host_temp_is_stale(const HostChar*, unsigned long) { return false; }
unsigned long host_process_id() { return 1; }
// Agrees with host_process_id, which gives 1 as the page's own id.
bool host_process_alive(unsigned long pid) { return pid == 1; }

// Calls each for the direct children, files and folders alike, whose names begin with prefix. With
// folder "out" and prefix "a", "out/a.txt" is passed as "a.txt" and "out/sub/a" is skipped. A
// folder that does not exist gives no calls and still true.
bool host_list_folder(const HostChar* folder, const HostChar* prefix, void (*each)(void* ctx, const HostChar* name),
                      void* ctx) {
  std::string dir = folder;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::string start = dir.empty() ? std::string() : dir + "/";
  const size_t n = std::strlen(prefix);
  for (const auto& kv : nodes()) {
    if (kv.first.compare(0, start.size(), start) != 0) continue;
    const std::string rest = kv.first.substr(start.size());
    if (rest.empty() || rest.find('/') != std::string::npos || rest.compare(0, n, prefix) != 0) continue;
    // The name lives only for this call, and the callback must not remove the node being visited,
    // as the loop still holds its iterator.
    each(ctx, rest.c_str());
  }
  return true;
}

bool host_file_id(const HostChar* path, HostFileId* id) {
  *id = HostFileId{};
  const Node* n = find(path);
  if (!n || n->dir) return false;
  // The node's address serves as identity: it survives rewriting the content, but a rename makes a
  // new node and so a new id.
  id->file = reinterpret_cast<uintptr_t>(n);
  id->valid = true;
  return true;
}

unsigned host_link_count(const HostChar* path) { return find(path) ? 1 : 0; }

HostString host_path(const std::string& utf8) { return utf8; }
std::string host_path_utf8(const HostChar* path) { return path; }

// --- Writing many files into one folder ---

struct HostFolder {
  std::string path;
};

namespace {

std::string inside(const HostFolder* folder, const char* name) {
  return folder->path.empty() ? std::string(name) : folder->path + "/" + name;
}

// Sets both outputs on every path and makes a handle only for HOST_FOLDER_OK; the caller releases
// it with host_folder_close.
HostFolder* folder_result(std::string path, HostFolderResult r, int e, HostFolderResult* result, int* sys_error) {
  *result = r;
  *sys_error = e;
  return r == HOST_FOLDER_OK ? new HostFolder{std::move(path)} : nullptr;
}

}  // namespace

HostFolder* host_folder_open(const HostChar* path, HostFolderResult* result, int* sys_error) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const Node* n = find(p);
  if (n) return folder_result(p, n->dir ? HOST_FOLDER_OK : HOST_FOLDER_NOT_FOLDER, n->dir ? 0 : ENOTDIR, result, sys_error);
  // Creates the last level only: with "a" missing, opening "a/b" fails with the ENOENT that
  // host_make_dir left in g_last_error.
  if (!host_make_dir(p.c_str())) return folder_result(p, HOST_FOLDER_FAILED, g_last_error, result, sys_error);
  return folder_result(p, HOST_FOLDER_OK, 0, result, sys_error);
}

HostFolder* host_folder_open_in(HostFolder* parent, const HostChar* name, HostFolderResult* result,
                                int* sys_error) {
  return host_folder_open(inside(parent, name).c_str(), result, sys_error);
}

HostFolder* host_folder_open_read(const HostChar* path, HostFolderResult* result, int* sys_error) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // "." becomes the empty path, the top, which has no node and is therefore accepted without a
  // lookup. Unlike host_folder_open, nothing is created here.
  if (p == ".") p.clear();
  const Node* n = p.empty() ? nullptr : find(p);
  if (!p.empty() && !n) return folder_result(p, HOST_FOLDER_FAILED, ENOENT, result, sys_error);
  if (n && !n->dir) return folder_result(p, HOST_FOLDER_NOT_FOLDER, ENOTDIR, result, sys_error);
  return folder_result(p, HOST_FOLDER_OK, 0, result, sys_error);
}

HostFolderResult host_folder_read(HostFolder* folder, const HostChar* name, std::string& out, int* sys_error) {
  out.clear();
  *sys_error = 0;
  const Node* n = find(inside(folder, name));
  if (!n) {
    *sys_error = ENOENT;
    return HOST_FOLDER_FAILED;
  }
  if (n->dir) return HOST_FOLDER_IS_FOLDER;
  // A file of exactly the limit is still read. This result and the folder one leave sys_error at
  // 0, so callers must look at the result itself.
  if (n->data->size() > kHostInputLimit) return HOST_FOLDER_TOO_LARGE;
  out = *n->data;
  return HOST_FOLDER_OK;
}

bool host_error_missing(int sys_error) { return sys_error == ENOENT; }

void host_folder_close(HostFolder* folder) { delete folder; }

bool host_folder_file_id(HostFolder* folder, const HostChar* name, HostFileId* id) {
  return host_file_id(inside(folder, name).c_str(), id);
}

HostFolderResult host_folder_write(HostFolder* folder, const HostChar* name, const void* data, size_t n,
                                   bool replace, int* sys_error) {
  const std::string path = inside(folder, name);
  const Node* there = find(path);
  *sys_error = 0;
  if (there && there->dir) return HOST_FOLDER_IS_FOLDER;
  if (there && !replace) {
    *sys_error = EEXIST;
    return HOST_FOLDER_EXISTS;
  }
  // Also marks the parent folders again, so a folder removed since it was opened comes back with
  // this write.
  memory_put_file(path, static_cast<const uint8_t*>(data), n);
  return HOST_FOLDER_OK;
}
