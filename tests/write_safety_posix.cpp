// Writing images when more than one thing goes on (POSIX): concurrent writers, a storage
// that corrupts what it is given, pipes, FIFOs and special files as inputs and outputs,
// huge sparse files, file-size limits, signals and what killed writes leave behind.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Exercises writes at two levels: the read-back test calls host_replace_file directly with faults
// injected, while the tests under TORUVO_CLI_PATH run the command-line tool, directly or through
// shell scripts. A test works in a temporary folder, runs its commands, then compares exit
// statuses, messages, image bytes or the names left in the folder. Two tests also take host locks
// or temporary-file marks in the test process, so that the tool meets a live rival. Scripts with
// background commands or limits write statuses to files, which the test reads afterwards. POSIX
// leaves the declaration of environ to the program; posix_spawn is given it below.
extern char** environ;

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "host/fault.h"
#include "host/host.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;

namespace {

// The bytes repeat every 256, since 256 * 7 is 0 modulo 256. So each 256-byte piece of a pattern
// starts with the same bytes: seed 9 gives 9, 16, 23 and so on at offsets 0, 256 and 512. The
// search for data sectors in the read-back test leans on this.
Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

// Lists one level, files and folders alike, dot names included, so a leftover temporary file shows
// up. The iterator's order is unspecified; sorting lets callers compare the result with a fixed
// list.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The byte offsets where a and b differ, grouped into the 256-byte sectors of b that hold
// them (offsets of the first differing byte of each group, and that group's bytes in b).
struct Changed {
  size_t at;
  Bytes bytes;
};
// Walks b once, so the runs come out in rising offset order, which the read-back test relies on to
// tell the FAT from its copies. Bytes that only a has, past the end of b, are not reported.
std::vector<Changed> changed_runs(const Bytes& a, const Bytes& b) {
  std::vector<Changed> runs;
  for (size_t i = 0; i < b.size(); ++i) {
    // A byte past the end of a has nothing to equal and counts as changed.
    if (i < a.size() && a[i] == b[i]) continue;
    // The distance is measured from the first byte of the run, not from the last difference. With
    // changes at 1000, 1200 and 1300, the run at 1000 takes in 1200, and 1300 opens a new one
    // because 300 is not below 256.
    if (!runs.empty() && i - runs.back().at < 256) continue;
    // Near the end of b the run is cut short, so it may hold fewer than 256 bytes.
    runs.push_back({i, Bytes(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(std::min(b.size(), i + 256)))});
  }
  return runs;
}

// A blank image made by the tool (`name` in a folder of its own), a small text file t.txt
// beside it to put, and the image's bytes as made.
struct MadeImage {
  // Must stay ahead of img and text: members are initialised in the order they are declared, and
  // both paths are built from dir.
  d88::TempDir dir;
  std::string img, text;
  Bytes before;
  // Kept as a flag so that a test can assert it and stop; gtest's ASSERT macros cannot be used in
  // a constructor.
  bool made = false;
  explicit MadeImage(const char* name = "a.d88")
      : img((dir.path() / name).string()), text((dir.path() / "t.txt").string()) {
    made = tool::toruvo({"mkdisk", img}).status == 0;
    // The stream is a temporary, closed at the end of this statement, so the four bytes are in the
    // file before any command reads it.
    std::ofstream(text, std::ios::binary) << "HI\r\n";
    before = d88::read_file(img);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The new file read back

TEST(ReadBack, AByteCorruptedOnItsWayToStorageIsRefusedWhereverItLands) {
  d88::TempDir dir;
  const fs::path p = dir.path() / "disk.d88";
  // The old image, and the one a put of a file makes of it: the difference is the file's
  // data sectors, its directory entry, the FAT and the FAT's two copies.
  d88::VolumeWriter w;
  // The same writer builds both images, the second after one more file is added, so what differs
  // between them comes from NEWFIL alone.
  w.add_file("OLD", 0x00, pattern(600, 1));
  const Bytes old_bytes = w.build();
  w.add_file("NEWFIL", 0x00, pattern(700, 9));
  Bytes new_bytes = w.build();
  // Equal sizes make an offset mean the same place in both images, and put the tail of the old
  // file right behind the new data.
  ASSERT_EQ(old_bytes.size(), new_bytes.size());
  const std::vector<Changed> runs = changed_runs(old_bytes, new_bytes);
  struct Target {
    const char* what;
    size_t at;
  };
  std::vector<Target> targets;
  const Bytes data = pattern(700, 9);
  std::vector<size_t> fat_like;
  for (const Changed& c : runs) {
    // Eight bytes are enough to know a data sector, and the 256-byte period of the pattern lets
    // the later sectors of the file match as well as the first. With 700 bytes the data spans
    // three sectors: 256, 256 and 188.
    const bool holds_name = std::search(c.bytes.begin(), c.bytes.end(), data.begin(), data.begin() + 8) != c.bytes.end();
    const std::string name = "NEWFIL";
    if (holds_name) {
      targets.push_back({"data", c.at});
    } else if (std::search(c.bytes.begin(), c.bytes.end(), name.begin(), name.end()) != c.bytes.end()) {
      targets.push_back({"directory", c.at});
    } else {
      // Whatever holds neither the data nor the name is taken to be a FAT sector; the count
      // asserted after the loop guards that guess.
      fat_like.push_back(c.at);
    }
  }
  ASSERT_EQ(fat_like.size(), 3u) << "the FAT and its two copies";
  targets.push_back({"FAT", fat_like[0]});
  targets.push_back({"FAT copy 1", fat_like[1]});
  targets.push_back({"FAT copy 2", fat_like[2]});
  // Chosen by hand, because changed_runs lists only bytes that differ between the two images.
  targets.push_back({"header", 0x05});
  // Six is the least that makes sense: three FAT places, the header, one data sector and one
  // directory sector.
  ASSERT_GE(targets.size(), 6u);
  // The bytes past the last disk are copied from the old file: a fault there is caught too.
  Bytes old_with_tail = old_bytes;
  const Bytes tail = pattern(5000, 4);
  old_with_tail.insert(old_with_tail.end(), tail.begin(), tail.end());
  // 4321 is below the tail's 5000 bytes, so the place lies past the end of put.data, in the part
  // taken from the old file.
  targets.push_back({"tail", new_bytes.size() + 4321});

  unsigned injected = 0, committed = 0;
  for (const Target& t : targets) {
    SCOPED_TRACE(t.what);
    // Written once for three masks. That works because a refused replacement must leave the file
    // as it was, which is checked after each one.
    ASSERT_TRUE(d88::write_file(p, old_with_tail));
    // The lowest bit, the highest bit and all eight bits, so that neither a small nor a large
    // change slips through.
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      HostReplace put;
      put.data = new_bytes.data();
      put.n = new_bytes.size();
      // With keep_tail the result is new_bytes followed by the old file from tail_from on, here
      // the 5000 bytes of the tail.
      put.keep_tail = true;
      put.tail_from = old_bytes.size();
      put.read_back = true;
      // Armed anew before each call. The write after the loops arms nothing and expects HOST_OK,
      // so a fault must not outlast the call it was meant for.
      host_fault_corrupt_write(t.at, mask);
      int err = -1;
      const HostError r = host_replace_file(p.c_str(), put, &err);
      ++injected;
      committed += r == HOST_OK;
      EXPECT_EQ(r, HOST_ERR_READ_BACK);
      // A refusal has to come before the new file takes the old one's place: the old bytes are
      // still there, and the next check finds no work file beside them.
      EXPECT_EQ(d88::read_file(p), old_with_tail);
      EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"disk.d88"});
    }
  }
  // Without a fault the same write goes through, tail and all.
  HostReplace put;
  put.data = new_bytes.data();
  put.n = new_bytes.size();
  put.keep_tail = true;
  put.tail_from = old_bytes.size();
  put.read_back = true;
  int err = 0;
  ASSERT_EQ(host_replace_file(p.c_str(), put, &err), HOST_OK);
  Bytes want = new_bytes;
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(d88::read_file(p), want);
  std::cout << "[ figures  ] corruptions injected " << injected << ", committed " << committed << "\n";
}

