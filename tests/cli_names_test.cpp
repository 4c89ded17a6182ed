// End-to-end tests of the names a user types and reads: ENTRY in its forms and patterns,
// the host names extract writes, and the numbers ls shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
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
using tool::write_image;

// The files extract wrote into dir, without the index it writes beside them.
std::vector<std::string> files_in(const fs::path& dir) { return tool::files_in(dir, false); }

namespace {

Bytes text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0x1A);
  return b;
}

// Files whose names differ only in case, names with extensions and without.
d88::VolumeWriter names_disk() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("hw    bas", 0x00, text("lower"));   // row 0
  w.add_file("HW    BAS", 0x00, text("upper"));   // row 1
  w.add_file("DEMO", 0x00, text("demo"));         // row 2
  w.add_file("GAME1 BAS", 0x00, text("g1"));      // row 3
  w.add_file("GAME2 BAS", 0x00, text("g2"));      // row 4
  w.add_file("memo  TXT", 0x00, text("memo"));    // row 5
  w.add_file("A*B", 0x00, text("star"));          // row 6: a name that looks like a pattern
  w.add_file("AXB", 0x00, text("axb"));           // row 7
  return w;
}

}  // namespace

TEST(CliEntry, EveryFormNamesTheFileAndCaseDecidesOnlyWhenItMust) {
  d88::TempDir dir;
  const std::string img = write_image(dir, "n.d88", names_disk().build()).string();
  const struct {
    const char* entry;
    int status;
    const char* out;  // the view, when found
    const char* err;  // the message's text after "toruvo: ", when not
  } cases[] = {
      {"#2", 0, "demo", ""},
      {"hw    bas", 0, "lower", ""},     // as stored, spaces kept
      {"HW    BAS", 0, "upper", ""},
      {"hw.bas", 0, "lower", ""},        // NAME.EXT: the exact case wins
      {"HW.BAS", 0, "upper", ""},
      {"demo", 0, "demo", ""},           // only without case: one file
      {"MEMO.TXT", 0, "memo", ""},
      {"memo.TXT", 0, "memo", ""},
      {"memo  TXT", 0, "memo", ""},
      {"A*B", 0, "star", ""},            // a file's own name, not a pattern
      {"game1*", 0, "g1", ""},           // a pattern that matches one file
      {"Hw.bas", 2, "", "Hw.bas: names several files when case is ignored (#0 hw.bas, #1 HW.BAS); give the name with its case, or #N\n"},
      {"GAME?.BAS", 2, "", "GAME?.BAS: matches several files (#3 GAME1.BAS, #4 GAME2.BAS); name one of them\n"},
      {"A?B", 2, "", "A?B: matches several files (#6 A*B, #7 AXB); name one of them\n"},
      {"#8", 1, "", "#8: no such entry in "},
      {"hw", 1, "", "hw: no such entry in "},
      {"GAME3*", 1, "", "GAME3*: no such entry in "},
  };
  for (const auto& c : cases) {
    const tool::Run r = toruvo({"view", img, c.entry});
    EXPECT_EQ(r.status, c.status) << c.entry << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out, c.out) << c.entry;
      EXPECT_EQ(r.err, "") << c.entry;
    } else {
      EXPECT_EQ(r.out, "") << c.entry;
      EXPECT_EQ(r.err.rfind(std::string("toruvo: ") + c.err, 0), 0u) << c.entry << ": " << r.err;
    }
    // export finds the same file.
    const tool::Run e = toruvo({"export", img, c.entry});
    EXPECT_EQ(e.status, c.status) << "export " << c.entry;
    if (c.status == 0) {
      EXPECT_EQ(e.out.rfind(c.out, 0), 0u) << "export " << c.entry;
    }
  }
}

