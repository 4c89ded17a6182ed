// Writes that meet other processes, other names and odd limits (POSIX): images made by
// several processes at once, a writer killed half way, symbolic and hard links to an
// image, outputs that are the input, and threads that cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

namespace fs = std::filesystem;
using d88::Bytes;
using tool::quote;
using tool::toruvo;

namespace {

const std::string kTool = TORUVO_CLI_PATH;

// Runs a shell script (sh -c) in dir; its exit status.
int shell(const std::string& script, const fs::path& dir) {
  const std::string cmd = "cd " + quote(dir.string()) + " || exit 99\n" + script;
  const int s = std::system(("/bin/sh -c " + quote(cmd)).c_str());
  return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
}

std::string text(const fs::path& p) { return tool::slurp(p); }

void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

// A folder as `extract` leaves it, to make a disk from with mkdisk --from: two files and
// the index.
void make_source(const fs::path& dir) {
  fs::create_directories(dir);
  write_text(dir / "HELLO", "HELLO\r\n");
  write_text(dir / "NOTE", "A NOTE\r\n");
  write_text(dir / "toruvo-index.tsv",
             "#toruvo-index 1\n"
             "disk\t2D\tN88\t\t\n"
             "file\tHELLO\t48454C4C4F20202020\tA\t00\t0000\t0000\tview\n"
             "file\tNOTE\t4E4F54452020202020\tA\t00\t0000\t0000\tview\n");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// An image made by several processes at once

// Four processes make one absent image, each its own kind of disk (two of them with the
// files of a folder): one of them makes it, whole and as it asked; the others say that it
// is there. With --force every one of twelve writes it in turn, and what is left is the
// image of one of them.
TEST(CreateRace, OneOfSeveralMakersOfAnAbsentImageMakesItAndTheOthersFindItThere) {
  d88::TempDir dir;
  make_source(dir.path() / "src");
  struct Maker {
    std::string args;  // after `mkdisk IMAGE`
    Bytes image;       // what it makes alone
  };
  std::vector<Maker> makers = {{"--layout 1D", {}},
                               {"--layout 2DD", {}},
                               {"--layout 2D --from src", {}},
                               {"--layout 2HD --from src", {}}};
  for (Maker& m : makers) {
    ASSERT_EQ(shell(quote(kTool) + " mkdisk alone.d88 " + m.args, dir.path()), 0) << m.args;
    m.image = d88::read_file(dir.path() / "alone.d88");
    fs::remove(dir.path() / "alone.d88");
  }
  struct Case {
    bool force;
    int rounds, per_round;
  };
  for (const Case c : {Case{false, 50, 4}, Case{true, 10, 12}}) {
    SCOPED_TRACE(c.force ? "--force" : "without --force");
    unsigned made_total = 0;
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(round);
      const fs::path img = dir.path() / "x.d88";
      fs::remove(img);
      // Every other forced round finds an image there already.
      if (c.force && round % 2 == 1) {
        ASSERT_TRUE(d88::write_file(img, makers[0].image));
      }
      std::string script;
      for (int k = 0; k < c.per_round; ++k)
        script += "( " + quote(kTool) + " mkdisk x.d88 " + makers[k % makers.size()].args + (c.force ? " --force" : "") +
                  " --wait 60 2>err" + std::to_string(k) + "; echo $? > st" + std::to_string(k) + " ) & ";
      ASSERT_EQ(shell(script + "wait", dir.path()), 0);
      int made = -1;
      for (int k = 0; k < c.per_round; ++k) {
        const std::string st = text(dir.path() / ("st" + std::to_string(k)));
        const std::string err = text(dir.path() / ("err" + std::to_string(k)));
        if (st == "0\n") {
          EXPECT_EQ(err, "");
          if (!c.force) {
            EXPECT_EQ(made, -1) << "a second maker succeeded: " << k;
          }
          made = k;
          ++made_total;
        } else {
          EXPECT_FALSE(c.force) << "maker " << k << ": " << err;
          EXPECT_EQ(st, "1\n");
          EXPECT_EQ(err, "toruvo: x.d88: file exists (use --force to replace it)\n") << "maker " << k;
        }
      }
      ASSERT_NE(made, -1) << "no maker succeeded";
      const Bytes now = d88::read_file(img);
      if (c.force) {
        bool one_of_them = false;
        for (const Maker& m : makers) one_of_them = one_of_them || now == m.image;
        EXPECT_TRUE(one_of_them);
      } else {
        EXPECT_EQ(now, makers[made % makers.size()].image) << "the image is not its maker's";
      }
      // No temporary file is left beside it.
      for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name[0] != '.') << name;
      }
    }
    EXPECT_EQ(made_total, static_cast<unsigned>(c.force ? c.rounds * c.per_round : c.rounds));
  }
}