#ifdef TORUVO_CLI_PATH

namespace {

using tool::quote;
using tool::toruvo;

// Runs a shell script (sh -c) in dir; its exit status.
int shell(const std::string& script, const fs::path& dir) {
  // The folder is quoted here for the inner shell, and the whole command once more below for the
  // shell that std::system starts. Status 99 sets a failed cd apart from a failure of the script.
  const std::string cmd = "cd " + quote(dir.string()) + " || exit 99\n" + script;
  const int s = std::system(("/bin/sh -c " + quote(cmd)).c_str());
  // A shell ended by a signal has no exit status; -1 cannot be mistaken for one, as those run from
  // 0 to 255.
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

// Scripts use this path after changing to the test's folder, so a path relative to the build
// folder would not be found there.
const std::string kTool = TORUVO_CLI_PATH;

std::string read_text(const fs::path& p) { return tool::slurp(p); }

// The file's bytes on the disk as `export` gives them; empty with status != 0 when missing.
tool::Run exported(const std::string& img, const std::string& name, unsigned disk = 1) {
  // Disks are counted from 1, as the tool's --disk option does.
  return toruvo({"export", img, name, "--disk", std::to_string(disk)});
}

void expect_clean(const std::string& img) {
  const tool::Run r = toruvo({"check", img});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// One writer at a time

TEST(ConcurrentWrites, EveryWriteThatSucceededIsInTheImage) {
  // Fills the images one command at a time, then starts every put, rm and rename at once and looks
  // for the effect of each. A disk gets 8 + 4 + 4 = 16 commands; with three disks that makes 48 a
  // round and 192 over the four rounds.
  d88::TempDir dir;
  constexpr int kRounds = 4;
  constexpr int kPuts = 8, kRms = 4, kRenames = 4;
  unsigned lost = 0, commands = 0, failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // One image of one disk, and a file of two disks.
    const std::string one = (dir.path() / "one.d88").string();
    const std::string two = (dir.path() / "two.d88").string();
    // From the second round on, the images of the round before are still there, hence --force.
    ASSERT_EQ(toruvo({"mkdisk", one, "--force"}).status, 0);
    ASSERT_EQ(toruvo({"mkdisk", two, "--force"}).status, 0);
    Bytes both = d88::read_file(two);
    // A vector may not be given a range of its own elements to insert, so the bytes are appended
    // from a copy.
    const Bytes copy = both;
    both.insert(both.end(), copy.begin(), copy.end());
    ASSERT_TRUE(d88::write_file(two, both));
    for (int i = 0; i < kPuts; ++i) {
      // The text names its round and file, so the contents of another put cannot pass for this
      // one.
      std::ofstream(dir.path() / ("p" + std::to_string(i) + ".txt"), std::ios::binary)
          << "round " << round << " file " << i << "\r\n";
    }
    // OLD0 to OLD3 are there to be removed and OLD4 to OLD7 to be renamed. No two commands on a
    // disk share a file, so all of them can succeed in whatever order they get their turn.
    for (int i = 0; i < kRms + kRenames; ++i) {
      const std::string f = (dir.path() / ("old" + std::to_string(i) + ".txt")).string();
      std::ofstream(f, std::ios::binary) << "old " << i << "\r\n";
      for (const std::string& img : {one, two})
        for (const char* disk : {"1", "2"}) {
          if (img == one && std::string(disk) == "2") continue;
          ASSERT_EQ(toruvo({"put", img, f, "--as", "OLD" + std::to_string(i), "--disk", disk}).status, 0);
        }
    }
    // Every command at once: puts, rms and renames on the one-disk image, and the same on
    // both disks of the other file. Each writes its exit status to a file of its own.
    struct Cmd {
      // What a and b hold depends on kind: for put the text file and its name on the disk, for rm
      // the name and nothing, for rename the old name and the new one.
      std::string kind, img, disk, a, b;
      std::string status_file;
    };
    std::vector<Cmd> cmds;
    for (const std::string& img : {one, two}) {
      const std::vector<std::string> disks = img == one ? std::vector<std::string>{"1"} : std::vector<std::string>{"1", "2"};
      for (const std::string& disk : disks) {
        for (int i = 0; i < kPuts; ++i)
          cmds.push_back({"put", img, disk, "p" + std::to_string(i) + ".txt", "NEW" + std::to_string(i), ""});
        for (int i = 0; i < kRms; ++i) cmds.push_back({"rm", img, disk, "OLD" + std::to_string(i), "", ""});
        for (int i = kRms; i < kRms + kRenames; ++i)
          cmds.push_back({"rename", img, disk, "OLD" + std::to_string(i), "REN" + std::to_string(i), ""});
      }
    }
    std::string script;
    for (size_t k = 0; k < cmds.size(); ++k) {
      // Taken by reference, because the status file's name is stored here and read back after the
      // script has ended.
      Cmd& c = cmds[k];
      c.status_file = "status" + std::to_string(k);
      std::string line = quote(kTool) + " " + c.kind + " " + quote(c.img) + " ";
      if (c.kind == "put")
        line += quote(c.a) + " --as " + c.b;
      else if (c.kind == "rm")
        line += c.a;
      else
        line += c.a + " " + c.b;
      // The long wait lets a command queue behind the other writers instead of giving up. The
      // status goes to a file since a background job's status would otherwise be lost.
      line += " --disk " + c.disk + " --wait 120 2>/dev/null; echo $? > " + c.status_file;
      script += "( " + line + " ) & ";
    }
    // Without operands, wait returns 0 whatever the jobs returned, so the assertion below says
    // that the script ran, not that the commands succeeded.
    script += "wait";
    ASSERT_EQ(shell(script, dir.path()), 0);
    for (const Cmd& c : cmds) {
      const std::string st = read_text(dir.path() / c.status_file);
      ++commands;
      // A command that failed promised nothing, so it is counted apart and not looked for in the
      // image. The test still demands that there be none.
      if (st != "0\n") {
        ++failed;
        continue;
      }
      const unsigned disk = static_cast<unsigned>(std::stoi(c.disk));
      if (c.kind == "put") {
        const tool::Run r = exported(c.img, c.b, disk);
        // On the disk the text is followed by the byte 1A. Only the start of the export is
        // compared, since more bytes may come after it.
        const std::string want = read_text(dir.path() / c.a) + "\x1A";
        if (r.status != 0 || r.out.compare(0, want.size(), want) != 0) ++lost;
      } else if (c.kind == "rm") {
        if (exported(c.img, c.a, disk).status == 0) ++lost;
      } else {
        // A rename is lost if the old name is still there or the new one is not.
        if (exported(c.img, c.a, disk).status == 0 || exported(c.img, c.b, disk).status != 0) ++lost;
      }
    }
    // Checked after the commands have ended: each write may be present and the FAT or directory
    // still be damaged by two of them mixing.
    expect_clean(one);
    expect_clean(two);
    const tool::Run r2 = toruvo({"check", two, "--json"});
    EXPECT_EQ(r2.status, 0) << r2.out;
    // Nothing is left beside the images but what the test made.
    for (const std::string& name : files_in(dir.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(failed, 0u);
  std::cout << "[ figures  ] concurrent writes: " << kRounds << " rounds, " << commands << " commands, " << failed
            << " failed, " << lost << " lost\n";
}

TEST(ConcurrentWrites, ASecondWriterWaitsThenGivesUpWithAMessage) {
  MadeImage m;
  ASSERT_TRUE(m.made);
  const std::string& img = m.img;
  HostLock* lock = nullptr;
  // The test process takes the lock itself and plays the other writer for the tool it starts.
  ASSERT_EQ(host_lock_writer(img.c_str(), 0, &lock), HOST_OK);
  EXPECT_TRUE(host_writer_active(img.c_str()));
  // The blank image has no file X, yet rm and rename must report the lock and not a missing file:
  // the lock is asked for before names are looked up.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"put", img, m.text, "--wait", "0"},
        std::vector<std::string>{"rm", img, "X", "--wait", "1"},
        std::vector<std::string>{"rename", img, "X", "Y", "--wait", "0"},
        std::vector<std::string>{"mkdisk", img, "--force", "--wait", "0"}}) {
    SCOPED_TRACE(args[0]);
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toruvo: " + img + ": the image is being written by another process (try again, or give --wait SECONDS)\n");
    EXPECT_EQ(d88::read_file(img), m.before);
  }
  // Readers take no lock.
  EXPECT_EQ(toruvo({"ls", img}).status, 0);
  EXPECT_EQ(toruvo({"check", img}).status, 0);
  host_unlock_writer(lock);
  EXPECT_FALSE(host_writer_active(img.c_str()));
  // The same put that was refused above now succeeds without waiting, so the lock was all that
  // stood in its way.
  EXPECT_EQ(toruvo({"put", img, m.text, "--wait", "0"}).status, 0);
}

// ---------------------------------------------------------------------------------------
// Signals, file-size limits and what killed writes leave

TEST(WriteSignals, AStopWhileWaitingSaysTheImageIsUnchangedThenEndsTheProgram) {
  MadeImage m;
  ASSERT_TRUE(m.made);
  const std::string& img = m.img;
  HostLock* lock = nullptr;
  // Held across the whole loop, so each of the four writers is still waiting when its signal
  // arrives.
  ASSERT_EQ(host_lock_writer(img.c_str(), 0, &lock), HOST_OK);
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // The writer waits for the lock; the signal comes meanwhile. Spawned with every signal
    // at its default (a shell would start it with SIGINT and SIGQUIT ignored).
    const std::string err = (m.dir.path() / "err").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // O_TRUNC empties the file for each signal, so that the message compared below is from this
    // writer alone.
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);
    sigset_t none;
    // An empty mask keeps the child from inheriting signals that the test process has blocked,
    // which would hold back the one sent to it.
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Without these flags posix_spawn ignores the default set and the mask put into attr.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> args = {kTool, "put", img, m.text, "--wait", "60"};
    std::vector<char*> argv;
    // posix_spawn wants writable char pointers and a null at the end. They point into args, which
    // must neither change nor go away before the call.
    for (std::string& s_ : args) argv.push_back(&s_[0]);
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), &files, &attr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    // Time for the child to start and reach its wait for the lock. A signal that came earlier
    // would end it before it could print the message; the child's own wait of 60 seconds is far
    // longer.
    usleep(300 * 1000);
    kill(pid, sig);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // The program has to die of the signal itself, not exit with a status, so that whoever started
    // it sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "ended by the signal: " << st;
    EXPECT_EQ(read_text(err), "toruvo: " + img + ": interrupted; the image is unchanged\n");
    EXPECT_EQ(d88::read_file(img), m.before);
  }
  host_unlock_writer(lock);
}

