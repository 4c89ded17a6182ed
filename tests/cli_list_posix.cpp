// End-to-end tests of `toruvo list` (a program file outside an image) and of the machine's
// character set in the tool's UTF-8 output (`--charset`).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/text.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

// 10 PRINT"♠♥":A=&O17+1.5# / 20 END, with links as N88-BASIC stores them, from 0x0001.
const Bytes kN88 = {0x1B, 0x00, 0x0A, 0x00, 0x91, 0x22, 0xE8, 0xE9, 0x22, 0x3A, 'A', 0xF1, 0x0B,
                    0x0F, 0x00, 0xF3, 0x1F, 0, 0, 0, 0, 0, 0, 0x40, 0x81, 0x00,
                    0x21, 0x00, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
const char kN88Listing[] = "10 PRINT\"\xE8\xE9\":A=&O17+1.5#\r\n20 END\r\n";

// 10 IF A THEN 20 ELSE 30 ' C / 20 CSAVE / 30 END, an N-BASIC program at 0x8021; it ends
// at a stored 0 and is followed by stale bytes.
Bytes micro_program() {
  Bytes p = {0x3C, 0x80, 0x0A, 0x00, 0x8B, ' ', 'A', ' ', 0xD8, ' ', 0x0E, 0x14, 0x00, ' ', 0x3A, 0xA1, ' ',
             0x0E, 0x1E, 0x00, ' ', 0x3A, 0x8F, 0xE4, ' ', 'C', 0x00,
             0x42, 0x80, 0x14, 0x00, 0x9A, 0x00,
             0x48, 0x80, 0x1E, 0x00, 0x81, 0x00,
             0x00, 0x00};
  p.insert(p.end(), 40, 0x91);
  return p;
}
const char kMicroListing[] = "10 IF A THEN 20 ELSE 30 ' C\r\n20 CSAVE\r\n30 END\r\n";

fs::path write(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

}  // namespace

TEST(CliList, ListsAProgramFileAsViewListsItFromADisk) {
  d88::TempDir dir;
  fs::path n88 = write(dir, "prog.bas", kN88);
  tool::Run r = toruvo({"list", n88.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kN88Listing);

  // The same bytes in an image: view gives the same listing.
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("PROG", 0x80, kN88);
  fs::path img = write(dir, "a.d88", w.build());
  EXPECT_EQ(toruvo({"view", img.string(), "PROG"}).out, kN88Listing);
  EXPECT_EQ(toruvo({"list", n88.string(), "--utf8"}).out, "10 PRINT\"♠♥\":A=&O17+1.5#\n20 END\n");
  EXPECT_EQ(toruvo({"view", img.string(), "PROG", "--utf8"}).out,
            toruvo({"list", n88.string(), "--utf8"}).out);
  // As Shift-JIS the two suits are one kanji.
  std::string kanji;
  sjis_to_utf8("\xE8\xE9", 2, kanji);
  EXPECT_EQ(toruvo({"list", n88.string(), "--utf8", "--charset", "sjis"}).out,
            "10 PRINT\"" + kanji + "\":A=&O17+1.5#\n20 END\n");

  // --micro: the N-BASIC table, and the end at a stored 0.
  fs::path micro = write(dir, "guess.bas", micro_program());
  r = toruvo({"list", micro.string(), "--micro"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMicroListing);
}

// A program lists in its own dialect when nothing says otherwise: N-BASIC when its links
// chain from 0x8021, wherever it lies; the Micro signature of a disk wins, and --n88 and
// --micro choose. What differs from the disk's dialect is said.
TEST(CliList, AProgramListsInItsOwnDialectUnlessOneIsChosen) {
  d88::TempDir dir;
  fs::path micro = write(dir, "guess.bas", micro_program());
  tool::Run r = toruvo({"list", micro.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMicroListing);
  EXPECT_NE(r.err.find("listed as N-BASIC"), std::string::npos) << r.err;
  r = toruvo({"list", micro.string(), "--n88"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "10 IF A ROLL 20 :TROFF 30 :REM\xE4 C\r\n20 OUT\r\n30 END\r\n");  // N88's codes
  EXPECT_EQ(toruvo({"list", micro.string(), "--n88", "--micro"}).status, 2);

  // On a disk of the N88 directory format (a PC-8001 disk BASIC, a PC-8801 in N mode).
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("GUESS", 0x80, micro_program());
  w.add_file("PROG", 0x80, kN88);
  w.add_file("NOTE", 0x00, {'H', 'I', 0x1A});
  fs::path img = write(dir, "n.d88", w.build());
  r = toruvo({"view", img.string(), "GUESS"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kMicroListing);
  EXPECT_EQ(r.err, "toruvo: GUESS: an N-BASIC program on an N88-DISK BASIC disk; listed as N-BASIC\n");
  r = toruvo({"view", img.string(), "PROG"});
  EXPECT_EQ(r.out, kN88Listing);
  EXPECT_EQ(r.err, "");
  r = toruvo({"view", img.string(), "GUESS", "--n88"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out, kMicroListing);
  EXPECT_EQ(toruvo({"view", img.string(), "PROG", "--micro"}).status, 0);

  r = toruvo({"ls", img.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"host_name\":\"GUESS\",\"dialect\":\"N-BASIC\"}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"host_name\":\"PROG\",\"dialect\":\"N88-BASIC\"}"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"host_name\":\"NOTE\",\"dialect\":\"N88-BASIC\"}"), std::string::npos) << r.out;

  fs::path out = dir.path() / "x";
  ASSERT_EQ(toruvo({"extract", img.string(), "-d", out.string()}).status, 0);
  EXPECT_EQ(slurp(out / "GUESS"), kMicroListing);
  EXPECT_EQ(slurp(out / "PROG"), kN88Listing);
  fs::path out2 = dir.path() / "y";
  ASSERT_EQ(toruvo({"extract", img.string(), "-d", out2.string(), "--micro"}).status, 0);
  EXPECT_EQ(slurp(out2 / "GUESS"), kMicroListing);

  // A Micro Disk Basic disk says N-BASIC for every file.
  d88::VolumeWriter m(d88::Dialect::Micro);
  m.add_micro_file("GUESS", 0xFFFF, 0, micro_program(), 0x80);
  fs::path mimg = write(dir, "m.d88", m.build());
  r = toruvo({"ls", mimg.string(), "--json"});
  EXPECT_NE(r.out.find("\"dialect\":\"N-BASIC\"}"), std::string::npos) << r.out;
  r = toruvo({"view", mimg.string(), "GUESS"});
  EXPECT_EQ(r.out, kMicroListing);
  EXPECT_EQ(r.err, "");

  // put --tokenize --micro writes an N-BASIC program on an N88 disk; it lists back as such.
  fs::path text = dir.path() / "g.bas";
  d88::write_file(text, Bytes(kMicroListing, kMicroListing + sizeof kMicroListing - 1));
  ASSERT_EQ(toruvo({"put", img.string(), text.string(), "--tokenize", "--micro", "--as", "G2"}).status, 0);
  r = toruvo({"view", img.string(), "G2"});
  EXPECT_EQ(r.out, kMicroListing);
  EXPECT_NE(r.err.find("listed as N-BASIC"), std::string::npos) << r.err;
}

TEST(CliList, OutputFileRules) {
  d88::TempDir dir;
  fs::path prog = write(dir, "prog.bas", kN88);
  fs::path out = dir.path() / "out.txt";
  tool::Run r = toruvo({"list", prog.string(), "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(out), kN88Listing);
  // An existing file is replaced only with --force.
  d88::write_file(out, {'x'});
  r = toruvo({"list", prog.string(), "-o", out.string(), "--utf8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(out), "x");
  r = toruvo({"list", prog.string(), "-o", out.string(), "--utf8", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(out), "10 PRINT\"♠♥\":A=&O17+1.5#\n20 END\n");
}

// A file that is plainly no tokenized program of the dialect gets a message and exit 1,
// and no output at all.
TEST(CliList, RefusesWhatIsPlainlyNoProgram) {
  d88::TempDir dir;
  const struct {
    const char* what;
    Bytes bytes;
    bool micro;
  } cases[] = {
      {"empty file", {}, false},
      {"one byte", {0x01}, false},
      {"a listing saved as text", {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n', 0x1A}, false},
      {"a link without a line number", {0x05, 0x80, 0x0A}, false},
      {"a first line without its end", {0x10, 0x80, 0x0A, 0x00, 0x91, 0x41}, false},
      {"a link back into its own line", {0x03, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, false},
      {"an N88 program as a PC-8001 one", {0x0A, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00}, true},
      {"text that outruns the memory", {0xFA, 0xFF, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    fs::path p = write(dir, "f" + std::to_string(i++), c.bytes);
    std::vector<std::string> args{"list", p.string()};
    if (c.micro) args.push_back("--micro");
    tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    // An empty file is refused as every empty input is.
    EXPECT_NE(r.err.find(c.bytes.empty() ? "the input is empty" : "not a tokenized"), std::string::npos)
        << c.what << ": " << r.err;
  }
  // An empty program (the end mark first) is a program with no lines.
  fs::path empty = write(dir, "empty.bas", {0x00, 0x00});
  tool::Run r = toruvo({"list", empty.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // A missing file, and usage errors.
  r = toruvo({"list", (dir.path() / "none.bas").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.bas"), std::string::npos);
  EXPECT_EQ(toruvo({"list"}).status, 2);
  EXPECT_EQ(toruvo({"list", empty.string(), "--charset", "ascii"}).status, 2);
  // The failed run left no output file.
  fs::path out = dir.path() / "o.txt";
  EXPECT_EQ(toruvo({"list", (dir.path() / "f2").string(), "-o", out.string()}).status, 1);
  EXPECT_FALSE(fs::exists(out));
}

// Names in `ls` and its JSON, in the machine's character set unless --charset sjis; an
// entry is found by either form; extract keeps its host names.
TEST(CliCharset, NamesAsTheMachineShowsThem) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("\xE8\xE9\xEA\xEB", 0x00, {'s', 0x1A});  // the four card suits
  w.add_file("\xF2\x8F", 0x00, {'y', 0x1A});          // 年 and a box cross
  fs::path img = write(dir, "c.d88", w.build());

  tool::Run r = toruvo({"ls", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "♠♥♦♣       A     1  \n"
            "年┼        A     1  \n");
  r = toruvo({"ls", img.string(), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["entries"][0]["name"], "♠♥♦♣");
  EXPECT_EQ(j["entries"][0]["host_name"], "♠♥♦♣");  // host names as the machine shows them
  EXPECT_EQ(j["entries"][1]["name"], "年┼");

  // --charset sjis: the cleaned names the Windows program shows, as before.
  r = toruvo({"ls", img.string(), "--json", "--charset", "sjis"});
  ASSERT_EQ(r.status, 0) << r.err;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["entries"][0]["name"], "____");
  EXPECT_EQ(j["entries"][1]["name"], "__");

  // Either form names the entry.
  EXPECT_EQ(toruvo({"view", img.string(), "♠♥♦♣"}).out, "s");
  EXPECT_EQ(toruvo({"view", img.string(), "__"}).out, "y");

  // Extracted files are named as `ls --json` says; --ascii-names keeps them ASCII.
  fs::path out = dir.path() / "out";
  r = toruvo({"extract", img.string(), "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(out / "♠♥♦♣"), "s");
  EXPECT_EQ(slurp(out / "年┼"), "y");
  fs::path ascii = dir.path() / "ascii";
  r = toruvo({"extract", img.string(), "-d", ascii.string(), "--ascii-names"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(ascii / "____"), "s");
  EXPECT_EQ(slurp(ascii / "__"), "y");
}

#endif  // TORUVO_CLI_PATH
