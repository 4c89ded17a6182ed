// End-to-end tests of where `toruvo extract` writes: folder names made from image names,
// symbolic links found under the output folder, and files that cannot be written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

Bytes disk_with(const std::string& file, const Bytes& text) {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file(file, 0x00, text);
  return w.build();
}

Bytes two_disks() {
  return d88::concat_disks({disk_with("ONE", {'1', 0x1A}), disk_with("TWO", {'2', 0x1A})}, Bytes());
}

fs::path put(const fs::path& p, const Bytes& bytes) {
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

// Every path below root (folders and files), relative, sorted.
std::vector<std::string> tree(const fs::path& root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) names.push_back(fs::relative(e.path(), root).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Several images: each gets a folder named after it under the rules of host file names, so
// that no image name reaches out of -d or lands in -d itself.
TEST(CliExtractPaths, FolderNamesOfImagesStayInsideTheOutputFolder) {
  struct Case {
    const char* image;   // file name of the image
    const char* folder;  // the folder it gets under -d
  };
  const Case cases[] = {
      {"...d88", "__"},       // stem "..": would be the parent of -d
      {"..d88", "_"},         // stem ".": would be -d itself
      {"....d88", "___"},     // trailing dots
      {"con.d88", "_con"},    // a device name on Windows
      {"a b.d88", "a_b"},     // a character host names do not hold
      {"game.d88", "game"},   // a plain name stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.image);
    d88::TempDir dir;
    fs::create_directory(dir.path() / "deep");
    fs::path img = put(dir.path() / "deep" / k.image, disk_with("DEMO", {'d', 0x1A}));
    fs::path other = put(dir.path() / "deep" / "m.d88", disk_with("MEMO", {'m', 0x1A}));
    fs::path out = dir.path() / "deep" / "out";
    tool::Run r = toruvo({"extract", img.string(), other.string(), "-d", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string f = k.folder;
    EXPECT_EQ(tree(out), (std::vector<std::string>{f, f + "/DEMO", f + "/toruvo-index.tsv", "m", "m/MEMO",
                                                   "m/toruvo-index.tsv"}));
    EXPECT_EQ(slurp(out / k.folder / "DEMO"), "d");
    // Nothing beside the images and the output folder.
    EXPECT_EQ(tree(dir.path()).size(), 10u);
  }
}

// A symbolic link under -d, where a folder or a file is to go, is never written through;
// -d itself may be a link (the user named it).
TEST(CliExtractPaths, NoFileIsWrittenThroughASymbolicLinkUnderTheOutputFolder) {
  struct Case {
    const char* what;
    bool two_images;
    const char* link;     // under -d, pointing into `outside`
    const char* target;   // in `outside`, made as a folder (ends in /) or a file
    std::vector<const char*> args;
    const char* refused;  // the path under -d the message names
  };
  const Case cases[] = {
      {"a disk folder", false, "1", "d/", {}, "1"},
      {"an image folder", true, "a", "d/", {}, "a"},
      {"a file", false, "1/ONE", "f", {}, "1/ONE"},
      {"a file, with --force", false, "1/ONE", "f", {"--force"}, "1/ONE"},
      {"a link to nothing", false, "1/ONE", "missing", {"--force"}, "1/ONE"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88::TempDir dir;
    fs::path outside = dir.path() / "outside";
    fs::create_directory(outside);
    fs::path img = put(dir.path() / "a.d88", two_disks());
    fs::path img2 = put(dir.path() / "b.d88", disk_with("B", {'b', 0x1A}));
    fs::path out = dir.path() / "out";
    fs::create_directory(out);
    fs::path link = out / k.link;
    fs::create_directories(link.parent_path());
    std::string target = k.target;
    if (target.back() == '/') {
      target.pop_back();
      fs::create_directory(outside / target);
    } else if (target == "f") {
      put(outside / target, Bytes{'k', 'e', 'e', 'p'});
    }
    fs::create_symlink(outside / target, link);
    std::vector<std::string> args{"extract", img.string()};
    if (k.two_images) args.push_back(img2.string());
    args.insert(args.end(), {"-d", out.string()});
    args.insert(args.end(), k.args.begin(), k.args.end());
    tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1);
    const std::string named = (out / k.refused).string();
    EXPECT_NE(r.err.find("toruvo: " + named + ": is a symbolic link; nothing is written through it\n"),
              std::string::npos)
        << r.err;
    // Outside -d only what the test put there; the link itself untouched.
    std::vector<std::string> expected;
    if (std::string(k.target) == "d/") expected = {"d"};
    if (std::string(k.target) == "f") expected = {"f"};
    EXPECT_EQ(tree(outside), expected);
    if (std::string(k.target) == "f") {
      EXPECT_EQ(slurp(outside / "f"), "keep");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    // The rest is written.
    if (k.two_images) {
      EXPECT_EQ(slurp(out / "b" / "B"), "b");
    } else {
      EXPECT_EQ(slurp(out / "2" / "TWO"), "2");
    }
  }
  // The output folder itself given as a link to a folder is followed.
  d88::TempDir dir;
  fs::create_directory(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "out");
  fs::path img = put(dir.path() / "a.d88", disk_with("ONE", {'1', 0x1A}));
  tool::Run r = toruvo({"extract", img.string(), "-d", (dir.path() / "out").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir.path() / "real" / "ONE"), "1");
}

// A file that cannot be written whole (here: past the file-size limit) is removed again;
// the files that fit are written.
TEST(CliExtractPaths, AFileCutShortIsNotLeftUnderItsName) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("SMALL", 0x00, Bytes{'s', 0x1A});
  Bytes big(3000, 'x');
  big.push_back(0x1A);
  w.add_file("BIG", 0x00, big);
  fs::path img = put(dir.path() / "a.d88", w.build());
  fs::path out = dir.path() / "out";
  // A file of at most 1 or 2 KB (the shell's blocks), and the signal of that limit ignored: the write then fails.
  const std::string cmd = "ulimit -f 2 && trap '' XFSZ && " + tool::quote(TORUVO_CLI_PATH) + " extract " +
                          tool::quote(img.string()) + " -d " + tool::quote(out.string()) + " >/dev/null 2>" +
                          tool::quote((dir.path() / "err").string());
  const int s = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(s));
  EXPECT_EQ(WEXITSTATUS(s), 1);
  EXPECT_EQ(tree(out), (std::vector<std::string>{"SMALL", "toruvo-index.tsv"}));
  EXPECT_NE(slurp(dir.path() / "err").find((out / "BIG").string() + ": "), std::string::npos);
}