// ---------------------------------------------------------------------------------------
// A maker killed half way

// mkdisk --from is killed as soon as its new image shows beside the place it is meant
// for: what it leaves is at most its own temporary file, which the next write of that
// image removes, and the image is not made. (The disk is large enough to take a while.)
TEST(KilledWrites, AKilledMakerFromAFolderLeavesNothingTheNextWriteKeeps) {
  d88::TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  std::string index = "#toruvo-index 1\ndisk\t2HD\tN88\t\t\n";
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(10 + i);
    ASSERT_TRUE(d88::write_file(src / name, Bytes(40000, static_cast<uint8_t>(i))));
    const std::string d = std::to_string(10 + i);
    index += "file\t" + name + "\t463" + d.substr(0, 1) + "3" + d.substr(1) + "202020202020\tA\t00\t0000\t0000\traw\n";
  }
  write_text(src / "toruvo-index.tsv", index);
  ASSERT_EQ(shell(quote(kTool) + " mkdisk whole.d88 --from src", dir.path()), 0);
  fs::remove(dir.path() / "whole.d88");
  // The names beside the image: "." is where a write keeps its work.
  const auto beside = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  bool caught = false;
  for (int attempt = 0; attempt < 40 && !caught; ++attempt) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execl(kTool.c_str(), kTool.c_str(), "mkdisk", "x.d88", "--from", "src", static_cast<char*>(nullptr));
      _exit(127);
    }
    int st = 0;
    for (;;) {
      bool work = false;
      for (const std::string& n : beside()) work = work || n.rfind(".x.d88", 0) == 0;
      if (work) {
        kill(pid, SIGKILL);
        break;
      }
      if (waitpid(pid, &st, WNOHANG) == pid) break;
    }
    if (waitpid(pid, &st, 0) == pid && WIFSIGNALED(st)) {
      const std::vector<std::string> left = beside();
      if (!fs::exists(dir.path() / "x.d88")) {
        caught = true;
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0], ".x.d88.toruvo-" + std::to_string(pid) + "-0.tmp");
        EXPECT_EQ(left[1], "src");
      }
    }
    const tool::Run r = toruvo({"mkdisk", (dir.path() / "x.d88").string(), "--from", src.string(), "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(beside(), (std::vector<std::string>{"src", "x.d88"}));
    fs::remove(dir.path() / "x.d88");
  }
  EXPECT_TRUE(caught) << "no maker was killed half way";
}

// A new disk from a folder that its own checks refuse: the messages name the image asked
// for, or the folder's files, never a temporary file, and nothing is left.
TEST(KilledWrites, AFailedMakerFromAFolderNamesTheImageNotItsTemporaryFile) {
  d88::TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  write_text(src / "BIG", "HI\r\n");
  // Names that make a directory entry no reader counts: the end mark, a free entry.
  for (const char* hex : {"FF4C4C4F2020202020", "004C4C4F2020202020"}) {
    SCOPED_TRACE(hex);
    write_text(src / "toruvo-index.tsv", std::string("#toruvo-index 1\ndisk\t2D\tN88\t\t\nfile\tBIG\t") + hex +
                                             "\tA\t00\t0000\t0000\tview\n");
    ASSERT_EQ(shell(quote(kTool) + " mkdisk y.d88 --from src 2>err; echo $? > st", dir.path()), 0);
    EXPECT_EQ(text(dir.path() / "st"), "1\n");
    const std::string err = text(dir.path() / "err");
    EXPECT_NE(err, "");
    EXPECT_EQ(err.find(".y.d88"), std::string::npos) << err;
    EXPECT_EQ(err.find(".new"), std::string::npos) << err;
    EXPECT_EQ(err.find(".toruvo-"), std::string::npos) << err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"err", "src", "st"}));
  }
}

