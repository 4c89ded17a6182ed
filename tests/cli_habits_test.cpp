// The habits users bring from mtools, cpmtools, tar and 7-Zip: the option names those
// tools use (-V, --output, -C), -q and -v on every command, and what each of them changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

// A tokenized N88 program: 10 PRINT"HI" / 20 END, and its listing.
const Bytes kProgram = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                        0x20, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
const char kListing[] = "10 PRINT\"HI\"\r\n20 END\r\n";

d88::VolumeWriter habits_disk() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("HELLO", 0x80, kProgram);
  w.add_file("NOTE  TXT", 0x00, {'A', 'B', '\r', '\n', 0xB1, 0x1A});
  w.add_file("MC    BIN", 0x01, d88::n88_machine_file(0xC000, Bytes(16, 0xAA)));
  w.add_file("GAME1", 0x80, kProgram);
  w.add_file("GAME2", 0x80, kProgram);
  w.add_file("GAMEX", 0x80, kProgram);
  return w;
}

}  // namespace

TEST(CliHabits, TheOptionNamesOfOtherToolsWork) {
  d88::TempDir dir;
  const fs::path image = tool::write_image(dir, "h.d88", habits_disk().build());
  // -V as --version.
  const tool::Run version = toruvo({"--version"});
  ASSERT_EQ(version.status, 0);
  EXPECT_EQ(toruvo({"-V"}).out, version.out);
  // --output as -o.
  const fs::path out = dir.path() / "hello.txt";
  tool::Run r = toruvo({"view", image.string(), "HELLO", "--output", out.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(out), kListing);
  // -C DIR and --directory DIR as -d DIR.
  for (const char* option : {"-C", "--directory"}) {
    const fs::path into = dir.path() / option;
    r = toruvo({"extract", image.string(), option, into.string(), "-e", "HELLO", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(into / "HELLO"), kListing) << option;
  }
}

TEST(CliHabits, QuietAndVerboseOnEveryCommand) {
  d88::TempDir dir;
  const fs::path image = tool::write_image(dir, "h.d88", habits_disk().build());
  // Every command takes both (help lists them); never together.
  for (const char* cmd : {"ls", "view", "export", "extract", "check", "info", "list", "tokenize", "mkdisk", "put",
                          "rm", "rename"}) {
    const tool::Run help = toruvo({"help", cmd});
    EXPECT_NE(help.out.find("\n  -q,--quiet "), std::string::npos) << cmd;
    EXPECT_NE(help.out.find("\n  -v,--verbose "), std::string::npos) << cmd;
  }
  tool::Run r = toruvo({"ls", image.string(), "-q", "-v"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("toruvo: -q and -v exclude each other\n", 0), 0u) << r.err;
  // ls -v is the long form, as tar -tv.
  EXPECT_EQ(toruvo({"ls", image.string(), "-v"}).out, toruvo({"ls", image.string(), "-l"}).out);
  // view, export, list, tokenize -v: how many bytes went where, on stderr; the data unchanged.
  const fs::path out = dir.path() / "hello.txt";
  r = toruvo({"view", image.string(), "HELLO", "-o", out.string(), "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "toruvo: wrote 22 bytes to " + out.string() + "\n");
  r = toruvo({"export", image.string(), "HELLO", "-v"});  // the whole sector the program takes
  EXPECT_EQ(r.out.size(), 256u);
  EXPECT_EQ(r.out.rfind(std::string(kProgram.begin(), kProgram.end()), 0), 0u);
  EXPECT_EQ(r.err, "toruvo: wrote 256 bytes to standard output\n");
  // rm of a pattern names what it deleted, unless -q; a plain rm says nothing unless -v.
  const fs::path copy = dir.path() / "copy.d88";
  fs::copy_file(image, copy);
  r = toruvo({"rm", copy.string(), "GAME?", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = toruvo({"rm", copy.string(), "HELLO", "-v"});
  EXPECT_EQ(r.out, "deleted HELLO\n");
  // extract -v: each path with the form written and its length.
  const fs::path into = dir.path() / "x";
  r = toruvo({"extract", image.string(), "-d", into.string(), "-e", "HELLO", "-e", "MC.BIN", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (into / "HELLO").string() + " (view, 22 bytes)\n" + (into / "MC.BIN").string() +
                       " (view, 16 bytes)\n");
}

TEST(CliHabits, EntryPatternsTakeClassesOfCharacters) {
  d88::TempDir dir;
  const fs::path image = tool::write_image(dir, "h.d88", habits_disk().build());
  const struct {
    std::string pattern;
    std::vector<std::string> files;
  } cases[] = {
      {"GAME[1-2]", {"GAME1", "GAME2"}},
      {"GAME[!1-2]", {"GAMEX"}},
      {"[m-n]*", {"MC.BIN", "NOTE.TXT"}},
      {"[!G]*", {"HELLO", "MC.BIN", "NOTE.TXT"}},
  };
  for (const auto& c : cases) {
    const fs::path into = dir.path() / ("p" + std::to_string(&c - cases));
    const tool::Run r = toruvo({"extract", image.string(), "-d", into.string(), "-e", c.pattern, "-q"});
    EXPECT_EQ(r.status, 0) << c.pattern << r.err;
    EXPECT_EQ(tool::files_in(into, false), c.files) << c.pattern;
  }
}
#endif
