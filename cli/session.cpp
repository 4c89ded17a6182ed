#include "cli/session.h"
#include "lib/edit.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#endif

#ifndef _WIN32
#include <unistd.h>
#endif

#include "host/host_path.h"
#include "host/text.h"

bool cli_write(std::FILE* f, const char* data, size_t n) {
#ifdef _WIN32
  // A console shows UTF-16; a pipe or a file gets the UTF-8 bytes.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    // WriteConsoleW bypasses the stdio buffer, so text already buffered must go out first or it
    // would appear after this text.
    std::fflush(f);
    if (n == 0) return true;
    const int len = static_cast<int>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n);
    const int wn = MultiByteToWideChar(CP_UTF8, 0, data, len, nullptr, 0);
    std::wstring w(static_cast<size_t>(wn > 0 ? wn : 0), L'\0');
    if (wn > 0) MultiByteToWideChar(CP_UTF8, 0, data, len, &w[0], wn);
    for (size_t done = 0; done < w.size();) {
      // Long text goes out in pieces: 20000 units as 8192, 8192 and 3616. Treating zero units
      // written as a failure keeps the loop from running forever.
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(w.size() - done, 8192)), wrote = 0;
      if (!WriteConsoleW(h, w.data() + done, chunk, &wrote, nullptr) || wrote == 0) return false;
      done += wrote;
    }
    return true;
  }
#endif
  // True means that stdio took the bytes, which may still be in its buffer; finish() and
  // out_commit flush to learn whether they went out.
  return std::fwrite(data, 1, n, f) == n;
}

bool cli_is_terminal(std::FILE* f) {
#if defined(__EMSCRIPTEN__)
  (void)f;
  return false;  // the page catches the bytes; there is no terminal
#elif defined(_WIN32)
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
#else
  return isatty(fileno(f)) == 1;
#endif
}

void DiskPrinter::print(const DiskJob& j) {
  if (!j.messages.empty()) {
    std::fflush(stdout);
    cli_write(stderr, j.messages);
  }
  if (j.status != 0 || j.noted) status = 1;
  if (json) {
    if (printed == 0 && (images > 1 || (j.disks > 1 && only == 0))) {
      array = true;
      std::fputc('[', stdout);
    }
    if (printed++ != 0) std::fputc(',', stdout);
  }
  cli_write(stdout, j.out);
}

int DiskPrinter::finish() {
  if (json) std::fputs(array ? "]\n" : "\n", stdout);
  // A write error delayed by buffering may surface only at this flush, so it can make the status 1
  // even when each job succeeded.
  if (std::fflush(stdout) != 0) {
    cli_error(MSG_CLI_STDOUT_FAILED);
    status = 1;
  }
  return status;
}

std::string hex_dump(const std::string& data) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // A full line of ASCII takes 77 bytes (7 for the offset, 49 for the hex, 21 for the text column
  // and line end), just under 5 for each of its 16 data bytes. Characters that need more UTF-8
  // bytes simply make the string grow.
  out.reserve(data.size() * 5 + 64);
  for (size_t at = 0; at < data.size(); at += 16) {
    const size_t n = std::min<size_t>(16, data.size() - at);
    // Offsets have at least 6 digits and widen when needed: 0x1000000 gets 7. The limit of 16
    // digits stops the loop before a shift by 64 bits.
    int digits = 6;
    while (digits < 16 && (at >> (4 * digits)) != 0) ++digits;
    for (int d = digits - 1; d >= 0; --d) out += kHex[(at >> (4 * d)) & 15];
    out += ' ';
    for (size_t i = 0; i < 16; ++i) {
      if (i == 8) out += ' ';
      if (i < n) {
        const auto b = static_cast<uint8_t>(data[at + i]);
        out += ' ';
        out += kHex[b >> 4];
        out += kHex[b & 15];
      } else {
        // Blanks stand in for missing bytes, so the text column of a short last line stays
        // aligned.
        out += "   ";
      }
    }
    out += "  |";
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<uint8_t>(data[at + i]);
      if (b < 0x20 || b == 0x7F) {
        out += '.';
      } else {
        const char c = static_cast<char>(b);
        pc88_to_utf8(&c, 1, out);
      }
    }
    out += "|\n";
  }
  return out;
}