// ---------------------------------------------------------------------------------------
// Links to an image

// A symbolic link stays a link: the file it names gets the new image, whichever way it
// is made.
TEST(ImageLinks, ASymbolicLinkToAnImageStaysALink) {
  d88::TempDir dir;
  make_source(dir.path() / "src");
  for (const char* args : {"--force", "--force --from src", "--force --layout 2DD", "--force --from src --layout 2HD"}) {
    SCOPED_TRACE(args);
    fs::remove(dir.path() / "real.d88");
    fs::remove(dir.path() / "link.d88");
    ASSERT_EQ(toruvo({"mkdisk", (dir.path() / "real.d88").string(), "--layout", "1D"}).status, 0);
    fs::create_symlink("real.d88", dir.path() / "link.d88");
    ASSERT_EQ(shell(quote(kTool) + " mkdisk link.d88 " + args, dir.path()), 0);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.d88"));
    ASSERT_EQ(shell(quote(kTool) + " mkdisk same.d88 " + args, dir.path()), 0);
    EXPECT_EQ(d88::read_file(dir.path() / "real.d88"), d88::read_file(dir.path() / "same.d88"));
    fs::remove(dir.path() / "same.d88");
  }
}

// A write makes a new file under the name given; the image's other names (hard links)
// keep the old one, and the writer says so.
TEST(ImageLinks, AWriteToAnImageOfSeveralNamesSaysTheOtherNamesKeepTheOldImage) {
  d88::TempDir dir;
  make_source(dir.path() / "src");
  write_text(dir.path() / "t.txt", "HI\r\n");
  const std::string note =
      "toruvo: a.d88: note: the image has other names (hard links, 2 names in all); only this name has the change, "
      "the others keep the old image\n";
  struct Case {
    const char* command;
    bool changes;  // a.d88 differs afterwards
  };
  for (const Case& c : {Case{"put a.d88 t.txt --as NEW", true}, Case{"rm a.d88 HELLO", true},
                        Case{"rename a.d88 HELLO HI", true}, Case{"mkdisk a.d88 --force --layout 2DD", true},
                        Case{"mkdisk a.d88 --force --from src --layout 1D", true}}) {
    SCOPED_TRACE(c.command);
    fs::remove(dir.path() / "a.d88");
    fs::remove(dir.path() / "b.d88");
    ASSERT_EQ(shell(quote(kTool) + " mkdisk a.d88 --from src", dir.path()), 0);
    fs::create_hard_link(dir.path() / "a.d88", dir.path() / "b.d88");
    const Bytes before = d88::read_file(dir.path() / "a.d88");
    ASSERT_EQ(shell(quote(kTool) + " " + c.command + " 2>err", dir.path()), 0);
    EXPECT_EQ(text(dir.path() / "err"), note);
    EXPECT_EQ(d88::read_file(dir.path() / "b.d88"), before);
    EXPECT_NE(d88::read_file(dir.path() / "a.d88"), before);
    // Once the names have parted, a write says nothing.
    ASSERT_EQ(shell(quote(kTool) + " put a.d88 t.txt --as ANOTHR 2>err", dir.path()), 0);
    EXPECT_EQ(text(dir.path() / "err"), "");
  }
}

// ---------------------------------------------------------------------------------------
// An output that is the input

