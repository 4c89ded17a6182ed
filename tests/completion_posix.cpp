// The completions of bash, zsh and fish offer the names a command takes: NAME.EXT of the
// image's files, of the disk --disk names, and disk images by their extension in any case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;

namespace {

// What the completion offers for the words (the last one being completed), one a line.
std::string complete(const std::vector<std::string>& words) {
  d88::TempDir tmp;
  std::string script = "source " + tool::quote(std::string(TORUVO_SOURCE_DIR) + "/completion/toruvo") +
                       "; PATH=" + tool::quote(fs::path(TORUVO_CLI_PATH).parent_path().string()) + ":$PATH; COMP_WORDS=(";
  for (const auto& w : words) script += tool::quote(w) + " ";
  script += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _toruvo; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const std::string cmd = "bash --norc -c " + tool::quote(script) + " >" + tool::quote((tmp.path() / "out").string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return tool::slurp(tmp.path() / "out");
}

}  // namespace

TEST(Completion, OffersTheNamesThatWorkPerDisk) {
  d88::TempDir dir;
  d88::VolumeWriter a(d88::Dialect::N88), b(d88::Dialect::N88);
  a.add_file("hw    bas", 0x00, {'x', 0x1A});
  a.add_file("DEMO", 0x80, {0, 0});
  b.add_file("OTHER TXT", 0x00, {'y', 0x1A});
  const fs::path one = dir.path() / "one.d88", two = dir.path() / "two.d88";
  ASSERT_TRUE(d88::write_file(one, a.build()));
  ASSERT_TRUE(d88::write_file(two, d88::concat_disks({a.build(), b.build()})));
  const fs::path zip = dir.path() / "set.zip";
  ASSERT_TRUE(d88::write_file(zip, d88::make_zip({{"disks/two.d88", d88::concat_disks({a.build(), b.build()})}})));
  const struct {
    std::vector<std::string> words;
    std::string offered;
  } cases[] = {
      {{"toruvo", "view", one.string(), ""}, "hw.bas\nDEMO\n"},
      {{"toruvo", "view", one.string(), "h"}, "hw.bas\n"},
      {{"toruvo", "export", "--disk", "2", two.string(), ""}, "OTHER.TXT\n"},
      {{"toruvo", "rm", two.string(), "--disk", "1", "DEMO", ""}, "hw.bas\nDEMO\n"},
      {{"toruvo", "view", two.string(), ""}, "hw.bas\nDEMO\n"},  // the first disk, as view reads it
      {{"toruvo", "extract", two.string(), "-e", ""}, "hw.bas\nDEMO\nOTHER.TXT\n"},  // every disk
      {{"toruvo", "extract", "--disk", "2", two.string(), "--entry", "O"}, "OTHER.TXT\n"},
      {{"toruvo", "rename", one.string(), "DEMO", ""}, "\n"},  // a new name: nothing offered
      {{"toruvo", "view", zip.string() + "/disks/two.d88", "--disk", "2", ""}, "OTHER.TXT\n"},  // a member
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& w : c.words) all += w + " ";
    EXPECT_EQ(complete(c.words), c.offered) << all;
  }
}
namespace {

bool have(const char* shell) {
  return std::system(("command -v " + std::string(shell) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell's completion offers for the words (the last one being completed), in the
// folder `cwd`, as a set: bash's COMPREPLY (with `bash_setup` run first), zsh's candidates
// (compadd, and _files as it would offer: what its -g pattern globs and the folders),
// fish's `complete -C` (its descriptions dropped). A folder is offered as NAME/.
std::set<std::string> offered(const std::string& shell, const std::vector<std::string>& words, const fs::path& cwd,
                              const std::string& bash_setup = "true") {
  d88::TempDir tmp;
  const std::string src = TORUVO_SOURCE_DIR, bin = fs::path(TORUVO_CLI_PATH).parent_path().string();
  std::string script = "cd " + tool::quote(cwd.string()) + " && PATH=" + tool::quote(bin) + ":$PATH && ";
  if (shell == "bash") {
    std::string s = bash_setup + "; source " + tool::quote(src + "/completion/toruvo") + "; COMP_WORDS=(";
    for (const auto& w : words) s += tool::quote(w) + " ";
    s += "); COMP_CWORD=" + std::to_string(words.size() - 1) +
         "; _toruvo; for w in \"${COMPREPLY[@]}\"; do [ -d \"$w\" ] && w=${w%/}/; printf '%s\\n' \"$w\"; done";
    script += "bash --norc -c " + tool::quote(s);
  } else if (shell == "zsh") {
    std::string s =
        "compadd() { if [[ $1 == -a ]]; then print -rl -- ${(P)2}; return; fi; [[ $1 == -- ]] && shift; "
        "print -rl -- \"$@\"; }; "
        "_files() { setopt localoptions extendedglob nullglob; local -a f; "
        "if [[ $1 == -g ]]; then f=(${~2}); elif [[ $1 == -/ ]]; then f=(); else f=(*(^/)); fi; "
        "print -rl -- $f; local d; for d in *(/); do print -r -- $d/; done; }; words=(";
    for (const auto& w : words) s += tool::quote(w) + " ";
    s += "); CURRENT=${#words}; source " + tool::quote(src + "/completion/_toruvo");
    script += "zsh -f -c " + tool::quote(s);
  } else {
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
    script += "fish --no-config -c " + tool::quote("source " + tool::quote(src + "/completion/toruvo.fish") +
                                                    "; complete -C " + tool::quote(line));
  }
  const std::string cmd = "sh -c " + tool::quote(script) + " >" + tool::quote((tmp.path() / "out").string());
  EXPECT_EQ(std::system(cmd.c_str()), 0) << shell;
  std::set<std::string> out;
  std::istringstream in(tool::slurp(tmp.path() / "out"));
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) out.insert(l.substr(0, l.find('\t')));
  return out;
}

}  // namespace

// bash's image filter is a plain test of the extension, in any case: it offers the same
// with and without extglob (compgen -X "!*.@(...)" offered no image at all without it).
TEST(Completion, ImagesAreOfferedWithoutExtglobToo) {
  d88::TempDir dir;
  for (const char* f : {"a.d88", "B.D88", "c.Zip", "d.2hd", "e.gz", "notes.txt", "noext", "d88"})
    ASSERT_TRUE(d88::write_file(dir.path() / f, {0}));
  fs::create_directory(dir.path() / "sub");
  const std::set<std::string> images = {"a.d88", "B.D88", "c.Zip", "d.2hd", "e.gz", "sub/"};
  for (const char* setup : {"shopt -u extglob", "shopt -s extglob"})
    EXPECT_EQ(offered("bash", {"toruvo", "ls", ""}, dir.path(), setup), images) << setup;
  EXPECT_EQ(offered("bash", {"toruvo", "check", "B"}, dir.path(), "shopt -u extglob"),
            std::set<std::string>{"B.D88"});
}

// zsh and fish complete as bash does: commands, options, option values, images, and the
// names of the image's files per disk.
TEST(Completion, ZshAndFishOfferWhatBashOffers) {
  d88::TempDir dir;
  d88::VolumeWriter a(d88::Dialect::N88), b(d88::Dialect::N88);
  a.add_file("hw    bas", 0x00, {'x', 0x1A});
  a.add_file("DEMO", 0x80, {0, 0});
  b.add_file("OTHER TXT", 0x00, {'y', 0x1A});
  ASSERT_TRUE(d88::write_file(dir.path() / "one.d88", a.build()));
  ASSERT_TRUE(d88::write_file(dir.path() / "two.D88", d88::concat_disks({a.build(), b.build()})));
  ASSERT_TRUE(d88::write_file(dir.path() / "notes.txt", {0}));
  ASSERT_TRUE(d88::write_file(dir.path() / "set.zip", d88::make_zip({{"disks/two.d88", d88::concat_disks({a.build(), b.build()})}})));
  fs::create_directory(dir.path() / "sub");
  const std::vector<std::vector<std::string>> lines = {
      {"toruvo", ""},
      {"toruvo", "ls", ""},
      {"toruvo", "view", "one.d88", ""},
      {"toruvo", "view", "set.zip/disks/two.d88", "--disk", "2", ""},
      {"toruvo", "export", "--disk", "2", "two.D88", ""},
      {"toruvo", "extract", "two.D88", "-e", ""},
      {"toruvo", "rm", "two.D88", "--disk", "1", "DEMO", ""},
      {"toruvo", "rename", "one.d88", "DEMO", ""},
      {"toruvo", "put", "one.d88", "--charset", ""},
      {"toruvo", "view", "one.d88", "--charset", ""},
      {"toruvo", "mkdisk", "new.d88", "--layout", ""},
      {"toruvo", "rm", "one.d88", "-"},
      {"toruvo", "info", "-"},
      {"toruvo", "help", ""},
      {"toruvo", "set", "one.d88", "--write-protect", ""},
      {"toruvo", "set", "one.d88", "--read-only", ""},
      {"toruvo", "set", "one.d88", "--media", ""},
  };
  for (const char* shell : {"zsh", "fish"}) {
    if (!have(shell)) {
      ADD_FAILURE() << shell << " is not installed (scripts/deps.sh test installs it)";
      continue;
    }
    for (const auto& words : lines) {
      std::string all;
      for (const auto& w : words) all += w + " ";
      const std::set<std::string> want = offered("bash", words, dir.path());
      EXPECT_FALSE(want.empty() && words.back().empty() && words[words.size() - 2] != "DEMO") << all;
      EXPECT_EQ(offered(shell, words, dir.path()), want) << shell << ": " << all;
    }
  }
}

#endif