// export of a pattern that matches several files writes them into a folder -o names,
// under extract's host names; to a file or standard output it takes one.
TEST(CliEntry, ExportOfAPatternIntoAFolder) {
  d88::TempDir dir;
  const std::string img = write_image(dir, "n.d88", names_disk().build()).string();
  const fs::path into = dir.path() / "into";
  fs::create_directory(into);
  tool::Run r = toruvo({"export", img, "game*", "-o", into.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(into), (std::vector<std::string>{"GAME1.BAS", "GAME2.BAS"}));
  EXPECT_EQ(slurp(into / "GAME1.BAS").rfind("g1\x1A", 0), 0u);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
  r = toruvo({"export", img, "DEMO", "-o", into.string()});  // a file named exactly goes to a file only
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files_in(into), (std::vector<std::string>{"GAME1.BAS", "GAME2.BAS"}));
  r = toruvo({"export", img, "game*", "-o", into.string()});  // nothing replaced without --force
  EXPECT_EQ(r.status, 1);
  r = toruvo({"export", img, "game*", "-o", into.string(), "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = toruvo({"export", img, "game*", "-o", (dir.path() / "one.bin").string()});
  EXPECT_EQ(r.status, 2);
  // -o names no folder: it is to be made first (a file is no place for several).
  EXPECT_NE(r.err.find("name one of them, or make the folder -o names first to export them all into it"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "one.bin"));
  r = toruvo({"export", img, "game*"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("name one of them, or give -o FOLDER for all"), std::string::npos) << r.err;
}

TEST(CliEntry, RmOfPatternsTakesEveryMatchOrNothingAndSaysWhich) {
  d88::TempDir dir;
  const fs::path img = write_image(dir, "n.d88", names_disk().build());
  const Bytes before = d88::read_file(img);
  // One name that matches nothing: nothing is deleted.
  tool::Run r = toruvo({"rm", img.string(), "*.BAS", "NOPE*"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("NOPE*: no such file on the disk"), std::string::npos) << r.err;
  EXPECT_EQ(d88::read_file(img), before);
  // A name that is ambiguous: nothing is deleted, exit 2.
  r = toruvo({"rm", img.string(), "Hw.Bas"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(d88::read_file(img), before);

  r = toruvo({"rm", img.string(), "*.bas", "memo.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "deleted hw.bas\ndeleted HW.BAS\ndeleted GAME1.BAS\ndeleted GAME2.BAS\ndeleted memo.TXT\n");
  r = toruvo({"ls", "-b", img.string()});
  EXPECT_EQ(r.out, "DEMO\nA*B\nAXB\n");
  // A plain name deletes quietly, in any case; rename takes the same names.
  r = toruvo({"rm", img.string(), "axb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = toruvo({"rename", img.string(), "demo", "START.BAS"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = toruvo({"rename", img.string(), "*", "X"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(toruvo({"ls", "-b", img.string()}).out, "START.BAS\nA*B\n");
}

TEST(CliExtract, EntriesChooseTheFilesAndAnEntryGivenAsAnImageIsCaught) {
  d88::TempDir dir;
  const std::string img = write_image(dir, "n.d88", names_disk().build()).string();
  const fs::path sel = dir.path() / "sel";
  tool::Run r = toruvo({"extract", img, "-e", "DEMO", "--entry", "game*", "-d", sel.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(sel), (std::vector<std::string>{"DEMO", "GAME1.BAS", "GAME2.BAS"}));
  EXPECT_EQ(slurp(sel / "GAME2.BAS"), "g2");

  // The archive-tool habit: the entry after the image. Nothing is extracted.
  const fs::path oops = dir.path() / "oops";
  r = toruvo({"extract", img, "DEMO", "-d", oops.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("give -e DEMO"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(oops));

  // A pattern that matches nothing is said; the others are still extracted.
  const fs::path some = dir.path() / "some";
  r = toruvo({"extract", img, "-e", "NOPE", "-e", "#2", "-d", some.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: NOPE: no such entry in " + img + "\n");
  EXPECT_EQ(files_in(some), (std::vector<std::string>{"DEMO"}));

  // Several images: each gets the files the patterns name in it.
  d88::VolumeWriter other(d88::Dialect::N88);
  other.add_file("DEMO", 0x00, text("other"));
  const std::string img2 = write_image(dir, "o.d88", other.build()).string();
  const fs::path both = dir.path() / "both";
  r = toruvo({"extract", img, img2, "-e", "demo", "-d", both.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(both / "n" / "DEMO"), "demo");
  EXPECT_EQ(slurp(both / "o" / "DEMO"), "other");
}

// extract writes NAME.EXT with the disk's case, and ls --json's host_name is exactly what
// it writes, collisions and escapes included.
TEST(CliExtract, HostNamesAreNameDotExtAndJsonSaysThemExactly) {
  d88::TempDir dir;
  d88::VolumeWriter w = names_disk();
  w.add_file("CON   BAS", 0x00, text("con"));
  w.add_file("..", 0x00, text("dots"));
  w.add_file("A:B", 0x00, text("colon"));
  w.add_file("\xB6\xC5    \xC3\xDD", 0x00, text("kana"));  // ｶﾅ.ﾃﾝ
  w.add_file("\x5C" "100", 0x00, text("yen"));          // ¥100
  const fs::path img = write_image(dir, "h.d88", w.build());
  const fs::path out = dir.path() / "out";
  tool::Run r = toruvo({"extract", img.string(), "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {"..", "A_B", "A_B~2", "AXB", "DEMO", "GAME1.BAS", "GAME2.BAS",
                                             "HW~2.BAS", "_CON.BAS", "__", "hw.bas", "memo.TXT", "¥100", "ｶﾅ.ﾃﾝ"};
  std::vector<std::string> want;
  for (const std::string& s : expected)
    if (s != "..") want.push_back(s);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(files_in(out), want);
  EXPECT_EQ(slurp(out / "HW~2.BAS"), "upper");
  EXPECT_EQ(slurp(out / "A_B~2"), "colon");

  r = toruvo({"ls", "--json", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> hosts;
  const auto listing = nlohmann::json::parse(r.out);
  for (const auto& e : listing["entries"]) hosts.push_back(e["host_name"]);
  std::sort(hosts.begin(), hosts.end());
  EXPECT_EQ(hosts, files_in(out));

  const fs::path ascii = dir.path() / "ascii";
  r = toruvo({"extract", img.string(), "-d", ascii.string(), "--ascii-names", "-e", "*100", "-e", "#11"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(files_in(ascii), (std::vector<std::string>{"_100", "__.__"}));
}

// Each name as `ls` shows it in either character set (--charset pc88, the default, and
// sjis, the Windows program's form), typed back, names its own file: DEL and a control
// code, which the machine's text shows as '_' and Shift-JIS keeps or cleans, and a graphic,
// which only the machine's set shows.
TEST(CliEntry, ANameAsEitherCharsetShowsItNamesItsFile) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("A\x7F" "B", 0x00, text("del"));
  w.add_file("\x01" "C", 0x00, text("control"));
  w.add_file("\xB1\xE0", 0x00, text("graphic"));
  const std::string img = write_image(dir, "c.d88", w.build()).string();
  const struct {
    const char* charset;
    std::vector<std::string> names;
  } shown[] = {
      {"pc88", {"A_B", "_C", "ｱ═"}},
      {"sjis", {"A\x7F" "B", "_C", "ｱ_"}},
  };
  const std::vector<std::string> contents = {"del", "control", "graphic"};
  for (const auto& s : shown) {
    const tool::Run r = toruvo({"ls", "--json", "--charset", s.charset, img});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    const auto listing = nlohmann::json::parse(r.out);
    for (const auto& e : listing["entries"]) names.push_back(e["name"]);
    EXPECT_EQ(names, s.names) << s.charset;
    for (size_t i = 0; i < names.size(); ++i) {
      const tool::Run v = toruvo({"view", img, names[i]});
      EXPECT_EQ(v.status, 0) << s.charset << " " << names[i] << ": " << v.err;
      EXPECT_EQ(v.out, contents[i]) << s.charset << " " << names[i];
    }
  }
}

TEST(CliLs, LengthsFreeSpaceAndOneObjectALine) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.disk_name = "NUMBERS";
  // 10 PRINT"HI" / 20 END, then bytes past the end mark.
  Bytes prog = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                0x20, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00, 0x1A, 0x55};
  w.add_file("HELLO", 0x80, prog);
  w.add_file("NOTE  TXT", 0x00, {'A', 'B', '\r', '\n', 0x1A, 0x1A, 'x'});
  w.add_file("MC    BIN", 0x01, d88::n88_machine_file(0xC000, Bytes(600, 0xAA)));
  w.add_file("BIG", 0x00, Bytes(5000, 'z'));  // no end mark: all it holds
  const fs::path img = write_image(dir, "l.d88", w.build());

  tool::Run r = toruvo({"ls", "--json", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  const unsigned long lengths[] = {18, 5, 604, 5120};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(j["entries"][i]["length"], lengths[i]) << i;
  EXPECT_EQ(j["entries"][3]["bytes"], 5120);
  // Free: all but the directory track's two, the files' six and cluster 0, the IPL.
  EXPECT_EQ(j["free_clusters"], 160 - 2 - 1 - 1 - 1 - 3 - 1);
  EXPECT_EQ(j["free_bytes"], (160 - 9) * 2048);

  r = toruvo({"ls", "-l", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\"NUMBERS\", 2D, N88-DISK BASIC\n"
            "Name        Type  Flags  Clusters    Length  Addr\n"
            "HELLO       B     ---           1        18\n"
            "NOTE.TXT    A     ---           1         5\n"
            "MC.BIN      M     ---           1       604  C000-C257\n"
            "BIG         A     ---           3     5,120\n"
            "4 files, 5,747 bytes in 6 clusters; 151 clusters free (309,248 bytes)\n");

  // --jsonl: one object a line for one disk, for a file of two, and for a failure.
  const fs::path two = write_image(dir, "two.d88", d88::concat_disks({w.build(), d88::VolumeWriter().build()}));
  r = toruvo({"ls", "--jsonl", img.string(), two.string(), (dir.path() / "none.d88").string()});
  EXPECT_EQ(r.status, 1);
  std::vector<nlohmann::json> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(nlohmann::json::parse(r.out.substr(at, nl - at)));
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], j);
  EXPECT_EQ(lines[2]["disk"], 2);
  EXPECT_EQ(lines[2]["free_clusters"], 157);
  EXPECT_TRUE(lines[3].contains("error"));
  r = toruvo({"ls", "--jsonl", img.string()});
  EXPECT_EQ(nlohmann::json::parse(r.out), j);
  // --disk: only that disk.
  r = toruvo({"ls", "-b", "--disk", "2", two.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(toruvo({"ls", "-b", "--disk", "1", two.string()}).out, "HELLO\nNOTE.TXT\nMC.BIN\nBIG\n");
}
#endif  // TORUVO_CLI_PATH
