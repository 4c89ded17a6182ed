// The index extract writes beside a disk's files, read back by mkdisk --from and put: a
// record gets no further than put's own checks, a host name never leads out of its
// folder, an index that cannot be read is an error, and many faults do not flood the
// terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tape_fixtures.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace {

namespace fs = std::filesystem;
using tool::toruvo;

const std::string kSample = std::string(TORUVO_SOURCE_DIR) + "/samples/n88.d88";

// ASSERT_TRUE returns only from this helper, which must therefore be void. After a failed write
// the calling test still goes on.
void write_text(const fs::path& p, const std::string& s) { ASSERT_TRUE(d88::write_file(p, d88::Bytes(s.begin(), s.end()))); }

// Replaces the first `from` in s by `to`.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  // A missing `from` fails the test and leaves s as it was. Without that, a change in the index's
  // format would turn an edit into no edit at all, and the case would test an intact index.
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// This must match the sample's own disk record byte for byte, because one case searches for it to
// delete it. The fourth field is the disk name in hex, the fifth the same name as text: 54 4F 52
// 55 56 4F is TORUVO.
const char kDiskLine[] = "disk\t2D\tN88\t544F5255564F204E3838\tTORUVO N88\n";
const char kHelloLine[] = "file\tHELLO\t48454C4C4F20202020\tM\t01\tC000\tFFFF\traw\n";

// One way to spoil a freshly extracted folder. `change` may alter files, edit the text, or both;
// if it leaves the text empty, the loop does not write the index and whatever `change` put there
// stays.
struct IndexCase {
  const char* what;
  // Changes the folder extract wrote (its index is `index`, its text `text`).
  std::function<void(const fs::path& dir, std::string& text)> change;
  // Searched for as a substring of stderr, from mkdisk --from and from put alike, so a case may
  // leave out the line number.
  std::string err;  // what the message says
};