// A hundred blocks are at most 100 KiB, whether the shell counts in 512 or 1024 bytes, which is
// less than an image takes. Passing the limit raises SIGXFSZ, whose default action ends the
// process; status 1 and the system's error text show that the tool survives it and reports the
// failed write.
TEST(WriteSignals, AFileSizeLimitFailsTheWriteAndLeavesNothing) {
  MadeImage m("u.d88");
  ASSERT_TRUE(m.made);
  const fs::path dir = m.dir.path();
  for (const char* cmd : {"put u.d88 t.txt --as UX", "mkdisk u.d88 --force", "mkdisk v.d88"}) {
    SCOPED_TRACE(cmd);
    const std::string script = "(ulimit -f 100; " + quote(kTool) + " " + cmd + " 2>err; echo $? > status)";
    ASSERT_EQ(shell(script, dir), 0);
    EXPECT_EQ(read_text(dir / "status"), "1\n");
    EXPECT_NE(read_text(dir / "err").find("File too large"), std::string::npos) << read_text(dir / "err");
    EXPECT_EQ(d88::read_file(m.img), m.before);
    // v.d88 must not appear either: a new image that could not be written whole leaves no partial
    // file.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"err", "status", "t.txt", "u.d88"}));
  }
}

// The number of a process that has ended.
pid_t gone_pid() {
  const pid_t child = fork();
  // _exit skips the exit handlers and buffered output that the child copied from the test program.
  if (child == 0) _exit(0);
  int st = 0;
  // Until it is waited for, an ended child remains as a zombie and its number still counts as a
  // process.
  waitpid(child, &st, 0);
  return child;
}

