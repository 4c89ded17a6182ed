// End-to-end tests of the toruvo command-line tool: output, messages, exit status and the
// files it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;

using tool::files_in;
using tool::write_image;

namespace {

using CliRun = tool::Run;
using tool::slurp;
using tool::toruvo;

// A tokenized N88 program: 10 PRINT"HI" / 20 END.
const Bytes kProgram = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                        0x20, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
// The listing of kProgram, which view and extract give by default. In the bytes, 0A 00 is line
// number 10, 0x91 is PRINT, 14 00 is 20 and 0x81 is END. The quote follows the token directly, so
// no space stands between PRINT and the text, and each line ends in CR LF.
const char kListing[] = "10 PRINT\"HI\"\r\n20 END\r\n";

// The 0x1A ends the text and X, Y lie beyond it, so a test can tell where a command stops: view
// before the mark, extract --raw after it, export at the end of the sector. 0xB1 alone is no valid
// UTF-8, so it also shows whether bytes pass unconverted.
Bytes ascii_text() { return {'A', 'B', '\r', '\n', 0xB1, 0x1A, 'X', 'Y'}; }

// The order of the calls fixes the rows (#0 HELLO, #1 NOTE, #2 MC, #3 the katakana name) and puts
// HELLO in cluster 2, which other tests damage by track and sector. A file put before these would
// break those tests. The writer is returned unbuilt, so a test can add entries or a disk name
// first.
d88::VolumeWriter sample_disk() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("HELLO", 0x80, kProgram);
  w.add_file("NOTE", 0x00, ascii_text());
  // Sixteen bytes loaded at 0xC000 reach 0xC000 + 16 - 1 = 0xC00F, the range ls prints for this
  // file.
  w.add_file("MC", 0x01, d88::n88_machine_file(0xC000, Bytes(16, 0xAA)));
  w.add_file("\xB6\xC5", 0x00, {'k', 0x1A});  // katakana name
  return w;
}

// The system's text for a missing file: error number 2 is ENOENT on POSIX and
// ERROR_FILE_NOT_FOUND on Windows.
std::string not_found() {
  char buf[512];
  host_error_text(2, buf, sizeof buf);
  return buf;
}
// The same in Japanese, where the system has it (the system's own text otherwise).
std::string not_found_ja() {
  char buf[512];
  if (!host_error_text_ja(2, buf, sizeof buf)) host_error_text(2, buf, sizeof buf);
  return buf;
}

}  // namespace

