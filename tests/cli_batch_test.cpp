// Batches and what the tool says about them: put and rm change all or nothing and say why
// nothing was done, check ends with a summary, -v tells what was done and -q keeps to
// errors; the type of a put file comes from --as as from the file's own name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using d88::Bytes;
using tool::toruvo;

namespace {

// The system's text for a missing file (error 2: ENOENT, ERROR_FILE_NOT_FOUND).
std::string not_found() {
  char buf[512];
  host_error_text(2, buf, sizeof buf);
  return buf;
}

fs::path put_file(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  const fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

// A disk with the files HELLO.BAS and MEMO.TXT.
fs::path two_files(const d88::TempDir& dir, const std::string& name) {
  d88::VolumeWriter w;
  w.add_file("HELLO BAS", 0x80, {0x00, 0x00});
  w.add_file("MEMO  TXT", 0x00, {'h', 'i', 0x1A});
  return put_file(dir, name, w.build());
}

TEST(CliBatch, PutAndRmChangeAllOrNothingAndSayWhy) {
  d88::TempDir dir;
  const fs::path img = two_files(dir, "w.d88");
  const Bytes before = d88::read_file(img);
  const fs::path a = put_file(dir, "a.txt", {'a'});
  const fs::path longname = put_file(dir, "toolongname.txt", {'b'});
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"put", img.string(), a.string(), longname.string()}, 1,
       "toruvo: nothing was written: toolongname.txt: name longer than 6+3\n"},
      // Every file that cannot go on the disk is named, not only the first.
      {{"put", img.string(), longname.string(), a.string(), (dir.path() / "none.txt").string(), "--type", "A"}, 1,
       "toruvo: nothing was written: toolongname.txt: name longer than 6+3\n"
       "toruvo: nothing was written: " + (dir.path() / "none.txt").string() + ": " + not_found() + "\n"},
      {{"rm", img.string(), "NOPE", "HI"}, 1,
       "toruvo: nothing was removed: NOPE: no such file on the disk\n"
       "toruvo: nothing was removed: HI: no such file on the disk\n"},
      {{"rm", img.string(), "HELLO.BAS", "HI"}, 1, "toruvo: nothing was removed: HI: no such file on the disk\n"},
      // One file: the reason alone.
      {{"put", img.string(), longname.string()}, 1, "toruvo: toolongname.txt: name longer than 6+3\n"},
      {{"rm", img.string(), "HI"}, 1, "toruvo: HI: no such file on the disk\n"},
  };
  ASSERT_TRUE(d88::write_file(dir.path() / "MEMO.TXT", Bytes{'m'}));
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& w : c.args) what += fs::path(w).filename().string() + " ";
    SCOPED_TRACE(what);
    const tool::Run r = toruvo(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(d88::read_file(img), before);  // the image as it was
  }
  // A name the disk holds already (its case kept, as SAVE keeps it): the batch says so and
  // writes nothing.
  ASSERT_EQ(toruvo({"put", img.string(), a.string()}).status, 0);
  const Bytes with_a = d88::read_file(img);
  const tool::Run r = toruvo({"put", img.string(), (dir.path() / "MEMO.TXT").string(), a.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: nothing was written: a: file exists on the disk (use --force to replace it)\n");
  EXPECT_EQ(d88::read_file(img), with_a);
  // Two names the disk holds: each is told.
  ASSERT_EQ(toruvo({"put", img.string(), (dir.path() / "MEMO.TXT").string()}).status, 0);
  const Bytes with_both = d88::read_file(img);
  const tool::Run both = toruvo({"put", img.string(), (dir.path() / "MEMO.TXT").string(), a.string()});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err,
            "toruvo: nothing was written: MEMO: file exists on the disk (use --force to replace it)\n"
            "toruvo: nothing was written: a: file exists on the disk (use --force to replace it)\n");
  EXPECT_EQ(d88::read_file(img), with_both);
}

