// The README's examples on the bundled sample disks: each example the README shows is
// found in it word for word, and the tool does what it says; the commands of the samples
// section and the demo's list run as shown, from a folder where samples/ is the bundled one.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using tool::slurp;
using tool::toruvo;

namespace {

const fs::path kSource = TORUVO_SOURCE_DIR;

// The text with every run of white space (line breaks and indents too) made one space.
std::string words(const std::string& text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

struct Shell {
  int status;
  std::string out, err;
};

// Runs a command line through bash in dir, with T the tool (as the README names it).
Shell bash(const std::string& line, const fs::path& dir) {
  const std::string cmd = "cd " + tool::quote(dir.string()) + " && env LC_ALL=C T=" + tool::quote(TORUVO_CLI_PATH) +
                          " bash -c " + tool::quote("set -o pipefail; " + line) + " >" +
                          tool::quote((dir / ".out").string()) + " 2>" + tool::quote((dir / ".err").string());
  const int s = std::system(cmd.c_str());
  Shell r{WIFEXITED(s) ? WEXITSTATUS(s) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
  fs::remove(dir / ".out");
  fs::remove(dir / ".err");
  return r;
}

// A folder to run examples in: samples/ is the bundled one.
struct Playground {
  d88::TempDir dir;
  Playground() { fs::create_directory_symlink(kSource / "samples", dir.path() / "samples"); }
  fs::path path() const { return dir.path(); }
};

}  // namespace

// What the README says of the tool, each next to the command that shows it.
TEST(Readme, ItsExamplesAreWhatTheToolDoesOnTheSamples) {
  const std::string readme = words(slurp(kSource / "README.md"));
  Playground p;
  const std::string n88 = "samples/n88.d88";
  struct Case {
    const char* said;                // found in the README, white space aside
    std::vector<std::string> args;   // the command that shows it
    int status;
    std::string out, err;            // what it prints ("" with check_out false: not compared)
    bool check_out = true;
  };
  ASSERT_EQ(toruvo({"mkdisk", "my.d88"}, p.path()).status, 0);
  d88::write_file(p.path() / "toolongname.txt", d88::Bytes{'x'});
  d88::write_file(p.path() / "hello.bas", d88::Bytes{0x00, 0x00});
  const Case cases[] = {
      {"`extract samples/n88.d88 -e DEMO -e 'H*' -d sel` writes DEMO and HELLO",
       {"extract", n88, "-e", "DEMO", "-e", "H*", "-d", "sel"}, 0, "sel/DEMO\nsel/HELLO\n", ""},
      {"(ls -l: 1,974 bytes, as extract --raw writes it; export gives whole sectors: 2,048)",
       {"extract", n88, "-e", "DEMO", "--raw", "-d", "raw", "-v"}, 0, "raw/DEMO (raw, 1,974 bytes)\n", ""},
      {"(`toolongname.txt: name longer than 6+3`,", {"put", "my.d88", "toolongname.txt"}, 1, "",
       "toruvo: toolongname.txt: name longer than 6+3\n"},
      {"files or ENTRYs each as `nothing was written: toolongname.txt: name longer than 6+3`",
       {"put", "my.d88", "toolongname.txt", "hello.bas"}, 1, "",
       "toruvo: nothing was written: toolongname.txt: name longer than 6+3\n"},
      {"`HI: no such file on the disk`", {"rm", "my.d88", "HI"}, 1, "", "toruvo: HI: no such file on the disk\n"},
      {"`nothing was removed: HI: no such file on the disk`",
       {"rm", "my.d88", "HI", "HO"}, 1, "",
       "toruvo: nothing was removed: HI: no such file on the disk\ntoruvo: nothing was removed: HO: no such file on the "
       "disk\n"},
      {"toruvo: disks/b.d88: cannot open the file (No such file or directory)",
       {"ls", n88, "disks/b.d88"}, 1, "", "toruvo: disks/b.d88: cannot open the file (No such file or directory)\n",
       false},
      {"toruvo: disks/b.d88: ファイルが開けません (そのようなファイルやフォルダはありません)",
       {"ls", n88, "disks/b.d88", "--lang", "ja"}, 1, "",
       "toruvo: disks/b.d88: ファイルが開けません (そのようなファイルやフォルダはありません)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    EXPECT_NE(readme.find(words(c.said)), std::string::npos) << "not in the README";
    const tool::Run r = toruvo(c.args, p.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.check_out) EXPECT_EQ(r.out, c.out);
    if (!c.err.empty()) EXPECT_EQ(r.err, c.err);
  }
  // The Japanese example of a header that does not fit its file, on the sample cut short.
  const std::string sample = slurp(kSource / "samples" / "n88.d88");
  d88::write_file(p.path() / "trunc.d88", d88::Bytes(sample.begin(), sample.begin() + 200000));
  const std::string ja = "toruvo: フォーマットが不正です: ヘッダのサイズ(348,848)がファイルの大きさ(200,000)と違います";
  EXPECT_NE(readme.find(ja), std::string::npos);
  EXPECT_EQ(toruvo({"ls", "trunc.d88", "--lang", "ja"}, p.path()).err, ja + "\n");
  // A file's case is kept on the disk, as put -v says.
  EXPECT_NE(readme.find("`hello.bas` is `hello`"), std::string::npos);
  const tool::Run put = toruvo({"put", "my.d88", "hello.bas", "-v"}, p.path());
  EXPECT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.out, "put hello.bas as hello (type B, 2 bytes)\n");
}

// The commands of the README's samples section (`$T ...`, with T the tool) run as shown,
// and the one shown with its output prints that output.
TEST(Readme, TheSampleCommandsRunAsShown) {
  const std::string text = slurp(kSource / "README.md");
  Playground p;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> commands;
  std::string shown_command, shown;
  bool in_shown = false;
  while (std::getline(in, line)) {
    if (line.rfind("    $ $T ", 0) == 0) {
      shown_command = line.substr(6);
      in_shown = true;
      continue;
    }
    if (in_shown) {
      if (line.rfind("    ", 0) == 0) {
        shown += line.substr(4) + "\n";
        continue;
      }
      in_shown = false;
    }
    if (line.rfind("    $T ", 0) == 0) {
      std::string cmd = line.substr(4);
      const size_t comment = cmd.find(" #");
      if (comment != std::string::npos) cmd = cmd.substr(0, comment);
      commands.push_back(cmd);
    }
  }
  ASSERT_FALSE(shown_command.empty());
  const Shell s = bash(shown_command, p.path());
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out, shown) << shown_command;
  ASSERT_GE(commands.size(), 9u);
  for (const std::string& c : commands) {
    const Shell r = bash(c, p.path());
    EXPECT_EQ(r.status, 0) << c << ": " << r.err;
  }
  // What the comments say of them.
  EXPECT_EQ(fs::file_size(p.path() / "hello.bin"), 24u);
  EXPECT_EQ(fs::file_size(p.path() / "raw" / "DEMO"), 1974u);
  EXPECT_EQ(fs::file_size(p.path() / "DEMO.tok"), 2048u);
  EXPECT_EQ(tool::files_in(p.path() / "out"), (std::vector<std::string>{"DEMO", "HELLO", "MEMO", "toruvo-index.tsv"}));
}

// The demo's list of the other commands: each command on a line of its own with what it
// shows on the next, and each runs.
TEST(Readme, TheDemosCommandsStandAlone) {
  Playground p;
  const Shell demo = bash("bash " + tool::quote((kSource / "scripts" / "demo.sh").string()) + " \"$T\"", p.path());
  ASSERT_EQ(demo.status, 0) << demo.err;
  const size_t at = demo.out.find("The other files of the sample disks:\n");
  ASSERT_NE(at, std::string::npos) << demo.out;
  std::istringstream in(demo.out.substr(at));
  std::string line;
  std::getline(in, line);
  unsigned n = 0;
  const std::string tool_prefix = std::string("  ") + TORUVO_CLI_PATH + " ";
  while (std::getline(in, line)) {
    std::string what;
    ASSERT_EQ(line.rfind(tool_prefix, 0), 0u) << line;
    ASSERT_TRUE(std::getline(in, what));
    EXPECT_EQ(what.rfind("      ", 0), 0u) << what;
    EXPECT_NE(what[6], ' ') << what;
    const Shell r = bash(line.substr(2), p.path());
    EXPECT_EQ(r.status, 0) << line << ": " << r.err;
    ++n;
  }
  EXPECT_EQ(n, 6u);
}
#endif  // TORUVO_CLI_PATH