TEST(WriteSignals, TemporaryFilesOfKilledWritesAreReportedAndRemovedByTheNextWrite) {
  MadeImage m;
  ASSERT_TRUE(m.made);
  const std::string& img = m.img;
  const fs::path dir = m.dir.path();
  // What writes killed at two moments leave: their temporary files.
  const std::string dead = std::to_string(gone_pid());
  // The name carries the image, the number of the writing process and a counter. The gap between 1
  // and 4 shows that the counters need not follow one another.
  for (const char* k : {"0", "1", "4"})
    ASSERT_TRUE(d88::write_file(dir / (".a.d88.toruvo-" + dead + "-" + k + ".tmp"), pattern(1000, 1)));
  // A write that is still going on: its process runs and holds its temporary file.
  const std::string live = ".a.d88.toruvo-" + std::to_string(getpid()) + "-7.tmp";
  ASSERT_TRUE(d88::write_file(dir / live, pattern(10, 1)));
  std::string temp;
  HostTempMark* mark = nullptr;
  // A second kind of live file: the one above has only this process's number in its name, this one
  // is made by the host layer and comes with a mark. It is closed at once, and still must not be
  // counted as stale.
  HostFile* held = host_create_temp(img.c_str(), temp, &mark, nullptr);
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(host_close(held));
  // Three are the dead process's files; the two live ones are left out. This call only counts, as
  // check still names the files afterwards.
  EXPECT_EQ(host_stale_temps(img.c_str(), false), 3u);
  tool::Run r = toruvo({"check", img});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The leftovers are reported on the error stream, so the output and the exit status are those of
  // a clean image.
  EXPECT_EQ(r.out, img + ": clean\n1 image, 1 disk: 1 clean, 0 with findings, 0 unreadable\n");
  EXPECT_NE(r.err.find(".a.d88.toruvo-" + dead + "-0.tmp"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(".a.d88.toruvo-" + dead + "-4.tmp"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(live), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(temp), std::string::npos) << r.err;
  // Another image's temporary files are not this one's; names of other forms are no one's.
  ASSERT_TRUE(d88::write_file(dir / (".b.d88.toruvo-" + dead + "-0.tmp"), pattern(10, 1)));
  // A process number that is no number, a missing counter and a wrong ending: none has the full
  // form, so the next write must leave them alone.
  for (const char* other : {".a.d88.toruvo-x-1.tmp", ".a.d88.toruvo-12.tmp", ".a.d88.toruvo-" "1-2.tmpx"})
    ASSERT_TRUE(d88::write_file(dir / other, pattern(10, 1)));
  r = toruvo({"put", img, m.text});
  ASSERT_EQ(r.status, 0) << r.err;
  // The temporary files of live writes stay, as do the others.
  std::vector<std::string> kept{".a.d88.toruvo-1-2.tmpx", ".a.d88.toruvo-12.tmp", ".a.d88.toruvo-x-1.tmp", live,
                                ".b.d88.toruvo-" + dead + "-0.tmp", fs::path(temp).filename().string(), "a.d88", "t.txt"};
  // The names with process numbers sort differently from run to run, so the list is put into the
  // order that files_in gives.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(files_in(dir), kept);
  EXPECT_EQ(toruvo({"check", img}).out, img + ": clean\n1 image, 1 disk: 1 clean, 0 with findings, 0 unreadable\n");
  host_unmark_temp(mark);
  host_delete_file(temp.c_str());
}

// ---------------------------------------------------------------------------------------
// Inputs: pipes, FIFOs, standard input, special files

TEST(StreamInputs, PipesAndStandardInputAreReadToTheirEnd) {
  d88::TempDir dir;
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  std::ofstream(dir.path() / "t.txt", std::ios::binary) << "10 PRINT \"HI\"\r\n";
  // Ends in LF where t.txt ends in CR LF; the listings expected below end in CR LF for both.
  std::ofstream(dir.path() / "p.txt", std::ios::binary) << "10 PRINT \"HI\"\n";
  const std::string t = quote(kTool);
  struct Case {
    const char* what;
    std::string script;  // its stdout goes to `out`
    std::string want;    // what `out` then holds
  };
  // The cases run in this order on one a.d88: the first stores P, which the view case reads later.
  // head -c 15 cuts the export after the 15 bytes of the line, its CR LF included.
  const std::vector<Case> cases = {
      {"put from a pipe", "cat t.txt | " + t + " put a.d88 - --as P --type A && " + t + " export a.d88 P | head -c 15",
       "10 PRINT \"HI\"\r\n"},
      {"tokenize from /dev/stdin", "cat p.txt | " + t + " tokenize /dev/stdin | od -An -tx1",
       " 0c 00 0a 00 91 20 22 48 49 22 00 00 00\n"},
      {"tokenize - to -o -", "cat p.txt | " + t + " tokenize - -o - | od -An -tx1",
       " 0c 00 0a 00 91 20 22 48 49 22 00 00 00\n"},
      {"list from a pipe", "cat p.txt | " + t + " tokenize - | " + t + " list -", "10 PRINT \"HI\"\r\n"},
      {"ls of an image from a pipe", "cat a.d88 | " + t + " ls - | head -1", "N88-DISK BASIC\n"},
      {"view - to -o -", "cat a.d88 | " + t + " view - P -o -", "10 PRINT \"HI\"\r\n"},
      {"check of a file of two disks from a pipe", "cat a.d88 a.d88 | " + t + " check - | head -2", "- disk 1: clean\n- disk 2: clean\n"},
      {"put --tokenize from a pipe",
       "cat p.txt | " + t + " put a.d88 - --as Q --type B --tokenize && " + t + " view a.d88 Q", "10 PRINT \"HI\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The status of a pipeline is that of its last command, so a failure further up shows in the
    // comparison of out instead.
    EXPECT_EQ(shell("( " + c.script + " ) > out 2> err", dir.path()), 0) << read_text(dir.path() / "err");
    EXPECT_EQ(read_text(dir.path() / "out"), c.want) << read_text(dir.path() / "err");
  }
  // A FIFO with a writer is read like a pipe; without one it is refused, never waited on.
  ASSERT_EQ(mkfifo((dir.path() / "f.d88").c_str(), 0644), 0);
  // Opening a FIFO blocks until the other end is open too, so cat runs in the background. The
  // tool's status is saved before wait, which would overwrite it.
  EXPECT_EQ(shell("cat a.d88 > f.d88 & " + t + " ls f.d88 > out 2> err; st=$?; wait; exit $st", dir.path()), 0)
      << read_text(dir.path() / "err");
  EXPECT_EQ(read_text(dir.path() / "out").substr(0, 15), "N88-DISK BASIC\n");
  const auto start = std::chrono::steady_clock::now();
  // No process has the FIFO open for writing now, so a plain blocking open would never return and
  // the test would hang here.
  for (const char* cmd : {" ls f.d88", " tokenize f.d88", " list f.d88", " put a.d88 f.d88 --as F --type A"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(shell(t + cmd + " > out 2> err", dir.path()), 1);
  }
  // The limit covers the four commands together and is generous, to allow for slow machines.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(StreamInputs, EmptyAndOversizedInputsAreErrors) {
  d88::TempDir dir;
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  const Bytes before = d88::read_file(dir.path() / "a.d88");
  const std::string t = quote(kTool);
  struct Case {
    std::string script;
    std::string err;
  };
  // The command : prints nothing, so the tool gets a pipe that ends at once. /dev/zero is the
  // opposite, an input without end, which only the 256 MiB bound stops.
  const std::vector<Case> cases = {
      {": | " + t + " put a.d88 - --as P --type A", "toruvo: standard input: the input is empty\n"},
      {": | " + t + " put a.d88 - --as P --type B --tokenize", "toruvo: standard input: the input is empty\n"},
      {": | " + t + " tokenize -", "toruvo: standard input: the input is empty\n"},
      {": | " + t + " list -", "toruvo: standard input: the input is empty\n"},
      {t + " tokenize /dev/null", "toruvo: /dev/null: the input is empty\n"},
      {t + " put a.d88 /dev/null --as P --type A", "toruvo: /dev/null: the input is empty\n"},
      {t + " tokenize /dev/zero", "toruvo: /dev/zero: larger than 256 MiB; it is not read\n"},
      {t + " put a.d88 . --as P --type A", "toruvo: .: is a folder, not a file\n"},
      {": | " + t + " put - a.d88", "toruvo: standard input: not a regular file (a folder, device, FIFO or socket); it is not replaced\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(shell(c.script + " > out 2> err", dir.path()), c.script.find("put -") != std::string::npos ? 1 : 1);
    EXPECT_EQ(read_text(dir.path() / "err"), c.err);
    EXPECT_EQ(read_text(dir.path() / "out"), "");
    EXPECT_EQ(d88::read_file(dir.path() / "a.d88"), before);
  }
  // A /proc file, sized as empty by the system, is read whole.
  EXPECT_EQ(shell(t + " put a.d88 /proc/self/status --as ST --type A > out 2> err", dir.path()), 0)
      << read_text(dir.path() / "err");
  EXPECT_EQ(shell(t + " export a.d88 ST | head -c 5 > out", dir.path()), 0);
  // On Linux the status file of a process begins with this word, so five bytes show that real
  // contents were stored despite the reported size of zero.
  EXPECT_EQ(read_text(dir.path() / "out"), "Name:");
}

// ---------------------------------------------------------------------------------------
// Outputs: only a regular file is ever replaced

TEST(SpecialOutputs, AFolderFifoOrSocketIsNeverReplacedEvenWithForce) {
  d88::TempDir dir;
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  std::ofstream(dir.path() / "p.txt", std::ios::binary) << "10 END\n";
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
  fs::create_directory(dir.path() / "folder");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = (dir.path() / "sock").string();
  // sun_path is a short fixed array, so a long temporary folder could overflow it. Strictly less
  // leaves room for the closing zero.
  ASSERT_LT(sock_path.size(), sizeof addr.sun_path);
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
  // It is bind that creates the socket file in the folder.
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A relative target is looked up from the link's own folder, so this leads to the FIFO beside
  // it.
  fs::create_symlink("fifo", dir.path() / "link");
  const std::string not_file = ": not a regular file (a folder, device, FIFO or socket); it is not replaced\n";
  for (const char* target : {"fifo", "sock", "link"}) {
    SCOPED_TRACE(target);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mkdisk", target, "--force"}, std::vector<std::string>{"tokenize", "p.txt", "-o", target, "--force"},
          std::vector<std::string>{"view", "a.d88", "#0", "-o", target, "--force"}}) {
      const tool::Run r = toruvo(args, dir.path());
      EXPECT_EQ(r.status, 1) << args[0];
      if (args[0] != "view") {
        EXPECT_EQ(r.err, std::string("toruvo: ") + target + not_file) << args[0];
      }
    }
  }
  EXPECT_EQ(toruvo({"mkdisk", "folder", "--force"}, dir.path()).status, 1);
  EXPECT_EQ(toruvo({"tokenize", "p.txt", "-o", "folder", "--force"}, dir.path()).err, "toruvo: folder: is a folder, not a file\n");
  struct stat st;
  // lstat looks at the name itself; stat would follow a link and could hide that the FIFO had been
  // swapped for one.
  ASSERT_EQ(lstat((dir.path() / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat((dir.path() / "sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  close(sock);
  // A link to a regular file is followed: the file is replaced, the link stays.
  fs::create_symlink("out.tok", dir.path() / "tok-link");
  std::ofstream(dir.path() / "out.tok") << "old";
  EXPECT_EQ(toruvo({"tokenize", "p.txt", "-o", "tok-link", "--force"}, dir.path()).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "tok-link"));
  // The expected bytes come from the same command writing to standard output, so no token values
  // are spelled out here.
  EXPECT_EQ(tool::slurp(dir.path() / "out.tok"), toruvo({"tokenize", "p.txt"}, dir.path()).out);
}

// ---------------------------------------------------------------------------------------
// Size and memory: decided from the headers

TEST(LargeImages, ASparseFileOfGigabytesIsRefusedAtOnceAndLeftAsItWas) {
  d88::TempDir dir;
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  std::ofstream(dir.path() / "t.txt", std::ios::binary) << "HI\r\n";
  const fs::path img = dir.path() / "a.d88";
  const uint64_t disk = fs::file_size(img);
  // The cast comes before the shift because 5 * 2^30 = 5,368,709,120 does not fit in 32 bits.
  const uint64_t huge = uint64_t(5) << 30;
  struct Case {
    const char* what;
    bool d88_first;
  };
  for (const Case& c : {Case{"a disk and 5 GB of holes", true}, Case{"5 GB that are no D88 file", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path p = dir.path() / "big.d88";
    if (c.d88_first)
      fs::copy_file(img, p, fs::copy_options::overwrite_existing);
    else
      d88::write_file(p, pattern(1000, 2));
    // truncate lengthens the file with a hole that takes no blocks, so the test needs no gigabytes
    // of storage.
    ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(huge)), 0);
    struct stat before;
    ASSERT_EQ(stat(p.c_str(), &before), 0);
    const auto start = std::chrono::steady_clock::now();
    const tool::Run r = toruvo({"put", p.string(), "t.txt"}, dir.path());
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ figures  ] put refused " << c.what << " in " << ms << " ms\n";
    EXPECT_EQ(r.status, 1);
    // The exact text is pinned for the image with a long tail; for the other file it is enough
    // that some reason is given.
    if (c.d88_first)
      EXPECT_EQ(r.err, "toruvo: " + p.string() + ": more than 256 MiB follow its last disk; the image is not written\n");
    else
      EXPECT_NE(r.err, "");
    struct stat after;
    ASSERT_EQ(stat(p.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "the holes stay holes";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file is not replaced";
    fs::remove(p);
  }
  (void)disk;
}

TEST(LargeImages, MemoryThatRunsOutIsAMessageNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a memory limit does not bind a sanitized program";
#else
  d88::TempDir dir;
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  const Bytes before = d88::read_file(dir.path() / "a.d88");
  // 200 MB of holes as a file to put: read into memory, then copied, under a 300 MB limit.
  ASSERT_TRUE(d88::write_file(dir.path() / "big.bin", {1}));
  // 200 << 20 is 209,715,200 bytes, below the 256 MiB at which inputs are refused for their size.
  // The limit of 300,000 KiB is 307,200,000 bytes: one copy fits, two (419,430,400) do not.
  ASSERT_EQ(truncate((dir.path() / "big.bin").c_str(), 200 << 20), 0);
  for (const char* cmd : {"put a.d88 big.bin --load 0", "tokenize big.bin", "list big.bin"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(shell("(ulimit -v 300000; " + quote(kTool) + " " + cmd + " > out 2> err; echo $? > status)", dir.path()), 0);
    const std::string err = read_text(dir.path() / "err");
    const std::string st = read_text(dir.path() / "status");
    EXPECT_TRUE(st == "1\n") << st << err;
    // An uncaught C++ exception makes the runtime print a message with this word before it aborts.
    EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
    EXPECT_NE(err, "") << "a failure says why";
    if (std::string(cmd).rfind("put", 0) == 0) EXPECT_EQ(err, "toruvo: out of memory\n");
    EXPECT_EQ(d88::read_file(dir.path() / "a.d88"), before);
  }
#endif
}

TEST(LargeImages, BytesPastTheLastDiskAreKeptExactly) {
  d88::TempDir dir;
  std::ofstream(dir.path() / "t.txt", std::ios::binary) << "HI\r\n";
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  const Bytes disk = d88::read_file(dir.path() / "a.d88");
  const Bytes tail = pattern(3000, 5);
  struct Case {
    const char* what;
    unsigned disks;
  };
  for (const Case& c : {Case{"one disk", 1}, Case{"two disks", 2}}) {
    SCOPED_TRACE(c.what);
    Bytes file;
    for (unsigned i = 0; i < c.disks; ++i) file.insert(file.end(), disk.begin(), disk.end());
    // A tail that is not a disk: zeros first, so no header passes there.
    Bytes junk(700, 0);
    // The tail is then 700 + 3000 = 3700 bytes.
    junk.insert(junk.end(), tail.begin(), tail.end());
    file.insert(file.end(), junk.begin(), junk.end());
    ASSERT_TRUE(d88::write_file(dir.path() / "m.d88", file));
    // Writes to the last disk, the one directly in front of the tail.
    const tool::Run r = toruvo({"put", "m.d88", "t.txt", "--disk", std::to_string(c.disks)}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes after = d88::read_file(dir.path() / "m.d88");
    ASSERT_EQ(after.size(), file.size());
    // The size is already known to be unchanged, so comparing from the end also proves that the
    // tail has not moved.
    EXPECT_TRUE(std::equal(junk.begin(), junk.end(), after.end() - static_cast<long>(junk.size())));
    // Without --as the name comes from the file, t.txt becoming T. The five bytes are the text and
    // the 1A behind it.
    EXPECT_EQ(toruvo({"export", "m.d88", "T", "--disk", std::to_string(c.disks)}, dir.path()).out.substr(0, 5),
              std::string("HI\r\n\x1A"));
  }
}

#endif  // TORUVO_CLI_PATH
