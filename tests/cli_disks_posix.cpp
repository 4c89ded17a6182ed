// End-to-end tests of the toruvo tool on files of several disks and of every layout:
// ls headings and JSON fields, --disk, extraction into folders per disk and per image,
// and the health report of check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

d88::VolumeWriter n88_disk(const std::string& name, const std::string& file, uint8_t fill) {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.disk_name = name;
  w.add_file(file, 0x00, Bytes{fill, fill, 0x1A});
  return w;
}

Bytes hd_disk() {
  d88::LayoutDisk hd(d88::DiskKind::HD);
  hd.disk_name = "BIG";
  hd.write_protect = 0x10;
  hd.hd_track0_128 = true;
  hd.add_file("HDFILE", 0x00, Bytes{'H', 'D', 0x1A});
  return hd.build();
}

fs::path put(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

// A two-disk file: an N88 2D disk "FIRST" with ONE, a 2HD disk "BIG" with HDFILE.
Bytes two_disks() { return d88::concat_disks({n88_disk("FIRST", "ONE", '1').build(), hd_disk()}, Bytes(3, 0x1A)); }

}  // namespace

TEST(CliDisks, LsHeadsEachDiskOfAFileOfSeveral) {
  d88::TempDir dir;
  fs::path p = put(dir, "two.d88", two_disks());
  tool::Run r = toruvo({"ls", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Disk 1: FIRST\n"
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "ONE        A     1  \n"
            "\n"
            "Disk 2: BIG\n"
            "N88-DISK BASIC\n"
            "Filename   Attr  Size  Addr\n"
            "HDFILE     A     1  \n");
}

TEST(CliDisks, LsJsonHasADiskObjectPerDisk) {
  d88::TempDir dir;
  fs::path two = put(dir, "two.d88", two_disks());
  fs::path one = put(dir, "one.d88", n88_disk("", "A", 'a').build());

  tool::Run r = toruvo({"ls", "--json", two.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.is_array());  // one image, two disks
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["disk"], 1);
  EXPECT_EQ(j[0]["disk_name"], "FIRST");
  EXPECT_EQ(j[0]["media"], "2D");
  EXPECT_EQ(j[0]["write_protected"], false);
  EXPECT_EQ(j[0]["layout"], "2D");
  EXPECT_EQ(j[1]["image"], two.string());
  EXPECT_EQ(j[1]["disk"], 2);
  EXPECT_EQ(j[1]["disk_name"], "BIG");
  EXPECT_EQ(j[1]["media"], "2HD");
  EXPECT_EQ(j[1]["write_protected"], true);
  EXPECT_EQ(j[1]["layout"], "2HD");
  EXPECT_EQ(j[1]["entries"][0]["name"], "HDFILE");

  r = toruvo({"ls", "--json", one.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["disk"], 1);
  EXPECT_EQ(j["disk_name"], "");
  EXPECT_EQ(j["layout"], "2D");

  r = toruvo({"ls", "--json", one.string(), two.string()});
  j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 3u);  // argument order, then disk order
  EXPECT_EQ(j[0]["image"], one.string());
  EXPECT_EQ(j[2]["disk"], 2);
}

// Bad input around the disks: a second disk whose size runs past the file, disk sizes that
// leave a disk's tracks outside its own bytes. A clear message and status 1; the sound
// disks are still listed.
TEST(CliDisks, DisksThatDoNotFitTheirFileFail) {
  d88::TempDir dir;
  const Bytes a = n88_disk("A", "ONE", '1').build();
  Bytes cut = d88::concat_disks({a, a});
  cut.resize(cut.size() - 1000);
  fs::path past = put(dir, "past.d88", cut);
  tool::Run r = toruvo({"ls", "--json", past.string()});
  EXPECT_EQ(r.status, 1);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["entries"][0]["name"], "ONE");
  EXPECT_EQ(j[1]["disk"], 2);
  EXPECT_EQ(j[1]["error"], "disk 2: its size (348848 bytes) runs past the end of the file");
  EXPECT_EQ(r.err, "toruvo: disk 2: its size (348848 bytes) runs past the end of the file\n");

  // Disk 1's size ends 16 bytes before its first track does, so "disk 2" starts inside
  // disk 1's tracks: disk 1 reads nothing past its own size, and the bytes taken for disk
  // 2's header pass the check but claim a size (a data-size field's 0x0100) past the file.
  Bytes overlap = d88::concat_disks({a, a});
  d88::put_u32le(overlap, 0x1C, 0x2A0 + 16 * 272);
  fs::path ov = put(dir, "overlap.d88", overlap);
  r = toruvo({"ls", ov.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Disk 1: A\n\nDisk 2:\n");
  EXPECT_EQ(r.err,
            "toruvo: FAT unreadable: sector 9 of track 37 missing (cluster 75)\n"
            "toruvo: disk 2: its size (16777216 bytes) runs past the end of the file\n");
}

TEST(CliDisks, ViewAndExportTakeADiskNumber) {
  d88::TempDir dir;
  fs::path p = put(dir, "two.d88", two_disks());
  tool::Run r = toruvo({"export", p.string(), "HDFILE", "--disk", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("HD\x1A", 3) + std::string(253, '\0'));
  r = toruvo({"view", p.string(), "ONE", "--disk", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "11");
  r = toruvo({"view", p.string(), "ONE"});  // disk 1 by default
  EXPECT_EQ(r.out, "11");
  r = toruvo({"view", p.string(), "ONE", "--disk", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: no disk 3 in the image (it holds 2 disks)\n");
  r = toruvo({"export", p.string(), "ONE", "--disk", "0"});
  EXPECT_EQ(r.status, 2);
}

TEST(CliDisks, ExtractWritesEachDiskIntoItsOwnFolder) {
  d88::TempDir dir;
  fs::path p = put(dir, "two.d88", two_disks());
  fs::path out = dir.path() / "out";
  tool::Run r = toruvo({"extract", p.string(), "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(out / "1" / "ONE"), "11");
  EXPECT_EQ(slurp(out / "2" / "HDFILE"), "HD");
  fs::path only = dir.path() / "only";
  r = toruvo({"extract", p.string(), "--disk", "2", "-d", only.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(only / "HDFILE"), "HD");
  EXPECT_FALSE(fs::exists(only / "2"));
}

// extract IMAGE... -d DIR: each image into DIR/STEM/, stems made distinct as host names
// are; an image that fails makes no folder and status 1, the others are written.
TEST(CliDisks, ExtractOfSeveralImagesGivesAFolderPerImage) {
  d88::TempDir dir;
  fs::create_directory(dir.path() / "sub");
  fs::path a = put(dir, "game.d88", n88_disk("", "A", 'a').build());
  fs::path b = put(dir, "sub/GAME.D88", n88_disk("", "B", 'b').build());
  fs::path bad = put(dir, "bad.d88", Bytes(10, 0));
  fs::path two = put(dir, "two.d88", two_disks());
  fs::path out = dir.path() / "all";
  tool::Run r = toruvo({"extract", a.string(), b.string(), bad.string(), two.string(), "-d", out.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: " + bad.string() +  // several images: named
                       ": not a D88 image: the file holds 10 bytes, fewer than the 688 of a D88 header\n");
  EXPECT_EQ(slurp(out / "game" / "A"), "aa");
  EXPECT_EQ(slurp(out / "GAME~2" / "B"), "bb");
  EXPECT_FALSE(fs::exists(out / "bad"));
  EXPECT_EQ(slurp(out / "two" / "1" / "ONE"), "11");
  EXPECT_EQ(slurp(out / "two" / "2" / "HDFILE"), "HD");
  // The paths written, in argument and disk order, whatever worked on which image first.
  const std::string o = out.string();
  EXPECT_EQ(r.out, o + "/game/A\n" + o + "/GAME~2/B\n" + o + "/two/1/ONE\n" + o + "/two/2/HDFILE\n");
}

namespace {

struct CheckCase {
  const char* what;
  void (*damage)(d88::VolumeWriter&);
  std::vector<std::string> lines;  // after "IMAGE: "
};

}  // namespace

TEST(CliCheck, ReportsEachFindingWithItsFileAndCluster) {
  const CheckCase cases[] = {
      {"a clean disk", [](d88::VolumeWriter&) {}, {"clean"}},
      {"FAT copy differs",
       [](d88::VolumeWriter& w) {
         w.fat_copies = false;  // sectors 15 and 16 stay zero
       },
       {"cluster 0: FAT copy in sector 15 differs from the FAT (160 entries, the first at this cluster)",
        "cluster 0: FAT copy in sector 16 differs from the FAT (160 entries, the first at this cluster)"}},
      {"two files share a cluster",
       [](d88::VolumeWriter& w) { w.dir_entry(1)[10] = w.dir_entry(0)[10]; },
       {"B: cluster 2: cluster also in the chain of A", "cluster 3: marked used (0xC1) but no file reaches it"}},
      {"a loop and what it leaves unreached",
       [](d88::VolumeWriter& w) { w.set_fat(3, 3); },
       {"B: cluster 3: the chain comes back to this cluster"}},
      {"an end code past the cluster's sectors",
       [](d88::VolumeWriter& w) { w.set_fat(2, 0xC9); },
       {"A: cluster 2: the chain ends with 0xC9 (0xC1..0xC8 expected)"}},
      {"a first cluster and a next cluster past the disk",
       [](d88::VolumeWriter& w) {
         w.dir_entry(0)[10] = 170;
         w.set_fat(3, 165);
       },
       {"A: cluster 170: first cluster past the disk's last (159)",
        "B: cluster 3: next cluster 165 is past the disk's last (159)", "cluster 2: marked used (0xC1) but no file reaches it"}},
      {"two entries of one name",
       [](d88::VolumeWriter& w) { w.dir_entry(1)[0] = 'A'; },
       {"A: rows #0 and #1 have one name; a name picks neither (use #0 or #1)"}},
  };
  for (const CheckCase& k : cases) {
    SCOPED_TRACE(k.what);
    d88::VolumeWriter w;
    w.add_file("A", 0x00, Bytes(10, 1));   // cluster 2
    w.add_file("B", 0x00, Bytes(10, 2));   // cluster 3
    k.damage(w);
    d88::TempDir dir;
    fs::path p = put(dir, "d.d88", w.build());
    tool::Run r = toruvo({"check", p.string()});
    std::string want;
    for (const std::string& l : k.lines) want += p.string() + ": " + l + "\n";
    const bool clean = k.lines == std::vector<std::string>{"clean"};
    want += clean ? "1 image, 1 disk: 1 clean, 0 with findings, 0 unreadable\n"
                  : "1 image, 1 disk: 0 clean, 1 with findings, 0 unreadable\n";
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.status, k.lines == std::vector<std::string>{"clean"} ? 0 : 1) << r.err;
  }
}

// A change by name to one of two files of the same name would pick one by chance: each
// write that names it is refused, naming both rows, and the image stays as it was; their
// rows pick them, so the disk can be mended.
TEST(CliWrite, ANameThatTwoFilesHoldIsRefused) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.add_file("HELLO", 0x00, Bytes{'a', 0x1A});
  w.add_file("HELLP", 0x00, Bytes{'b', 0x1A});
  w.dir_entry(1)[4] = 'O';
  const fs::path img = put(dir, "d.d88", w.build());
  const fs::path text = put(dir, "h.txt", Bytes{'n', 'e', 'w', '\n'});
  const Bytes before = d88::read_file(img);
  const std::vector<std::vector<std::string>> writes = {
      {"put", img.string(), text.string(), "--as", "HELLO", "--type", "A", "--force"},
      {"rm", img.string(), "HELLO"},
      {"rm", img.string(), "hello"},
      {"rename", img.string(), "HELLO", "WORLD"},
      {"view", img.string(), "HELLO"},
  };
  for (const auto& args : writes) {
    SCOPED_TRACE(args[0] + " " + args[2]);
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("two files of the disk have this name, rows #0 and #1"), std::string::npos) << r.err;
    EXPECT_EQ(d88::read_file(img), before);
  }
  tool::Run r = toruvo({"rename", img.string(), "#1", "WORLD"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = toruvo({"check", img.string(), "-q"});
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(CliCheck, JsonAndDisksThatCannotBeRead) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.add_file("A", 0x00, Bytes(10, 1));
  w.add_file("B", 0x00, Bytes(10, 2));
  w.dir_entry(1)[10] = w.dir_entry(0)[10];
  fs::path shared = put(dir, "shared.d88", w.build());
  fs::path two = put(dir, "two.d88", two_disks());
  fs::path bad = put(dir, "bad.d88", Bytes(700, 0));
  tool::Run r = toruvo({"check", "--json", shared.string(), two.string(), bad.string()});
  EXPECT_EQ(r.status, 1);
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["clean"], false);
  ASSERT_EQ(j[0]["findings"].size(), 2u);  // the shared cluster, and B's own cluster left unreached
  EXPECT_EQ(j[0]["findings"][0]["kind"], "shared");
  EXPECT_EQ(j[0]["findings"][0]["file"], "B");
  EXPECT_EQ(j[0]["findings"][0]["other"], "A");
  EXPECT_EQ(j[0]["findings"][0]["cluster"], 2);
  EXPECT_EQ(j[0]["findings"][1]["kind"], "unreachable");
  EXPECT_EQ(j[0]["findings"][1]["cluster"], 3);
  EXPECT_EQ(j[1]["clean"], true);
  EXPECT_EQ(j[2]["disk"], 2);
  EXPECT_EQ(j[2]["layout"], "2HD");
  EXPECT_EQ(j[2]["clean"], true);
  EXPECT_EQ(j[3]["error"], "not a D88 image: the size in the header (0) is smaller than the header itself");
  EXPECT_EQ(j[3]["error_code"], "bad_format");
  r = tool::toruvo_lang("ja", {"check", "--json", bad.string()});
  EXPECT_EQ(nlohmann::json::parse(r.out)["error"], "フォーマットが不正です: ヘッダのサイズ(0)がヘッダ自身より小さいです");

  r = toruvo({"check", two.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, two.string() + " disk 1: clean\n" + two.string() + " disk 2: clean\n" +
                       "1 image, 2 disks: 2 clean, 0 with findings, 0 unreadable\n");
}

// Disk sizes that add up past 4 GiB: the second disk starts beyond 2^32 in a sparse file
// and is read from there, not from an offset cut to 32 bits.
TEST(CliDisks, DisksPastFourGibibytes) {
  d88::TempDir dir;
  Bytes first = n88_disk("LOW", "A", 'a').build();
  const uint32_t size1 = 0xFFFFF000u;
  d88::put_u32le(first, 0x1C, size1);
  const Bytes second = n88_disk("HIGH", "B", 'b').build();
  fs::path p = dir.path() / "huge.d88";
  {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    f.seekp(static_cast<std::streamoff>(size1));
    f.write(reinterpret_cast<const char*>(second.data()), static_cast<std::streamsize>(second.size()));
    ASSERT_TRUE(f.good());
  }
  tool::Run r = toruvo({"ls", "--json", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["entries"][0]["name"], "A");
  EXPECT_EQ(j[1]["disk_name"], "HIGH");
  EXPECT_EQ(j[1]["entries"][0]["name"], "B");
  r = toruvo({"view", p.string(), "B", "--disk", "2"});
  EXPECT_EQ(r.out, "bb");
}