MsgLang lang_from_environment() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // Unset, C or POSIX: the untranslated messages, whatever LANGUAGE says (as gettext).
  if (!locale || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
      std::strcmp(locale, "POSIX") == 0)
    return MSG_EN;
  // LANGUAGE, a list of languages by preference ("fr:ja:en"): the first the tool has.
  if (const char* list = std::getenv("LANGUAGE")) {
    for (const char* p = list; *p;) {
      const char* end = std::strchr(p, ':');
      const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
      const bool two = n == 2 || (n > 2 && (p[2] == '_' || p[2] == '.' || p[2] == '@'));
      if (two && std::strncmp(p, "ja", 2) == 0) return MSG_JA;
      if (two && std::strncmp(p, "en", 2) == 0) return MSG_EN;
      p += end ? n + 1 : n;
    }
  }
  return std::strncmp(locale, "ja", 2) == 0 ? MSG_JA : MSG_EN;
}

std::vector<std::string> cli_lines(const Message& m) { return message_lines(m, say_lang()); }

// Where this thread's messages are kept instead of printed (a batch), or nullptr.
static thread_local std::vector<std::string>* t_error_hold = nullptr;

void cli_hold_errors(std::vector<std::string>* to) { t_error_hold = to; }

static void say(CliSink& s, const Message& m) {
  for (const std::string& text : cli_lines(m)) {
    ++s.count;
    s.last = text;
    if (t_error_hold && !s.defer) {
      t_error_hold->push_back(text);
      continue;
    }
    std::string line = kCliPrefix;
    if (!s.image.empty()) line += s.image + ": ";
    line += text + "\n";
    if (s.defer)
      *s.defer += line;
    else
      cli_write(stderr, line);
  }
  s.last_code = msg_code(m.id);
}

static void print_message(void* ctx, const Message& m) { say(*static_cast<CliSink*>(ctx), m); }

// The result keeps the address of s, so s must outlive each Volume that reports through it.
MessageSink cli_sink(CliSink& s) { return MessageSink{print_message, &s}; }

void cli_say(CliSink& s, uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  say(s, make_message(id, args, cause));
}

// Where this thread's own messages go instead of stderr (a worker of a batch), or nullptr.
static thread_local std::string* t_error_defer = nullptr;

// The pointer is thread-local, so a worker has to make this call itself; a call from the thread
// that started it has no effect on it.
void cli_defer_errors(std::string* to) { t_error_defer = to; }

namespace {

// What a worker thread keeps from one job to the next: its Volume, its sink, and which
// image its Volume has open.
struct Worker {
  std::unique_ptr<Volume> vol = std::make_unique<Volume>();
  CliSink sink;
  size_t open_image = SIZE_MAX;
  // The volume's sink points at this object's own member, so a Worker must stay where it was
  // built; a moved one would still report into the old object.
  Worker() { vol->sink = cli_sink(sink); }
};

// The helper threads of one for_each_disk, started when a run first needs them and kept
// for the runs after it (a batch of images, a run of disks), each run handed to them in
// turn. A thread that cannot start (no memory for its stack, a limit on threads) leaves
// the work to those that did, at least to the calling thread.
class Crew {
 public:
  ~Crew() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    go_.notify_all();
    for (auto& t : threads_) t.join();
  }

  // Runs task() on the calling thread and on up to `helpers` helper threads, and returns
  // when all have ended it.
  void run(unsigned helpers, const std::function<void()>& task) {
    try {
      while (threads_.size() < helpers) {
        // It waits for the turn that follows (only this thread moves the turns on).
        const unsigned index = static_cast<unsigned>(threads_.size()), seen = turn_;
        threads_.emplace_back([this, index, seen] { serve(index, seen); });
      }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      task_ = &task;
      wanted_ = helpers;
      busy_ = static_cast<unsigned>(threads_.size());
      ++turn_;
    }
    go_.notify_all();
    task();
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return busy_ == 0; });
    task_ = nullptr;
  }

 private:
  void serve(unsigned index, unsigned seen) {
    for (;;) {
      const std::function<void()>* task = nullptr;
      {
        std::unique_lock<std::mutex> hold(lock_);
        go_.wait(hold, [&] { return stop_ || turn_ != seen; });
        if (stop_) return;
        seen = turn_;
        if (index < wanted_) task = task_;
      }
      if (task) (*task)();
      std::lock_guard<std::mutex> hold(lock_);
      if (--busy_ == 0) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable go_, done_;
  const std::function<void()>* task_ = nullptr;
  unsigned wanted_ = 0, busy_ = 0, turn_ = 0;
  bool stop_ = false;
};

// Runs work(worker, k) for every k below count on a few threads, each with a fresh Worker.
void run_parallel(Crew& crew, size_t count, const std::function<void(Worker&, size_t)>& work) {
  const unsigned threads =
      std::max(1u, std::min(kImageThreads, std::thread::hardware_concurrency()));
  std::atomic<size_t> next{0};
  // An exception of a helper thread (memory running out) stops the others and is thrown
  // again on the calling thread once all have ended, so that it ends the command as one
  // of the calling thread does.
  std::mutex failed_lock;
  std::exception_ptr failed;
  const std::function<void()> worker = [&] {
    try {
      Worker w;
      for (size_t k; (k = next.fetch_add(1)) < count;) work(w, k);
      close_volume(*w.vol);
    } catch (...) {
      next = count;
      std::lock_guard<std::mutex> hold(failed_lock);
      if (!failed) failed = std::current_exception();
    }
    cli_defer_errors(nullptr);
  };
  const size_t helpers = count > 1 ? std::min<size_t>(threads - 1, count - 1) : 0;
  crew.run(static_cast<unsigned>(helpers), worker);
  if (failed) std::rethrow_exception(failed);
}


}  // namespace

