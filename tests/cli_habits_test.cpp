// The habits users bring from mtools, cpmtools, tar and 7-Zip: the option names those
// tools use (-V, --output, -C), -q and -v on every command, and what each of them changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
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

// The same as the machine saves it (its links as N88-BASIC makes them), which a listing
// gives back exactly.
const Bytes kSaved = {0x0B, 0x00, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                      0x11, 0x00, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};

// A disk whose every file the views give back: the habits disk's files, saved so.
d88::VolumeWriter saved_disk() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("HELLO", 0x80, kSaved);
  w.add_file("NOTE  TXT", 0x00, {'A', 'B', '\r', '\n', 0xB1, 0x1A});
  w.add_file("MC    BIN", 0x01, d88::n88_machine_file(0xC000, Bytes(16, 0xAA)));
  w.add_file("GAME1", 0x80, kSaved);
  w.add_file("GAME2", 0x80, kSaved);
  w.add_file("GAMEX", 0x80, kSaved);
  return w;
}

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
// extract --utf8, as mcopy -t and cpmcp -t convert text: listings and ASCII files as view
// --utf8 writes them (UTF-8, LF ends), machine language as its view; the index says so,
// and such a text, edited, goes back into the machine's bytes or is refused where it holds
// a character the machine has not, nothing made.
TEST(CliHabits, ExtractUtf8WritesTextAndMakesTheDiskAgain) {
  d88::TempDir dir;
  d88::VolumeWriter w = saved_disk();
  w.add_file("KANA  TXT", 0x00, {0xB6, 0xC5, '\r', '\n', 0x5C, 0x1A});
  const fs::path image = tool::write_image(dir, "h.d88", w.build());
  const fs::path out = dir.path() / "u";
  tool::Run r = toruvo({"extract", image.string(), "-d", out.string(), "--utf8", "-v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find((out / "HELLO").string() + " (utf8, 20 bytes)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find((out / "MC.BIN").string() + " (view, 16 bytes)\n"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(out / "HELLO"), "10 PRINT\"HI\"\n20 END\n");
  EXPECT_EQ(slurp(out / "KANA.TXT"), "ｶﾅ\n¥");
  EXPECT_EQ(slurp(out / "KANA.TXT"), toruvo({"view", image.string(), "KANA.TXT", "--utf8"}).out);
  EXPECT_EQ(slurp(out / "MC.BIN"), std::string(16, '\xAA'));
  const std::string index = slurp(out / "toruvo-index.tsv");
  EXPECT_NE(index.find("\nfile\tKANA.TXT\t4B414E412020545854\tA\t00\t0000\t0000\tutf8\n"), std::string::npos) << index;
  EXPECT_NE(index.find("\nfile\tMC.BIN\t4D432020202042494E\tM\t01\tC000\t"), std::string::npos) << index;

  // Edited in UTF-8 (katakana and all): the machine's bytes, CR LF ends, on the new disk.
  ASSERT_TRUE(d88::write_file(out / "KANA.TXT", Bytes{0xEF, 0xBD, 0xB1, '\n', 'x'}));  // "ｱ\nx"
  const fs::path again = dir.path() / "again.d88";
  r = toruvo({"mkdisk", again.string(), "--from", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toruvo({"export", again.string(), "KANA.TXT"}).out.substr(0, 5), "\xB1\r\nx\x1A");
  EXPECT_EQ(toruvo({"export", again.string(), "HELLO"}).out, toruvo({"export", image.string(), "HELLO"}).out);
  // A kanji is no character of the machine's set: refused with its line and column.
  ASSERT_TRUE(d88::write_file(out / "KANA.TXT", Bytes{'a', '\n', 'b', 0xE6, 0xBC, 0xA2}));  // "a\nb漢"
  const fs::path none = dir.path() / "none.d88";
  r = toruvo({"mkdisk", none.string(), "--from", out.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find((out / "KANA.TXT").string() + ": line 2, column 2: a character the machine has not"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(none));
  // --utf8 is a form of its own: not with --raw or --sectors.
  r = toruvo({"extract", image.string(), "-d", out.string(), "--utf8", "--raw"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("toruvo: --raw and --utf8 exclude each other\n", 0), 0u) << r.err;
}

// Extracting into a folder that holds an earlier extract: a file that is there with the
// bytes it would get is left (nothing to do); one with other bytes is an error, or left
// with --skip-existing (tar --skip-old-files, unzip -n), or replaced with --force; the
// index keeps the records of the files not written this time, in the disk's order.
TEST(CliHabits, ExtractingAgainCompletesTheIndex) {
  d88::TempDir dir;
  const fs::path image = tool::write_image(dir, "h.d88", saved_disk().build());
  d88::VolumeWriter other = saved_disk();
  other.disk_name = "OTHER";
  const fs::path image2 = tool::write_image(dir, "o.d88", other.build());
  const std::string all = "HELLO NOTE.TXT MC.BIN GAME1 GAME2 GAMEX";
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> before;  // earlier extracts into the folder
    const char* edit;                               // a file given other bytes, or nullptr
    std::vector<std::string> args;                  // the extract looked at
    int status;
    std::string indexed;                            // host names in the index after it
    const char* err;                                // in its messages ("" for none)
  } cases[] = {
      {"the same again", {{}}, nullptr, {}, 0, all, ""},
      {"one, then the others", {{"-e", "MC.BIN"}}, nullptr, {"-e", "HELLO", "-e", "GAME?"}, 0,
       "HELLO MC.BIN GAME1 GAME2 GAMEX", ""},
      {"-e one, then all", {{"-e", "NOTE.TXT"}, {"-e", "GAMEX"}}, nullptr, {}, 0, all, ""},
      {"an edited file", {{}}, "HELLO", {}, 1, all, "HELLO: file exists"},
      {"an edited file, --skip-existing", {{}}, "HELLO", {"--skip-existing"}, 0, all, ""},
      {"a stray file, --skip-existing", {}, "HELLO", {"--skip-existing"}, 0, "NOTE.TXT MC.BIN GAME1 GAME2 GAMEX",
       "HELLO: there already with other bytes; left as it is, and not in the index"},
      {"an edited file, --force", {{}}, "HELLO", {"--force"}, 0, all, ""},
      {"another disk's index", {{"--other"}}, nullptr, {}, 1, all, "its index is of another disk"},
      {"another disk's index, --force", {{"--other"}}, nullptr, {"--force", "-e", "HELLO"}, 0, "HELLO", ""},
  };
  unsigned n = 0;
  for (const auto& c : cases) {
    const fs::path out = dir.path() / ("x" + std::to_string(++n));
    for (const auto& earlier : c.before) {
      std::vector<std::string> args = {"extract", image.string(), "-d", out.string(), "-q"};
      if (!earlier.empty() && earlier[0] == "--other")
        args[1] = image2.string();
      else
        args.insert(args.end(), earlier.begin(), earlier.end());
      ASSERT_EQ(toruvo(args).status, 0) << c.what;
    }
    if (c.edit) {
      fs::create_directories(out);
      ASSERT_TRUE(d88::write_file(out / c.edit, Bytes{'e', 'd', 'i', 't'}));
    }
    const std::string index_before = slurp(out / "toruvo-index.tsv");
    std::vector<std::string> args = {"extract", image.string(), "-d", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    if (*c.err)
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    else
      EXPECT_EQ(r.err, "") << c.what;
    // An edited file keeps the user's bytes unless --force replaced it.
    if (c.edit)
      EXPECT_EQ(slurp(out / c.edit) == "edit", std::find(c.args.begin(), c.args.end(), "--force") == c.args.end())
          << c.what;
    const std::string index = slurp(out / "toruvo-index.tsv");
    if (c.status != 0) {
      if (std::string(c.what) == "another disk's index") EXPECT_EQ(index, index_before) << c.what;
      continue;
    }
    std::string hosts;
    for (size_t at = index.find("\nfile\t"); at != std::string::npos; at = index.find("\nfile\t", at + 1)) {
      const size_t from = at + 6;
      hosts += (hosts.empty() ? "" : " ") + index.substr(from, index.find('\t', from) - from);
    }
    EXPECT_EQ(hosts, c.indexed) << c.what << "\n" << index;
    // The folder makes the disk again (the files it lists).
    if (c.indexed == all && !c.edit) {
      const fs::path again = dir.path() / ("again" + std::to_string(n) + ".d88");
      const tool::Run m = toruvo({"mkdisk", again.string(), "--from", out.string()});
      EXPECT_EQ(m.status, 0) << c.what << ": " << m.err;
      EXPECT_EQ(toruvo({"ls", again.string(), "-l"}).out, toruvo({"ls", image.string(), "-l"}).out)
          << c.what;
    }
  }
  // The two ways of meeting a file already there exclude each other.
  const tool::Run r = toruvo({"extract", image.string(), "--force", "--skip-existing"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("toruvo: --force and --skip-existing exclude each other\n", 0), 0u) << r.err;
}

// --jsonl on ls, check and info, as jq -c reads it: one disk object a line whatever the
// number of images and disks (a failed image a line too), each the object --json gives;
// check prints no summary with it and exits as with --json.
TEST(CliHabits, JsonLinesGiveOneDiskObjectALine) {
  d88::TempDir dir;
  const fs::path one = tool::write_image(dir, "one.d88", saved_disk().build());
  const fs::path two = tool::write_image(dir, "two.d88", d88::concat_disks({saved_disk().build(), habits_disk().build()}));
  const std::string missing = (dir.path() / "missing.d88").string();
  const struct {
    std::vector<std::string> images;
    size_t lines;
  } sets[] = {
      {{one.string()}, 1},
      {{two.string()}, 2},
      {{one.string(), two.string(), missing}, 4},
  };
  for (const char* cmd : {"ls", "check", "info"}) {
    for (const auto& set : sets) {
      std::vector<std::string> args = {cmd};
      args.insert(args.end(), set.images.begin(), set.images.end());
      std::vector<std::string> json_args = args, lines_args = args;
      json_args.push_back("--json");
      lines_args.push_back("--jsonl");
      const tool::Run whole = toruvo(json_args), lines = toruvo(lines_args);
      const std::string what = std::string(cmd) + " of " + std::to_string(set.images.size()) + " image(s)";
      EXPECT_EQ(lines.status, whole.status) << what;
      nlohmann::json doc = nlohmann::json::parse(whole.out, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << what << ": " << whole.out;
      if (!doc.is_array()) doc = nlohmann::json::array({doc});
      std::vector<nlohmann::json> objects;
      size_t from = 0;
      for (size_t nl; (nl = lines.out.find('\n', from)) != std::string::npos; from = nl + 1) {
        const nlohmann::json o = nlohmann::json::parse(lines.out.substr(from, nl - from), nullptr, false);
        EXPECT_TRUE(o.is_object()) << what << ": " << lines.out;
        objects.push_back(o);
      }
      EXPECT_EQ(from, lines.out.size()) << what << ": the last line ends in LF";
      EXPECT_EQ(objects.size(), set.lines) << what << ": " << lines.out;
      EXPECT_EQ(nlohmann::json(objects), doc) << what;
    }
  }
  // Not both at once.
  const tool::Run r = toruvo({"info", one.string(), "--json", "--jsonl"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("toruvo: --json and --jsonl exclude each other\n", 0), 0u) << r.err;
}

namespace {

// The names of the files in a folder with their bytes.
std::vector<std::pair<std::string, std::string>> folder_bytes(const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& f : tool::files_in(dir))
    out.emplace_back(f, fs::is_directory(dir / f) ? std::string("<folder>") : slurp(dir / f));
  return out;
}

// What -v says after a write, made from what -n said before it.
std::string as_done(const std::string& would) {
  std::string out;
  size_t from = 0;
  for (size_t nl; (nl = would.find('\n', from)) != std::string::npos; from = nl + 1) {
    std::string line = would.substr(from, nl - from);
    if (line.rfind("would make ", 0) == 0) continue;
    for (const auto& w : {std::pair<const char*, const char*>{"would put ", "put "},
                          {"would delete ", "deleted "}, {"would rename ", "renamed "}})
      if (line.rfind(w.first, 0) == 0) line = w.second + line.substr(std::strlen(w.first));
    out += line + "\n";
  }
  return out;
}

}  // namespace

// -n, --dry-run on put, rm, rename and mkdisk (as make -n, rsync -n and git rm -n): every
// check the write makes, the same refusals and exit status, what would be done on
// standard output, and nothing written: the folder and the image stay byte for byte, no
// lock or temporary file is made. The write itself then does and says (-v) just that.
TEST(CliHabits, DryRunSaysWhatWouldBeDoneAndWritesNothing) {
  d88::TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  const Bytes disk = saved_disk().build();
  d88::VolumeWriter locked = saved_disk();
  const std::string img = (work / "d.d88").string(), ro = (work / "ro.d88").string();
  const std::string text = (work / "p.txt").string(), bin = (work / "mc.bin").string();
  ASSERT_TRUE(d88::write_file(work / "p.txt", Bytes{'1', '0', ' ', 'E', 'N', 'D', '\n'}));
  ASSERT_TRUE(d88::write_file(work / "mc.bin", d88::n88_machine_file(0xD000, Bytes(300, 0x11))));
  const std::string from = (work / "from").string();
  ASSERT_EQ(toruvo({"extract", tool::write_image(dir, "src.d88", disk).string(), "-d", from, "-q"}).status, 0);
  const struct {
    const char* what;
    std::vector<std::string> args;  // without -n
    int status;
    std::string out;  // what -n prints
    const char* err;  // in -n's messages (the write's too)
  } cases[] = {
      {"put a program as text", {"put", img, text, "--as", "P.BAS", "--tokenize"}, 0,
       "would put " + text + " as P.BAS (type B, 8 bytes)\n", "d.d88: nothing written (--dry-run)"},
      {"put machine language with its header", {"put", img, bin, "--as", "HELLO.BIN", "--raw"}, 0,
       "would put " + bin + " as HELLO.BIN (type M, 304 bytes)\n", "nothing written (--dry-run)"},
      {"put, the name on the disk", {"put", img, text, "--as", "HELLO", "--type", "B", "--tokenize"}, 1, "",
       "HELLO: file exists on the disk"},
      {"rm of a pattern", {"rm", img, "GAME?", "NOTE.TXT"}, 0,
       "would delete GAME1\nwould delete GAME2\nwould delete GAMEX\nwould delete NOTE.TXT\n", "nothing written"},
      {"rm of a file not there", {"rm", img, "GAME1", "NOPE"}, 1, "", "nothing was removed: NOPE: no such file"},
      {"rename", {"rename", img, "HELLO", "HI.BAS"}, 0, "would rename HELLO to HI.BAS\n", "nothing written"},
      {"rename onto a name taken", {"rename", img, "HELLO", "GAME1"}, 1, "", "GAME1"},
      {"a write-protected disk", {"rm", ro, "HELLO"}, 1, "", "write-protected"},
      {"mkdisk --from", {"mkdisk", (work / "new.d88").string(), "--from", from}, 0,
       "would put " + (fs::path(from) / "HELLO").string() + " as HELLO (type B, 18 bytes)\nwould put " +
           (fs::path(from) / "NOTE.TXT").string() + " as NOTE.TXT (type A, 6 bytes)\nwould put " +
           (fs::path(from) / "MC.BIN").string() + " as MC.BIN (type M, 20 bytes)\nwould put " +
           (fs::path(from) / "GAME1").string() + " as GAME1 (type B, 18 bytes)\nwould put " +
           (fs::path(from) / "GAME2").string() + " as GAME2 (type B, 18 bytes)\nwould put " +
           (fs::path(from) / "GAMEX").string() + " as GAMEX (type B, 18 bytes)\n" + "would make " +
           (work / "new.d88").string() + ": a 2D disk of N88-DISK BASIC with 6 files\n",
       "new.d88: nothing written (--dry-run)"},
      {"mkdisk over a file", {"mkdisk", img}, 1, "", "file exists"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(d88::write_file(img, disk));
    Bytes ro_bytes = disk;
    ro_bytes[0x1A] = 0x10;  // the header's write-protect flag
    ASSERT_TRUE(d88::write_file(ro, ro_bytes));
    fs::remove(work / "new.d88");
    const auto before = folder_bytes(work);
    for (const char* dry : {"-n", "--dry-run"}) {
      std::vector<std::string> args = c.args;
      args.push_back(dry);
      const tool::Run r = toruvo(args);
      EXPECT_EQ(r.status, c.status) << c.what << " " << dry << ": " << r.err;
      EXPECT_EQ(r.out, c.out) << c.what << " " << dry;
      EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << " " << dry << ": " << r.err;
      EXPECT_EQ(folder_bytes(work), before) << c.what << " " << dry << ": something was written";
    }
    // -q leaves what would be done, without the notice.
    std::vector<std::string> quiet = c.args;
    quiet.insert(quiet.end(), {"-n", "-q"});
    const tool::Run q = toruvo(quiet);
    EXPECT_EQ(q.out, c.out) << c.what;
    if (c.status == 0) EXPECT_EQ(q.err, "") << c.what;
    // The write: the same outcome, and what -v tells is what -n told.
    std::vector<std::string> real = c.args;
    real.push_back("-v");
    const tool::Run w = toruvo(real);
    EXPECT_EQ(w.status, c.status) << c.what << ": " << w.err;
    if (c.status != 0) continue;
    EXPECT_NE(folder_bytes(work), before) << c.what;
    std::string told = w.out;
    if (c.args[0] == "mkdisk") told = told.substr(0, told.find("made "));
    EXPECT_EQ(told, as_done(c.out)) << c.what;
  }
}

// N:NAME names NAME on disk N of a file of several, as the machine's own "2:NAME" names a
// file on drive 2 (and cpmtools' "0:NAME" a user area): the same as --disk N NAME, with
// --disk only when both say one disk, one disk for all the entries of a command. ls -b
// of such a file prints each name so, one ENTRY a line for a script.
TEST(CliHabits, DiskQualifiedEntries) {
  d88::TempDir dir;
  d88::VolumeWriter second(d88::Dialect::N88);
  second.add_file("OTHER TXT", 0x00, {'o', 't', 'h', 'e', 'r', 0x1A});
  second.add_file("HELLO", 0x80, kProgram);  // another program of the same name
  const fs::path two = tool::write_image(dir, "two.d88", d88::concat_disks({saved_disk().build(), second.build()}));
  const std::string img = two.string();
  const struct {
    std::vector<std::string> qualified, plain;  // the same command two ways
  } same[] = {
      {{"view", img, "2:OTHER.TXT"}, {"view", img, "--disk", "2", "OTHER.TXT"}},
      {{"view", img, "1:#2"}, {"view", img, "--disk", "1", "#2"}},
      {{"export", img, "2:HELLO"}, {"export", img, "--disk", "2", "HELLO"}},
      {{"export", img, "2:HELLO", "--disk", "2"}, {"export", img, "--disk", "2", "HELLO"}},
      {{"rm", img, "2:OTHER.TXT", "2:HELLO", "-n"}, {"rm", img, "--disk", "2", "OTHER.TXT", "HELLO", "-n"}},
      {{"rm", img, "2:*", "-n"}, {"rm", img, "--disk", "2", "*", "-n"}},
      {{"rename", img, "2:HELLO", "2:HI", "-n"}, {"rename", img, "--disk", "2", "HELLO", "HI", "-n"}},
      {{"rename", img, "2:HELLO", "HI", "-n"}, {"rename", img, "--disk", "2", "HELLO", "HI", "-n"}},
  };
  for (const auto& c : same) {
    const tool::Run q = toruvo(c.qualified), p = toruvo(c.plain);
    EXPECT_EQ(q.status, 0) << c.qualified[2] << ": " << q.err;
    EXPECT_EQ(q.status, p.status) << c.qualified[2];
    EXPECT_EQ(q.out, p.out) << c.qualified[2];
    EXPECT_FALSE(q.out.empty()) << c.qualified[2];
  }
  // extract -e 2:NAME: that disk alone, as --disk 2, into the folder itself.
  const fs::path out = dir.path() / "x";
  tool::Run r = toruvo({"extract", img, "-e", "2:OTHER.TXT", "-d", out.string(), "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tool::files_in(out, false), std::vector<std::string>{"OTHER.TXT"});
  EXPECT_EQ(slurp(out / "OTHER.TXT"), "other");
  // Entries that disagree on the disk, or with --disk; disks count from 1.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refused[] = {
      {{"view", img, "2:HELLO", "--disk", "1"}, "toruvo: 2:HELLO names disk 2, --disk 1\n"},
      {{"rm", img, "2:HELLO", "1:HELLO"}, "toruvo: 1:HELLO names disk 1, an earlier entry disk 2; one disk at a time\n"},
      {{"rename", img, "2:HELLO", "1:HI"}, "toruvo: 1:HI names disk 1, an earlier entry disk 2; one disk at a time\n"},
      {{"extract", img, "-e", "1:HELLO", "-e", "2:HELLO"},
       "toruvo: 2:HELLO names disk 2, an earlier entry disk 1; one disk at a time\n"},
      {{"export", img, "0:HELLO"}, "toruvo: 0:HELLO: disks count from 1 (1:NAME is the first disk's NAME)\n"},
      // A forgotten -e before a name of the second disk.
      {{"extract", img, "2:OTHER.TXT", "-d", (dir.path() / "y").string()},
       "toruvo: 2:OTHER.TXT: no such image, but a file of " + img + "; to extract only some files, give -e 2:OTHER.TXT"},
  };
  const std::string bytes = slurp(two);
  for (const auto& c : refused) {
    r = toruvo(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(slurp(two), bytes);
  EXPECT_FALSE(fs::exists(dir.path() / "y"));
  // ls -b: N:NAME.EXT when the file holds several disks; one disk's names as they were.
  EXPECT_EQ(toruvo({"ls", "-b", img}).out,
            "1:HELLO\n1:NOTE.TXT\n1:MC.BIN\n1:GAME1\n1:GAME2\n1:GAMEX\n2:OTHER.TXT\n2:HELLO\n");
  EXPECT_EQ(toruvo({"ls", "-b", img, "--disk", "2"}).out, "OTHER.TXT\nHELLO\n");
  const fs::path one = tool::write_image(dir, "one.d88", second.build());
  EXPECT_EQ(toruvo({"ls", "-b", one.string()}).out, "OTHER.TXT\nHELLO\n");
  // Each line of ls -b is an ENTRY of that file: the two HELLOs are told apart.
  EXPECT_EQ(toruvo({"export", img, "1:HELLO"}).out, toruvo({"export", img, "HELLO"}).out);
  EXPECT_NE(toruvo({"export", img, "1:HELLO"}).out, toruvo({"export", img, "2:HELLO"}).out);
  EXPECT_EQ(toruvo({"view", img, "2:HELLO"}).out, toruvo({"view", img, "--disk", "2", "HELLO"}).out);
}

// A listing written to a pipe or a file is the machine's bytes (scripts rely on them), so
// grep for the text a terminal shows finds nothing there; --utf8 gives that text, wherever
// a listing is written (view, list, extract), and help says so.
TEST(CliHabits, ListingsToAPipeAreTheMachinesBytesAndUtf8GivesText) {
  d88::TempDir dir;
  // 10 PRINT"ｶﾅ" as N88-BASIC saves it: katakana are the machine's bytes B6 C5.
  const Bytes program = {0x0B, 0x00, 0x0A, 0x00, 0x91, 0x22, 0xB6, 0xC5, 0x22, 0x00, 0x00, 0x00};
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("KANA", 0x80, program);
  const fs::path image = tool::write_image(dir, "k.d88", w.build());
  const fs::path tok = dir.path() / "KANA.tok";
  ASSERT_TRUE(d88::write_file(tok, program));
  const std::string machine = "10 PRINT\"\xB6\xC5\"\r\n", text = "10 PRINT\"ｶﾅ\"\n";
  const struct {
    std::vector<std::string> args;  // what writes the listing to standard output, or to file
    const char* file;
  } writers[] = {
      {{"view", image.string(), "KANA"}, nullptr},
      {{"list", tok.string()}, nullptr},
      {{"extract", image.string(), "-e", "KANA", "-q"}, "KANA"},
  };
  unsigned n = 0;
  for (const auto& c : writers) {
    for (const bool utf8 : {false, true}) {
      std::vector<std::string> args = c.args;
      const fs::path into = dir.path() / ("x" + std::to_string(++n));
      if (c.file) args.insert(args.end(), {"-d", into.string()});
      if (utf8) args.push_back("--utf8");
      const tool::Run r = toruvo(args);
      EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
      const std::string got = c.file ? slurp(into / c.file) : r.out;
      EXPECT_EQ(got, utf8 ? text : machine) << c.args[0] << (utf8 ? " --utf8" : "");
    }
  }
  for (const char* cmd : {"view", "list"}) {
    const std::string help = toruvo({"help", cmd}).out;
    EXPECT_NE(help.find("to a pipe or with -o"), std::string::npos) << help;
    EXPECT_NE(help.find("machine's own"), std::string::npos) << help;
    EXPECT_NE(help.find("give --utf8 for the text"), std::string::npos) << help;
  }
}

#endif