TEST(CliLs, PrintsDialectAndTheFourColumns) {
  d88::TempDir dir;
  fs::path img = write_image(dir, "a.d88", sample_disk().build());
  CliRun r = toruvo({"ls", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The whole text is compared, so the two blanks that end a row without an address count too.
  // Size is 1 in each row although the program holds 18 bytes and the note 8: it is no count of
  // bytes.
  EXPECT_EQ(r.out,
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "HELLO      B     1  \n"
            "NOTE       A     1  \n"
            "MC         M     1  C000-C00F\n"
            "ｶﾅ         A     1  \n");
}

TEST(CliLs, JsonForOneImageIsAnObjectWithEveryField) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::Micro);
  // The load address is 0xC000 and the start of execution 0xC100. The end comes from the length
  // and is inclusive: 0xC000 + 512 - 1 = 0xC1FF.
  w.add_micro_file("MON", 0xC000, 0xC100, Bytes(512, 1));
  // With 0xFFFF in place of a load address the file is listed as a BASIC program, type B, with
  // start 0 and an empty address. The colon in its name stays in "name" but becomes an underscore
  // in "host_name".
  w.add_micro_file("A:B", 0xFFFF, 0, kProgram);
  fs::path img = write_image(dir, "m.d88", w.build());
  CliRun r = toruvo({"ls", "--json", img.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["image"], img.string());
  EXPECT_EQ(j["os_type"], 2);
  EXPECT_EQ(j["dialect"], "Micro Disk Basic");
  ASSERT_EQ(j["entries"].size(), 2u);
  const auto& m = j["entries"][0];
  EXPECT_EQ(m["row"], 0);
  EXPECT_EQ(m["name"], "MON");
  EXPECT_EQ(m["type"], "M");
  EXPECT_EQ(m["attr"], 1);
  EXPECT_EQ(m["clusters"], 1);
  EXPECT_EQ(m["bytes"], 512);
  EXPECT_EQ(m["start"], 0xC000);
  EXPECT_EQ(m["end"], 0xC1FF);
  EXPECT_EQ(m["exec"], 0xC100);
  EXPECT_EQ(m["addr"], "C000-C1FF,C100");
  EXPECT_EQ(m["host_name"], "MON");
  const auto& b = j["entries"][1];
  EXPECT_EQ(b["type"], "B");
  EXPECT_EQ(b["name"], "A:B");
  EXPECT_EQ(b["host_name"], "A_B");
  EXPECT_EQ(b["start"], 0);
  EXPECT_EQ(b["addr"], "");
  // MON fills one cluster, so the next file begins in the cluster after it. The check is relative
  // and does not depend on where the builder starts.
  EXPECT_EQ(b["first_cluster"], m["first_cluster"].get<int>() + 1);
}

TEST(CliLs, SeveralImagesGiveAnArrayAndAFailureDoesNotStopTheOthers) {
  d88::TempDir dir;
  fs::path good = write_image(dir, "good.d88", sample_disk().build());
  fs::path bad = write_image(dir, "bad.d88", Bytes(100, 0));
  // The messages in either language; the codes beside them the same in both.
  const struct {
    const char* lang;
    std::string bad_format, cannot_open;
  } langs[] = {
      {"en", "not a D88 image: the file holds 100 bytes, fewer than the 688 of a D88 header",
       "cannot open the file (" + not_found() + ")"},
      {"ja", "フォーマットが不正です: ファイルが100バイトしかなく、D88のヘッダ(688バイト)に足りません",
       "ファイルが開けません (" + not_found_ja() + ")"},
  };
  for (const auto& l : langs) {
    SCOPED_TRACE(l.lang);
    // The good image is given first and last, so the last result shows that the run went on after
    // both failures.
    CliRun r = tool::toruvo_lang(l.lang, {"ls", "--json", good.string(), bad.string(),
                                          (dir.path() / "none.d88").string(), good.string()});
    EXPECT_EQ(r.status, 1);
    // The output must parse as JSON although the exit status is 1: a failed image becomes an
    // element with "error" and "error_code", in its place among the others.
    auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.is_array());
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0]["entries"].size(), 4u);
    EXPECT_EQ(j[1]["error"], l.bad_format);
    EXPECT_EQ(j[1]["error_code"], "bad_format");
    EXPECT_EQ(j[2]["error"], l.cannot_open);
    EXPECT_EQ(j[2]["error_code"], "cannot_open");
    EXPECT_EQ(j[3]["entries"][3]["name"], "ｶﾅ");
    // The failures are told on standard error too, in the order of the arguments, and the two good
    // images add nothing there.
    EXPECT_EQ(r.err, "toruvo: " + bad.string() + ": " + l.bad_format + "\ntoruvo: " +
                         (dir.path() / "none.d88").string() + ": " + l.cannot_open + "\n");
  }
}

// With one image a message is "toruvo: TEXT"; when a command has several, each line names
// its image. A file that cannot be opened is reported with the system's reason.
TEST(CliMessages, NameTheirImageWhenACommandHasSeveral) {
  d88::TempDir dir;
  d88::Image img = sample_disk().to_image();
  // Two clusters share a track of 16 sectors, so cluster 75 is track 75 / 2 = 37 and, with
  // remainder 1, its sectors 9 to 16. That is how sector 14 comes to be reported with cluster 75.
  d88::remove_sector(img.tracks[37], 14);  // the FAT sector
  const std::string nofat = write_image(dir, "nofat.d88", d88::build(img)).string();
  const std::string good = write_image(dir, "good.d88", sample_disk().build()).string();
  const std::string none = (dir.path() / "none.d88").string();
  // In English the FAT's message says why in one line; in Japanese the lines are the
  // Windows program's messages, in its order.
  const struct {
    const char* lang;
    std::string cannot_open;
    std::vector<std::string> no_fat;
  } langs[] = {
      {"en", "cannot open the file (" + not_found() + ")",
       {"FAT unreadable: sector 14 of track 37 missing (cluster 75)"}},
      {"ja", "ファイルが開けません (" + not_found_ja() + ")",
       {"read_cl(): Sector not found CL=75 TR=37 R=14", "FATが読み込めません"}},
  };
  for (const auto& l : langs) {
    SCOPED_TRACE(l.lang);
    // Builds the expected standard error, one "toruvo: " line for each text. The prefix is empty
    // for a single image and "PATH: " for several, and it is repeated on each line when one image
    // has two messages.
    auto lines = [](const std::string& prefix, const std::vector<std::string>& texts) {
      std::string s;
      for (const std::string& t : texts) s += "toruvo: " + prefix + t + "\n";
      return s;
    };
    const std::string cannot_open = l.cannot_open;
    // The output folders carry the language in their names because the cases run once for each
    // language. In a shared folder the second run would meet the files that the first one
    // extracted from the good image and refuse to replace them, which would add messages.
    const struct {
      std::vector<std::string> args;
      std::string err;
    } cases[] = {
        {{"ls", none}, "toruvo: " + cannot_open + "\n"},
        {{"view", none, "#0"}, "toruvo: " + cannot_open + "\n"},
        {{"export", none, "#0"}, "toruvo: " + cannot_open + "\n"},
        {{"extract", none, "-d", (dir.path() / ("out-" + std::string(l.lang))).string()},
         "toruvo: " + cannot_open + "\n"},
        {{"ls", nofat}, lines("", l.no_fat)},
        {{"ls", none, good, nofat}, "toruvo: " + none + ": " + cannot_open + "\n" + lines(nofat + ": ", l.no_fat)},
        {{"ls", "--json", good, none}, "toruvo: " + none + ": " + cannot_open + "\n"},
        {{"check", good, none}, "toruvo: " + none + ": " + cannot_open + "\n"},
        {{"extract", good, none, "-d", (dir.path() / ("out2-" + std::string(l.lang))).string()},
         "toruvo: " + none + ": " + cannot_open + "\n"},
    };
    for (const auto& c : cases) {
      CliRun r = tool::toruvo_lang(l.lang, c.args);
      EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
      EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[1];
    }
  }
}