void for_each_disk(const std::vector<std::string>& images, unsigned only,
                   const std::function<void(Volume&, CliSink&, DiskJob&)>& work,
                   const std::function<void(DiskJob&)>& emit, bool whole) {
  const size_t n = images.size();
  auto start = [&](Worker& w, DiskJob& j) {
    if (whole) hold_every_disk(*w.vol);
    w.sink.defer = &j.messages;
    w.sink.image = n > 1 ? images[j.image] : std::string();
    cli_defer_errors(&j.messages);
  };
  Crew crew;
  std::vector<DiskJob> heads;
  std::vector<std::vector<DiskSlot>> slots;
  std::vector<Media> medias;
  for (size_t base = 0; base < n; base += kImageBatch) {
    const size_t count = std::min(kImageBatch, n - base);
    heads.assign(count, DiskJob());
    slots.assign(count, std::vector<DiskSlot>());
    medias.assign(count, Media());
    // Every image is opened and its disks counted; one of a single disk (or the one disk
    // asked for) is worked on at once, the disks of the others below.
    run_parallel(crew, count, [&](Worker& w, size_t k) {
      DiskJob& j = heads[k];
      j.image = base + k;
      start(w, j);
      std::vector<DiskSlot>& s = slots[k];
      unsigned notes = 0;
      const int opened = open_image_file(images[j.image].c_str(), *w.vol, s, &medias[k], &notes);
      j.noted = notes != 0;
      if (opened != 0) {
        work(*w.vol, w.sink, j);
        return;
      }
      // Only what a second reader needs is kept: the bytes of disks held in memory.
      medias[k].tapes.clear();
      medias[k].notes.clear();
      j.disks = static_cast<unsigned>(s.size());
      if (s.size() == 1 || only != 0) {
        j.disk = only != 0 ? only : 1;
        j.slot = j.disk <= s.size() ? &s[j.disk - 1] : nullptr;
        j.mounted = mount_disk_n(*w.vol, s, j.disk) == 0;
        work(*w.vol, w.sink, j);
      }
      close_volume(*w.vol);
    });
    // In order: each finished image, and the disks of files of several, a run at a time.
    struct Item {
      DiskJob job;
      bool to_do;  // a disk of a file of several, not yet worked on
    };
    std::vector<Item> run;
    size_t pending = 0;
    auto flush = [&] {
      std::vector<DiskJob*> todo;
      for (Item& i : run)
        if (i.to_do) todo.push_back(&i.job);
      run_parallel(crew, todo.size(), [&](Worker& w, size_t k) {
        DiskJob& j = *todo[k];
        start(w, j);
        if (w.open_image != j.image) {
          close_volume(*w.vol);
          w.open_image = SIZE_MAX;
          w.vol->image.file = reopen_image_file(images[j.image].c_str(), medias[j.image - base]);
          if (!w.vol->image.file) {
            if (images[j.image] == "-" && host_stdin_closed())
              report(*w.vol, MSG_CLI_STDIN_CLOSED);
            else
              report_cannot_open(*w.vol, images[j.image].c_str());
            work(*w.vol, w.sink, j);
            return;
          }
          w.open_image = j.image;
        }
        j.mounted = mount_disk_n(*w.vol, slots[j.image - base], j.disk) == 0;
        work(*w.vol, w.sink, j);
      });
      for (Item& i : run) emit(i.job);
      run.clear();
      pending = 0;
    };
    for (size_t k = 0; k < count; ++k) {
      DiskJob& head = heads[k];
      if (head.disks <= 1 || only != 0) {
        run.push_back(Item{std::move(head), false});
        continue;
      }
      for (unsigned d = 1; d <= head.disks; ++d) {
        DiskJob j;
        j.image = head.image;
        j.disk = d;
        j.disks = head.disks;
        if (d == 1) {
          // What opening the file said (archive members passed over) comes before its disks.
          j.messages = std::move(head.messages);
          j.noted = head.noted;
        }
        j.slot = &slots[k][d - 1];
        run.push_back(Item{std::move(j), true});
        if (++pending == kDiskBatch) flush();
      }
    }
    flush();
  }
}