TEST(OutputIsInput, AnOutputThatIsTheInputIsRefusedWithOrWithoutForce) {
  d88::TempDir dir;
  make_source(dir.path() / "src");
  const fs::path d = dir.path();
  write_text(d / "prog.txt", "10 PRINT \"HI\"\r\n");
  ASSERT_EQ(shell(quote(kTool) + " mkdisk img.d88 --from src && " + quote(kTool) + " tokenize prog.txt -o prog.bas", d),
            0);
  // A disk whose file HELLO is written where the image lies.
  fs::copy_file(d / "img.d88", d / "HELLO");
  fs::create_symlink("img.d88", d / "sym.d88");
  fs::create_hard_link(d / "img.d88", d / "hard.d88");
  fs::create_directories(d / "out");
  fs::create_hard_link(d / "img.d88", d / "out" / "NOTE");
  struct Case {
    const char* command;
    const char* output;  // as the message names it
    const char* input;
  };
  for (const char* force : {"", " --force"}) {
    for (const Case& c : {Case{"extract HELLO -d .", "./HELLO", "HELLO"},
                          Case{"extract img.d88 -d out", "out/NOTE", "img.d88"},
                          Case{"extract img.d88 -e NOTE -d out", "out/NOTE", "img.d88"},
                          Case{"view img.d88 HELLO -o img.d88", "img.d88", "img.d88"},
                          Case{"view img.d88 HELLO -o sym.d88", "sym.d88", "img.d88"},
                          Case{"view sym.d88 HELLO -o hard.d88", "hard.d88", "sym.d88"},
                          Case{"export img.d88 HELLO -o hard.d88", "hard.d88", "img.d88"},
                          Case{"list prog.bas -o prog.bas", "prog.bas", "prog.bas"},
                          Case{"tokenize prog.txt -o prog.txt", "prog.txt", "prog.txt"}}) {
      const std::string command = c.command + std::string(force);
      SCOPED_TRACE(command);
      std::vector<std::pair<fs::path, Bytes>> before;
      for (const auto& e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file() && e.path().filename() != "err") before.emplace_back(e.path(), d88::read_file(e.path()));
      ASSERT_EQ(shell(quote(kTool) + " " + command + " >/dev/null 2>err; echo $? > st", d), 0);
      EXPECT_EQ(text(d / "st"), "1\n");
      EXPECT_EQ(text(d / "err"), "toruvo: " + std::string(c.output) + ": is " + c.input +
                                     ", which is being read; nothing is written, with --force or not\n");
      fs::remove(d / "st");
      std::vector<std::pair<fs::path, Bytes>> after;
      for (const auto& e : fs::recursive_directory_iterator(d))
        if (e.is_regular_file() && e.path().filename() != "err") after.emplace_back(e.path(), d88::read_file(e.path()));
      EXPECT_EQ(after, before);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Threads that cannot start

// Under a limit of the address space that leaves no room for a second thread's stack, the
// commands that read disks on several threads do their work on fewer: the same output,
// the same folders.
TEST(ThreadLimits, ReadersFinishOnFewerThreadsWhenThreadsCannotStart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit stops a sanitized program before it starts";
#endif
  d88::TempDir dir;
  const fs::path d = dir.path();
  make_source(d / "src");
  ASSERT_EQ(shell(quote(kTool) + " mkdisk one.d88 --from src", d), 0);
  Bytes many;
  for (int i = 0; i < 6; ++i) {
    const Bytes one = d88::read_file(d / "one.d88");
    many.insert(many.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(d88::write_file(d / "MULTI.d88", many));
  // 10 MB: the tool and its data take a few MB of address space, a thread's stack 8 MB. (A
  // limit with room for one or two stacks more leaves the work none, which is a failure of
  // memory, not of threads.)
  const std::string limit = "ulimit -v 10000; ";
  for (const char* command : {"ls MULTI.d88", "ls -l MULTI.d88", "ls --jsonl MULTI.d88", "check MULTI.d88",
                              "extract MULTI.d88 -d OUT"}) {
    SCOPED_TRACE(command);
    fs::remove_all(d / "OUT");
    ASSERT_EQ(shell(quote(kTool) + " " + command + " >free 2>&1", d), 0) << text(d / "free");
    const std::vector<std::string> free_tree = tool::files_in(d / "OUT");
    fs::remove_all(d / "OUT");
    ASSERT_EQ(shell("(" + limit + quote(kTool) + " " + command + " >limited 2>&1; echo $? > st)", d), 0);
    EXPECT_EQ(text(d / "st"), "0\n") << text(d / "limited");
    EXPECT_EQ(text(d / "limited"), text(d / "free"));
    EXPECT_EQ(tool::files_in(d / "OUT"), free_tree);
    for (const std::string& disk : free_tree)
      EXPECT_EQ(tool::files_in(d / "OUT" / disk), (std::vector<std::string>{"HELLO", "NOTE", "toruvo-index.tsv"}));
  }
}

#endif  // TORUVO_CLI_PATH