TEST(CliBatch, VerboseSaysWhatWasDoneAndTheTypeComesFromAs) {
  d88::TempDir dir;
  const std::string img = (dir.path() / "v.d88").string();
  tool::Run r = toruvo({"mkdisk", img, "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "made " + img + ": a blank 2D disk of N88-DISK BASIC\n");
  // A file without an extension takes the type from the name --as gives it.
  const fs::path memo = put_file(dir, "MEMO", {'h', 'i', '\r', '\n'});
  r = toruvo({"put", img, memo.string(), "--as", "MEMO.TXT", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "put " + memo.string() + " as MEMO.TXT (type A, 5 bytes)\n");
  r = toruvo({"ls", img});
  EXPECT_NE(r.out.find(" A "), std::string::npos) << r.out;
  r = toruvo({"rename", img, "MEMO.TXT", "NOTE.TXT", "--verbose"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "renamed MEMO.TXT to NOTE.TXT\n");
  r = toruvo({"rm", img, "NOTE.TXT", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "deleted NOTE.TXT\n");
  r = toruvo({"rm", img, "#0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");  // nothing done, nothing told

  // mkdisk --from says what it put and what it made, not a blank disk.
  const std::string from = (dir.path() / "files").string();
  const fs::path hello = put_file(dir, "HELLO.TXT", {'h', 'i', '\r', '\n'});
  ASSERT_EQ(toruvo({"put", img, hello.string()}).status, 0);
  ASSERT_EQ(toruvo({"extract", img, "-d", from, "-q"}).status, 0);
  const std::string again = (dir.path() / "again.d88").string();
  r = toruvo({"mkdisk", again, "--from", from, "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string made = "as HELLO (type A, 5 bytes)\nmade " + again + ": a 2D disk of N88-DISK BASIC with 1 file\n";
  ASSERT_GE(r.out.size(), made.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - made.size()), made);
  // mkdisk writes no image to standard output, and says so.
  r = toruvo({"mkdisk", "-"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: standard output: not a regular file (a folder, device, FIFO or socket); it is not replaced\n");
}

TEST(CliBatch, CheckEndsWithASummaryAndQuietKeepsToWhatIsWrong) {
  d88::TempDir dir;
  const fs::path good = two_files(dir, "good.d88");
  d88::VolumeWriter w;
  w.add_file("A", 0x00, Bytes(10, 1));
  w.add_file("B", 0x00, Bytes(10, 2));
  w.dir_entry(1)[10] = w.dir_entry(0)[10];  // B shares A's cluster
  const fs::path shared = put_file(dir, "shared.d88", w.build());
  const fs::path bad = put_file(dir, "bad.d88", Bytes(100, 0));
  const std::string none = (dir.path() / "none.d88").string();

  tool::Run r = toruvo({"check", good.string(), shared.string(), bad.string(), none});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, good.string() + ": clean\n" + shared.string() + ": B: cluster 2: cluster also in the chain of A\n" +
                       shared.string() + ": cluster 3: marked used (0xC1) but no file reaches it\n" +
                       "4 images, 4 disks: 1 clean, 1 with findings, 2 unreadable\n");
  r = toruvo({"check", good.string(), shared.string(), "-q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, shared.string() + ": B: cluster 2: cluster also in the chain of A\n" + shared.string() +
                       ": cluster 3: marked used (0xC1) but no file reaches it\n");
  r = toruvo({"check", good.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, good.string() + ": clean\n1 image, 1 disk: 1 clean, 0 with findings, 0 unreadable\n");
  r = tool::toruvo_lang("ja", {"check", good.string(), bad.string()});
  EXPECT_EQ(r.out, good.string() + ": 正常\nイメージ2個、ディスク2枚: 正常1、問題あり0、読めない1\n");
  r = tool::toruvo_lang("ja", {"check", shared.string(), "-q"});
  EXPECT_EQ(r.out, shared.string() + ": B: クラスタ2: Aのチェーンにもあるクラスタです\n" + shared.string() +
                       ": クラスタ3: 使用中(0xC1)ですが、どのファイルからもたどれません\n");
  r = toruvo({"check", "-q", good.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");

  // extract -q: the files, and no list of them.
  const fs::path out = dir.path() / "out";
  r = toruvo({"extract", good.string(), "-d", out.string(), "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::exists(out / "HELLO.BAS"));
}

}  // namespace
#endif