TEST(CliLs, MessagesComeInTheProgramsOrder) {
  d88::TempDir dir;
  d88::Image img = sample_disk().to_image();
  d88::remove_sector(img.tracks[37], 14);  // the FAT sector
  fs::path p = write_image(dir, "nofat.d88", d88::build(img));
  CliRun r = tool::toruvo_lang("ja", {"ls", p.string()});
  EXPECT_EQ(r.status, 1);
  // Nothing is printed before the failure is known, not even the dialect line or the column
  // headings.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "toruvo: read_cl(): Sector not found CL=75 TR=37 R=14\ntoruvo: FATが読み込めません\n");
  r = toruvo({"ls", p.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: FAT unreadable: sector 14 of track 37 missing (cluster 75)\n");
}

TEST(CliLs, AFailureWithoutAMessageOfTheCoreIsStillExplained) {
  // Cluster 200 lies on track 100, which a 2D image does not have (offset 0): its search
  // walks from the start of the file, where the disk name gives a large sector count, and
  // runs into the end of the file, which the sector search itself does not report.
  d88::TempDir dir;
  d88::VolumeWriter w = sample_disk();
  w.disk_name = "DAMAGE TEST";
  fs::path ok = write_image(dir, "ok.d88", w.build());
  // FAR has the type of a machine-language file, as MC does, so its row needs an address range and
  // the listing has to read cluster 200 to get it.
  w.add_entry("FAR", 0x01, 200);
  fs::path p = write_image(dir, "far.d88", w.build());
  const char kText[] = "Sector header cut short by the end of the image";
  CliRun r = toruvo({"ls", "--json", p.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("toruvo: ") + kText + "\n");
  // The JSON carries the same text as standard error, without the "toruvo: " in front.
  EXPECT_EQ(nlohmann::json::parse(r.out)["error"], kText);

  d88::VolumeWriter v = sample_disk();
  v.disk_name = "DAMAGE TEST";
  // At 8 sectors of 256 bytes a cluster holds 2048 bytes, so 3000 bytes need two. Changing the FAT
  // value of the first to 180 leaves that cluster readable and sends the chain on to track 180 / 2
  // = 90, so the export fails at its second step.
  v.set_fat(v.add_file("LONG", 0x00, Bytes(3000, 'x')).first_cluster, 180);
  fs::path q = write_image(dir, "chain.d88", v.build());
  CliRun e = toruvo({"export", q.string(), "LONG"});
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, std::string("toruvo: ") + kText + "\n");
  // The whole disk has the same disk name as the damaged ones and still lists, so the failures
  // come from the entry and the link and not from the name.
  EXPECT_EQ(toruvo({"ls", ok.string()}).status, 0);
}

// Names outside ASCII reach the system whole (UTF-16 on Windows), in and out, and
// messages give the path as it was typed.
TEST(CliPaths, AnyFileNameOpensAndIsNamedAsGiven) {
  d88::TempDir dir;
  const fs::path img = dir.path() / fs::u8path("ディスク 一.d88");
  ASSERT_TRUE(d88::write_file(img, sample_disk().build()));
  const std::string name = img.u8string();
  // One path exists and one does not, so a single run shows such a name both as a heading on
  // standard output and in a message on standard error.
  CliRun r = toruvo({"ls", name, name + ".none"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(name + ":\nN88-DISK BASIC\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "toruvo: " + name + ".none: cannot open the file (" + not_found() + ")\n");
  const fs::path out = dir.path() / fs::u8path("出力");
  r = toruvo({"extract", name, "-d", out.u8string(), "--raw"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(out / "NOTE"), "AB\r\n\xB1\x1A");  // through its end mark
  const fs::path bin = out / fs::u8path("機械語.bin");
  r = toruvo({"export", name, "MC", "-o", bin.u8string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The same entry goes to a file with a Japanese name and to standard output, and the two must
  // agree byte for byte.
  const CliRun to_stdout = toruvo({"export", name, "MC"});
  EXPECT_EQ(slurp(bin), to_stdout.out);
  EXPECT_EQ(slurp(bin).rfind("\x00\xC0\x0F\xC0", 0), 0u);
  // A new disk and a file put on it, both under such names.
  const std::string made = (dir.path() / fs::u8path("新しい.d88")).u8string();
  const fs::path note = dir.path() / fs::u8path("メモ.txt");
  ASSERT_TRUE(d88::write_file(note, Bytes{'H', 'I', '\r', '\n'}));
  r = toruvo({"mkdisk", made});
  EXPECT_EQ(r.status, 0) << r.err;
  // The name on the disk is given by --as, so the test does not depend on how a Japanese host name
  // would be turned into one.
  r = toruvo({"put", made, note.u8string(), "--as", "NOTE.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = toruvo({"view", made, "#0"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The host file had no end mark, yet the view gives back its four bytes without any of the
  // filling of its sector.
  EXPECT_EQ(r.out, "HI\r\n");
}

TEST(CliUsage, ExitStatusAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    // False is checked as well: the usage text must then be absent from standard error.
    bool usage_on_stderr;
  };
  const Case cases[] = {
      {{}, 0, false},  // describes the tool
      {{"frobnicate"}, 2, false},  // points to `toruvo help`
      {{"ls"}, 2, true},
      {{"view", "x.d88"}, 2, true},
      {{"view", "x.d88", "#0", "--text", "--binary"}, 2, true},
      {{"help", "nosuch"}, 2, false},
      {{"--help"}, 0, false},
      {{"help", "extract"}, 0, false},
      {{"--version"}, 0, false},
  };
  // The image x.d88 is not made by this test. A file that cannot be opened gives status 1, so the
  // 2 expected for those cases shows that the arguments are judged before the file is opened.
  for (const auto& c : cases) {
    CliRun r = toruvo(c.args);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.err.find("usage: toruvo") != std::string::npos, c.usage_on_stderr) << what << r.err;
  }
  // The loop looks at the status and standard error, so the text that these two commands print is
  // checked here.
  EXPECT_NE(toruvo({"--version"}).out.find("toruvo "), std::string::npos);
  EXPECT_NE(toruvo({"help", "extract"}).out.find("--raw"), std::string::npos);
}

TEST(CliView, WritesTheViewBytesExactly) {
  d88::TempDir dir;
  fs::path img = write_image(dir, "a.d88", sample_disk().build());
  Bytes ml = d88::n88_machine_file(0xC000, Bytes(16, 0xAA));
  ml.resize(256, 0);  // the chain holds the whole last sector
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // HELLO is 18 bytes in a sector of 256: --binary gives all 256, filling included, and the
  // listing shows none of it. NOTE stops before its 0x1A in both modes. MC gives just its 16
  // loaded bytes, unless --keep-header asks for the stored file, which comes with the rest of its
  // sector.
  const Case cases[] = {
      {{"HELLO"}, kListing},
      {{"#0", "--text"}, kListing},
      {{"#0", "--binary"}, std::string(reinterpret_cast<const char*>(kProgram.data()), kProgram.size()) +
                               std::string(256 - kProgram.size(), '\0')},
      {{"NOTE"}, "AB\r\n\xB1"},
      {{"NOTE", "--binary"}, "AB\r\n\xB1"},
      {{"MC"}, std::string(16, '\xAA')},
      {{"MC", "--keep-header"}, std::string(ml.begin(), ml.end())},
      {{"#3"}, "k"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"view", img.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun r = toruvo(args);
    EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
    EXPECT_EQ(r.out, c.want) << c.args[0];
  }
}

TEST(CliView, Utf8ConvertsForATerminal) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  // ｱ, 漢 (0x8A 0xBF), a byte with no character (0x80), CRLF
  w.add_file("T", 0x00, {0xB1, 0x8A, 0xBF, 0x80, '\r', '\n', 'z', 0x1A});
  fs::path img = write_image(dir, "a.d88", w.build());
  // The machine's character set by default: 0x8A and 0x80 are graphics, 0xBF a katakana.
  // As Shift-JIS, 8A BF is one kanji and 0x80 begins no character.
  const struct {
    std::vector<std::string> options;
    const char* out;
  } cases[] = {
      {{}, "ｱ▍ｿ▁\nz"},
      {{"--charset", "pc88"}, "ｱ▍ｿ▁\nz"},
      {{"--charset", "sjis"}, "ｱ漢\\x80\nz"},
  };
  // In each case CR LF becomes LF and the text stops before 0x1A. Under sjis the byte 0x80 comes
  // out as the four characters \x80, so a byte without a character still shows in the output.
  for (const auto& c : cases) {
    std::vector<std::string> args{"view", img.string(), "T", "--utf8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CliRun r = toruvo(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Without --utf8 the bytes pass unchanged, CR LF included, and --charset then makes no
  // difference to them.
  EXPECT_EQ(toruvo({"view", img.string(), "T"}).out, "\xB1\x8A\xBF\x80\r\nz");
  EXPECT_EQ(toruvo({"view", img.string(), "T", "--charset", "sjis"}).out, "\xB1\x8A\xBF\x80\r\nz");
  // An unknown character set is an error of usage, status 2, found before any of the text is
  // written.
  CliRun bad = toruvo({"view", img.string(), "T", "--utf8", "--charset", "euc"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
}

TEST(CliView, UnknownEntryAndUnreadableChain) {
  d88::TempDir dir;
  d88::VolumeWriter w = sample_disk();
  d88::Image img = w.to_image();
  // HELLO's only cluster is 2: track 1, sectors 1..8; lose sector 3.
  d88::remove_sector(img.tracks[1], 3);
  fs::path p = write_image(dir, "a.d88", d88::build(img));
  CliRun none = toruvo({"view", p.string(), "NOPE"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("NOPE"), std::string::npos);
  // The rows run from #0 to #3, so #4 is the first one past the end. A lone "#" names no row. Both
  // are entries not found, status 1, and not errors of usage.
  EXPECT_EQ(toruvo({"view", p.string(), "#4"}).status, 1);
  EXPECT_EQ(toruvo({"view", p.string(), "#"}).status, 1);

  CliRun bad = toruvo({"view", p.string(), "HELLO", "-o", (dir.path() / "out.txt").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "toruvo: sector 3 of track 1 missing (cluster 2)\n");
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
  bad = tool::toruvo_lang("ja", {"view", p.string(), "HELLO", "-o", (dir.path() / "out.txt").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "toruvo: read_cl(): Sector not found CL=2 TR=1 R=3\n");
  // Just the image is left in the folder, so a failed read leaves neither a partial output file
  // nor a temporary one, in either language.
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"a.d88"});
}

TEST(CliExport, RawBytesAndTheOutputFileRules) {
  d88::TempDir dir;
  fs::path img = write_image(dir, "a.d88", sample_disk().build());
  fs::path out = dir.path() / "note.bin";
  CliRun r = toruvo({"export", img.string(), "NOTE", "-o", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Export does not look for the end mark: it gives the whole sector, with the X and Y after 0x1A
  // and zeros up to 256 bytes.
  Bytes want = ascii_text();
  want.resize(256, 0);
  EXPECT_EQ(d88::read_file(out), want);

  // An existing file is not replaced without --force, and is left as it was.
  ASSERT_TRUE(d88::write_file(out, {'o', 'l', 'd'}));
  // Another entry than before is exported onto a file of known content, so any write to it would
  // show.
  CliRun again = toruvo({"export", img.string(), "HELLO", "-o", out.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find(out.string()), std::string::npos);
  EXPECT_EQ(d88::read_file(out), (Bytes{'o', 'l', 'd'}));

  CliRun forced = toruvo({"export", img.string(), "HELLO", "-o", out.string(), "--force"});
  EXPECT_EQ(forced.status, 0);
  EXPECT_EQ(d88::read_file(out).size(), 256u);
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"a.d88", "note.bin"}));

  // Standard output when there is no -o.
  EXPECT_EQ(toruvo({"export", img.string(), "#0"}).out.size(), 256u);
  // A folder as the output, even with --force: a message, nothing written.
  for (const std::string& o : {std::string("."), std::string(".."), dir.path().string(), dir.path().string() + "/"}) {
    // The second argument is the folder the tool runs in, which "." and ".." are taken from.
    CliRun f = toruvo({"export", img.string(), "#0", "-o", o, "--force"}, dir.path());
    EXPECT_EQ(f.status, 1) << o;
    EXPECT_NE(f.err.find("is a folder"), std::string::npos) << o << f.err;
  }
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"a.d88", "note.bin"}));
  // A folder that does not exist: a message, no file.
  CliRun nodir = toruvo({"export", img.string(), "#0", "-o", (dir.path() / "no/x").string()});
  EXPECT_EQ(nodir.status, 1);
  EXPECT_NE(nodir.err.find("toruvo: "), std::string::npos);
}

TEST(CliExtract, WritesEveryEntryUnderPlainDistinctNames) {
  d88::TempDir dir;
  d88::VolumeWriter w = sample_disk();
  w.add_file("A:B", 0x00, {'1', 0x1A});
  w.add_file("A*B", 0x00, {'2', 0x1A});
  w.add_file("a_b", 0x00, {'3', 0x1A});
  w.add_file("..", 0x00, {'4', 0x1A});
  w.add_file(".", 0x00, {'5', 0x1A});
  w.add_file("../../X", 0x00, {'6', 0x1A});
  w.add_file("CON", 0x00, {'7', 0x1A});
  fs::path img = write_image(dir, "a.d88", w.build());
  fs::path out = dir.path() / "out";
  CliRun r = toruvo({"extract", img.string(), "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Characters a host name cannot hold become underscores, and "." and ".." become "_" and "__",
  // so nothing leaves the folder. "../../X" is stored as six characters and an extension, hence
  // ".._.._.X". CON is a device name on Windows and gets an underscore in front. A_B, A_B~2 and
  // a_b~3 are numbered as one name because letter case is ignored.
  EXPECT_EQ(files_in(out), (std::vector<std::string>{".._.._.X", "A_B", "A_B~2", "HELLO", "MC", "NOTE", "_",
                                                     "_CON", "__", "a_b~3", "toruvo-index.tsv", "ｶﾅ"}));
  EXPECT_EQ(slurp(out / "HELLO"), kListing);
  EXPECT_EQ(slurp(out / "NOTE"), "AB\r\n\xB1");
  EXPECT_EQ(slurp(out / "A_B~2"), "2");
  EXPECT_EQ(slurp(out / "a_b~3"), "3");
  EXPECT_EQ(slurp(out / "__"), "4");
  // One line per file written.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 11);
  EXPECT_NE(r.out.find((out / "HELLO").string() + "\n"), std::string::npos);
  // Nothing beside the folder.
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"a.d88", "out"}));

  // Raw bytes with --raw; existing files only with --force.
  CliRun again = toruvo({"extract", img.string(), "-d", out.string(), "--raw"});
  // HELLO must still hold the listing here, since the raw program would have replaced it if the
  // refusal came too late.
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(slurp(out / "HELLO"), kListing);
  CliRun forced = toruvo({"extract", img.string(), "-d", out.string(), "--raw", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(slurp(out / "HELLO").size(), 18u);  // the program through its end mark
  // The count is unchanged: --force writes over the old files and does not number new ones beside
  // them.
  EXPECT_EQ(files_in(out).size(), 12u);
  forced = toruvo({"extract", img.string(), "-d", out.string(), "--sectors", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(slurp(out / "HELLO").size(), 256u);  // its whole sector
}

TEST(CliExtract, AnUnreadableEntryIsReportedAndSkipped) {
  d88::TempDir dir;
  d88::Image img = sample_disk().to_image();
  d88::remove_sector(img.tracks[1], 3);  // HELLO's cluster 2
  fs::path p = write_image(dir, "a.d88", d88::build(img));
  // Without -d the files go straight into the folder the tool runs in, which here also holds the
  // image.
  CliRun r = toruvo({"extract", p.string()}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: sector 3 of track 1 missing (cluster 2)\n");
  // HELLO is missing and the entries after it are written, as is the index. The exit status of 1
  // therefore does not mean that nothing was extracted.
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"MC", "NOTE", "a.d88", "toruvo-index.tsv", "ｶﾅ"}));
}