void cli_error(uint16_t id, std::initializer_list<MsgArg> args, const Message* cause) {
  cli_error(make_message(id, args, cause));
}

void cli_error(const Message& m) {
  std::string out;
  for (const std::string& text : cli_lines(m)) {
    if (t_error_hold)
      t_error_hold->push_back(text);
    else
      out += kCliPrefix + text + "\n";
  }
  if (out.empty()) return;
  if (t_error_defer)
    *t_error_defer += out;
  else
    cli_write(stderr, out);
}

static void tool_message(void*, const Message& m) { cli_error(m); }

MessageSink cli_tool_sink() { return MessageSink{tool_message, nullptr}; }

static void note_message(void*, const Message& m) { cli_show_line(msg_text(m, say_lang())); }

MessageSink cli_note_sink() { return MessageSink{note_message, nullptr}; }

void cli_show_held(const std::vector<std::string>& held, uint16_t wrap) {
  for (size_t i = 0; i < held.size() && i < kListedErrors; ++i) {
    if (wrap)
      cli_error(wrap, {held[i]});
    else
      cli_show_line(held[i]);
  }
  if (held.size() > kListedErrors) cli_error(MSG_CLI_MORE_ERRORS, {held.size() - kListedErrors});
}

void cli_print(uint16_t id, std::initializer_list<MsgArg> args) {
  cli_write(stdout, msg_text(make_message(id, args), say_lang()) + "\n");
}

void cli_note(uint16_t id, std::initializer_list<MsgArg> args) {
  cli_show_line(msg_text(make_message(id, args), say_lang()));
}

void cli_show_line(const std::string& text) { cli_write(stderr, kCliPrefix + text + "\n"); }

namespace {
bool g_quiet = false, g_verbose = false;
}

void cli_set_talk(bool quiet, bool verbose) {
  g_quiet = quiet;
  g_verbose = verbose;
}
bool cli_quiet() { return g_quiet; }
bool cli_verbose() { return g_verbose; }

void cli_notice(uint16_t id, std::initializer_list<MsgArg> args) {
  if (!g_quiet) cli_error(id, args);
}

bool out_begin(OutFile& o, const std::string& target, bool force, const std::string& input) {
  o.target = target == "-" ? std::string() : target;
  o.data.clear();
  o.out = string_output(o.data);
  if (o.target.empty()) return true;
  if (output_is_input(target, input)) return false;
  if (refuse_archive_member(target)) return false;
  const HostKind kind = host_kind(HostPath(target));
  if (kind == HOST_KIND_FOLDER || (kind == HOST_KIND_NONE && path_separator(target.back()))) {
    cli_error(MSG_CLI_IS_FOLDER, {target});
    return false;
  }
  if (kind == HOST_KIND_OTHER) {
    const Message why = make_message(MSG_REASON_NOT_REGULAR);
    cli_error(MSG_CLI_ABOUT, {target}, &why);
    return false;
  }
  if (!force && host_exists(HostPath(target))) {
    cli_error(MSG_CLI_FILE_EXISTS, {target});
    return false;
  }
  return true;
}

bool out_commit(OutFile& o, bool force) {
  if (o.target.empty()) {
    if (!cli_write(stdout, o.data) || std::fflush(stdout) != 0) {
      cli_error(MSG_CLI_STDOUT_FAILED, {std::strerror(errno)});
      return false;
    }
    if (g_verbose) cli_error(MSG_CLI_WROTE_BYTES, {o.data.size(), msg_text(make_message(MSG_CLI_STANDARD_OUTPUT), say_lang())});
    return true;
  }
  HostReplace w;
  w.data = o.data.data();
  w.n = o.data.size();
  w.replace = force;
  int err = 0;
  const HostError r = host_replace_file(HostPath(o.target), w, &err);
  if (r == HOST_OK) {
    if (g_verbose) cli_error(MSG_CLI_WROTE_BYTES, {o.data.size(), o.target});
    return true;
  }
  if (r == HOST_ERR_EXISTS) {
    cli_error(MSG_CLI_FILE_EXISTS, {o.target});
  } else {
    const Message why = host_failure(r, err);
    cli_error(MSG_CLI_ABOUT, {o.target}, &why);
  }
  return false;
}