TEST(CliIndex, ARecordGetsNoFurtherThanPutsOwnChecks) {
  d88::TempDir tmp;
  // It lies beside the folder x, not in it, and its bytes are compared after each case to show
  // that nothing wrote to it through a link.
  const fs::path outside = tmp.path() / "secret";
  write_text(outside, "not for the disk\n");
  const std::vector<IndexCase> cases = {
      {"a link to a file outside the folder",
       [&](const fs::path& dir, std::string& text) {
         fs::create_symlink(outside, dir / "EVIL");
         text += "file\tEVIL\t4556494C2020202020\tA\t00\t0000\t0000\traw\n";
       },
       "line 8: " + (tmp.path() / "x" / "EVIL").string() + ": is a symbolic link"},
      {"a listed file that is a link",
       [&](const fs::path& dir, std::string&) {
         // The real file has to go first: create_symlink throws if the path exists. The index text
         // stays untouched, so the link is the only fault.
         fs::remove(dir / "MEMO");
         fs::create_symlink(outside, dir / "MEMO");
       },
       "line 6: " + (tmp.path() / "x" / "MEMO").string() + ": is a symbolic link"},
      {"a slash", [](const fs::path&, std::string& t) { t = replaced(t, "file\tMEMO\t", "file\tsub/MEMO\t"); },
       "line 6: 'sub/MEMO' is no file of the index's own folder"},
      {"..", [](const fs::path&, std::string& t) { t = replaced(t, "file\tMEMO\t", "file\t..\t"); },
       "line 6: '..' is no file of the index's own folder"},
      {"a NUL in a host name",
       [](const fs::path&, std::string& t) { t = replaced(t, "file\tMEMO\t", std::string("file\tMEMO\0x\t", 12)); },
       "line 6: 'MEMO_x' is no file of the index's own folder"},
      {"the index itself",
       [](const fs::path&, std::string& t) { t = replaced(t, "file\tMEMO\t", "file\ttoruvo-index.tsv\t"); },
       "line 6: 'toruvo-index.tsv' is no file of the index's own folder"},
      {"a host name listed twice", [](const fs::path&, std::string& t) { t += replaced(kHelloLine, "48454C4C4F", "48454C4C50"); },
       "line 8: HELLO is listed already on line 7"},
      {"ESC in a name", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D1B20"); },
       "line 6: the name MEM_: the byte 0x1B cannot stand in a file name"},
      {"NUL in a name", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D0020"); },
       "line 6: the name MEM: the byte 0x00 cannot stand in a file name"},
      {"LF in a name", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D0A20"); },
       "line 6: the name MEM_: the byte 0x0A cannot stand in a file name"},
      {"a comma", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D2C20"); },
       "the character ',' cannot stand in a file name"},
      {"a colon", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D3A20"); },
       "the character ':' cannot stand in a file name"},
      {"an asterisk", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D2A20"); },
       "the character '*' cannot stand in a file name"},
      {"a question mark", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D3F20"); },
       "the character '?' cannot stand in a file name"},
      {"a bar", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D454D7C20"); },
       "the character '|' cannot stand in a file name"},
      {"a space inside the name", [](const fs::path&, std::string& t) { t = replaced(t, "4D454D4F20", "4D45204F20"); },
       "line 6: the name ME O: the byte 0x20 cannot stand in a file name"},
      {"TYPE M with ATTR 00", [](const fs::path&, std::string& t) { t = replaced(t, "\tA\t00\t", "\tM\t00\t"); },
       "line 6: TYPE M does not agree with ATTR 00 on a N88-DISK BASIC disk"},
      {"TYPE X", [](const fs::path&, std::string& t) { t = replaced(t, "\tA\t00\t", "\tX\t00\t"); },
       "line 6: TYPE X does not agree with ATTR 00"},
      {"a disk name of 17 bytes",
       [](const fs::path&, std::string& t) { t = replaced(t, "544F5255564F204E3838\t", "4142434445464748494A4B4C4D4E4F5051\t"); },
       "line 4: the disk name is longer than 16 bytes"},
      {"a layout mkdisk does not make", [](const fs::path&, std::string& t) { t = replaced(t, "disk\t2D\t", "disk\t3HD\t"); },
       "line 4: no disk of layout 3HD and dialect N88 is made"},
      {"a Micro disk of 2HD", [](const fs::path&, std::string& t) { t = replaced(t, "disk\t2D\tN88", "disk\t2HD\tMICRO"); },
       "line 4: no disk of layout 2HD and dialect MICRO is made"},
      {"a second disk record", [](const fs::path&, std::string& t) { t += kDiskLine; }, "line 8: a second disk record (the first is on line 4)"},
      {"no disk record", [](const fs::path&, std::string& t) { t = replaced(t, kDiskLine, ""); }, "no disk record"},
      {"machine code at FFF0 that wraps past FFFF",
       [](const fs::path& dir, std::string& t) {
         // The four header bytes are two little-endian words, FFF0 and 0036. 70 is 46 in hex, and
         // FFF0 + 46 = 10036, which wraps to 0036 in 16 bits, so the header agrees with the length
         // and only the wrap is wrong.
         d88::Bytes code = {0xF0, 0xFF, 0x36, 0x00};
         code.resize(4 + 70, 0xC9);
         ASSERT_TRUE(d88::write_file(dir / "HELLO", code));
         // LOAD is changed to the header's FFF0 as well; left at C000 it would differ from the
         // header, which is a fault with a message of its own.
         t = replaced(t, "\tC000\tFFFF\traw", "\tFFF0\tFFFF\traw");
       },
       "line 7: " + (tmp.path() / "x" / "HELLO").string() + ": 70 bytes from the load address run past FFFF"},
      {"a view of machine code at FFF0 that runs past FFFF",
       [](const fs::path& dir, std::string& t) {
         // A view has no header here: all 70 bytes count as code, and the load address stands only
         // in the index.
         ASSERT_TRUE(d88::write_file(dir / "HELLO", d88::Bytes(70, 0xC9)));
         t = replaced(t, "\tC000\tFFFF\traw", "\tFFF0\tFFFF\tview");
       },
       "line 7: " + (tmp.path() / "x" / "HELLO").string() + ": 70 bytes from the load address run past FFFF"},
      {"LOAD that is not the header's", [](const fs::path&, std::string& t) { t = replaced(t, "\tC000\tFFFF", "\tD000\tFFFF"); },
       "line 7: LOAD D000 differs from the load address C000 in the file's header"},
      {"line ends of CR alone",
       [](const fs::path&, std::string& t) {
         for (char& c : t)
           if (c == '\n') c = '\r';
       },
       "line 1: the line ends in CR alone"},
      {"an index that is a link",
       [&](const fs::path& dir, std::string& t) {
         // The link's target holds the index text unedited, so the link itself is all there is to
         // refuse.
         write_text(tmp.path() / "elsewhere.tsv", t);
         t.clear();  // written below, then replaced by the link
         fs::remove(dir / "toruvo-index.tsv");
         fs::create_symlink(tmp.path() / "elsewhere.tsv", dir / "toruvo-index.tsv");
       },
       "toruvo-index.tsv: is a symbolic link"},
      {"an index that is a FIFO",
       [&](const fs::path& dir, std::string& t) {
         t.clear();
         fs::remove(dir / "toruvo-index.tsv");
         // Opening a FIFO to read normally waits for a writer, and none ever comes here. A tool
         // that opened it without looking at its type first would hang this test instead of
         // failing it.
         ASSERT_EQ(mkfifo((dir / "toruvo-index.tsv").c_str(), 0600), 0);
       },
       "toruvo-index.tsv: not a regular file (a folder, device, FIFO or socket); it is not read"},
  };
  // The expected messages above spell this path out as x, so the two must change together.
  const fs::path dir = tmp.path() / "x";
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new folder, as earlier ones leave links, a FIFO or changed files
    // behind. remove_all deletes a link and not its target, so the secret file survives.
    fs::remove_all(dir);
    // --raw keeps the load header in HELLO and gives the records the ending "raw", both of which
    // the cases rely on.
    ASSERT_EQ(toruvo({"extract", kSample, "-d", dir.string(), "--raw", "-q"}).status, 0);
    std::string text = tool::slurp(dir / "toruvo-index.tsv");
    c.change(dir, text);
    // Empty text means the case has set up the index path itself. Writing here could go through
    // its link or wait on its FIFO.
    if (!text.empty()) write_text(dir / "toruvo-index.tsv", text);
    // mkdisk --from: an error, and no image.
    const fs::path made = tmp.path() / "made.d88";
    tool::Run r = toruvo({"mkdisk", made.string(), "--from", dir.string()});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // The path is the same in all cases and is never removed, so an image made by one case makes
    // the later ones fail too.
    EXPECT_FALSE(fs::exists(made));
    // put of the folder's files: an error, and the image as it was.
    const fs::path img = tmp.path() / "img.d88";
    fs::remove(img);
    ASSERT_EQ(toruvo({"mkdisk", img.string()}).status, 0);
    const d88::Bytes before = d88::read_file(img);
    std::vector<std::string> args = {"put", img.string()};
    // This passes the index along with the files, in an order the library does not specify, so the
    // expected message must not depend on which argument comes first.
    for (const auto& e : fs::directory_iterator(dir)) args.push_back(e.path().string());
    r = toruvo(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(d88::read_file(img), before);
    EXPECT_EQ(d88::read_file(outside), d88::Bytes({'n', 'o', 't', ' ', 'f', 'o', 'r', ' ', 't', 'h', 'e', ' ', 'd', 'i',
                                                    's', 'k', '\n'}));
  }
  // The folder as extract wrote it still makes the disk.
  fs::remove_all(dir);
  // The control for the cases above: the same steps without an edit must succeed, which shows that
  // the errors come from the edits and not from the sample or the options.
  ASSERT_EQ(toruvo({"extract", kSample, "-d", dir.string(), "--raw", "-q"}).status, 0);
  const tool::Run r = toruvo({"mkdisk", (tmp.path() / "good.d88").string(), "--from", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// A folder extract wrote is read in itself whatever put is asked: a file the index does
// not list, or one put as another type than the index says, is never read through a link.
TEST(CliIndex, NoFileOfAnIndexedFolderIsReadThroughALink) {
  d88::TempDir tmp;
  const fs::path outside = tmp.path() / "secret";
  write_text(outside, "not for the disk\n");
  const fs::path dir = tmp.path() / "x";
  ASSERT_EQ(toruvo({"extract", kSample, "-d", dir.string(), "--raw", "-q"}).status, 0);
  fs::create_symlink(outside, dir / "EVIL");  // not listed
  ASSERT_TRUE(d88::write_file(tmp.path() / "tape.cmt", tapes::csave("LFILES", tapes::nbasic_program())));
  fs::create_symlink(tmp.path() / "tape.cmt", dir / "TAPE.CMT");  // a tape, whose files a put takes
  fs::remove(dir / "MEMO");
  fs::create_symlink(outside, dir / "MEMO");  // listed
  const fs::path img = tmp.path() / "img.d88";
  ASSERT_EQ(toruvo({"mkdisk", img.string()}).status, 0);
  // One image serves all the puts below. That works because each must leave it unchanged, so a
  // single copy is enough to compare with.
  const d88::Bytes before = d88::read_file(img);
  struct Put {
    std::vector<std::string> args;
    // Set only for the put that names EVIL without a folder: the tool then has to find the index
    // from its working directory, and its message gives the bare name.
    fs::path cwd;
    std::string link;  // as the message names it
  };
  const std::vector<Put> puts = {
      {{"put", img.string(), (dir / "EVIL").string(), "--type", "A"}, {}, (dir / "EVIL").string()},
      {{"put", img.string(), (dir / "MEMO").string(), "--type", "A"}, {}, (dir / "MEMO").string()},
      {{"put", img.string(), "EVIL", "--type", "A", "--as", "E"}, dir, "EVIL"},
      {{"put", img.string(), (dir / "TAPE.CMT").string()}, {}, (dir / "TAPE.CMT").string()},
  };
  for (const Put& p : puts) {
    // In each row args[2] is the host file, after the command and the image.
    SCOPED_TRACE(p.args[2]);
    const tool::Run r = toruvo(p.args, p.cwd);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(p.link + ": is a symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(d88::read_file(img), before);
  }
}

TEST(CliIndex, ManyFaultsAreListedAFewThenCounted) {
  d88::TempDir tmp;
  const fs::path dir = tmp.path() / "x";
  ASSERT_EQ(toruvo({"extract", kSample, "-d", dir.string(), "--raw", "-q"}).status, 0);
  std::string text = tool::slurp(dir / "toruvo-index.tsv");
  for (int i = 0; i < 1000; ++i) text += "file\tF" + std::to_string(i) + "\t4D454D4F2020202020\tX\t00\t0000\t0000\traw\n";
  write_text(dir / "toruvo-index.tsv", text);
  for (const bool from : {true, false}) {
    SCOPED_TRACE(from ? "mkdisk --from" : "put");
    const fs::path img = tmp.path() / "many.d88";
    fs::remove(img);
    // put needs an image to work on, whereas mkdisk --from is to make its own.
    if (!from) {
      ASSERT_EQ(toruvo({"mkdisk", img.string()}).status, 0);
    }
    // put is given MEMO alone, whose own record is intact, yet it must report the faults of the
    // whole index.
    const tool::Run r = from ? toruvo({"mkdisk", img.string(), "--from", dir.string()})
                             : toruvo({"put", img.string(), (dir / "MEMO").string()});
    EXPECT_EQ(r.status, 1);
    size_t lines = 0;
    for (char c : r.err) lines += c == '\n';
    // Ten faults are listed and one line counts the rest: 10 + 1 = 11 lines, and 1000 - 10 = 990
    // in the count.
    EXPECT_EQ(lines, 11u) << r.err;
    EXPECT_NE(r.err.find("line 8: TYPE X does not agree"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("toruvo: ... and 990 more errors, not listed\n"), std::string::npos) << r.err;
  }
}

}  // namespace
#endif
