// toruvo info: the header's fields, the layout found and why, tracks and sectors, and
// every sector header the machine's format would not write, as text and JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using tool::toruvo;

// Damages single sector headers on three tracks of a sound N88 disk, then checks that the text and
// the JSON of info report the same eight findings.
TEST(CliInfo, NamesEveryIrregularSectorHeader) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.disk_name = "PRESERVE";
  w.write_protect = 0x10;
  // The edits are made on the parsed image, before it is built into bytes. They stay on tracks 3,
  // 5 and 7, clear of the FAT on track 37 (C18 H1), so the layout is still recognised as 2D.
  d88::Image img = w.to_image();
  img.tracks[3].records[4].n = 2;           // R=5: a 512-byte size code, 256 bytes held
  img.tracks[3].records[5].density = 0x40;  // R=6: single density
  img.tracks[3].records[6].deleted = 0x10;  // R=7
  img.tracks[3].records[7].status = 0xA0;   // R=8: a data CRC error
  // One changed number gives two findings: R=3 occurs twice and R=10 is gone.
  img.tracks[5].records[9].r = 3;           // R=10 written as a second R=3
  d88::remove_sector(img.tracks[7], 16);
  const fs::path p = dir.path() / "odd.d88";
  ASSERT_TRUE(d88::write_file(p, d88::build(img)));

  tool::Run r = toruvo({"info", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // Track t is cylinder t/2, head t%2, so track 3 is C1 H1. 80 tracks of 16 sectors make 1280,
  // less the one removed: 1279. The findings are five on track 3, two on track 5 and one on track
  // 7.
  const std::string expect_lines[] = {
      ": disk 1 of 1\n",
      "  name           \"PRESERVE\"\n",
      "  write-protect  yes (0x10)\n",
      "  media          2D (0x00)\n",
      "  layout         2D, N88-DISK BASIC: read as 2D, the first layout tried: its FAT (C18 H1 sector 14) reads and "
      "marks clusters 74 and 75 reserved\n",
      "  tracks         80 of 164 table entries, 1279 sectors\n",
      "  irregular      8\n",
      "    track 3 (C1 H1) R=5: N=2 (512 bytes)\n",
      "    track 3 (C1 H1) R=5: holds 256 data bytes, N says 512\n",
      "    track 3 (C1 H1) R=6: single density (FM)\n",
      "    track 3 (C1 H1) R=7: deleted data mark\n",
      "    track 3 (C1 H1) R=8: status 0xA0\n",
      "    track 5 (C2 H1) R=3: R=3 a second time\n",
      "    track 5 (C2 H1) R=10: missing\n",
  };
  // Each line is searched for on its own, so order is not checked; the "irregular 8" line is what
  // catches a surplus finding.
  for (const std::string& l : expect_lines) EXPECT_NE(r.out.find(l), std::string::npos) << l << r.out;
  EXPECT_NE(r.out.find("    track 7 (C3 H1) R=16: missing\n"), std::string::npos) << r.out;

  r = toruvo({"info", "--json", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["disk_name"], "PRESERVE");
  EXPECT_EQ(j[0]["write_protected"], true);
  EXPECT_EQ(j[0]["layout"], "2D");
  EXPECT_EQ(j[0]["sectors"], 1279);
  // Sizes are counted by the bytes held, not by N: the sector with N=2 still counts under 256.
  EXPECT_EQ(j[0]["sector_sizes"]["256"], 1279);
  ASSERT_EQ(j[0]["irregular"].size(), 8u);
  EXPECT_EQ(j[0]["irregular"][0], nlohmann::json::parse(R"j({"track":3,"c":1,"h":1,"r":5,"what":"N=2 (512 bytes)"})j"));
}

TEST(CliInfo, LayoutsAndSeveralDisksAndFailures) {
  d88::TempDir dir;
  d88::LayoutDisk hd(d88::DiskKind::HD);
  hd.hd_track0_128 = true;
  d88::LayoutDisk dd(d88::DiskKind::DD);
  dd.media = 0x00;  // a header that says 2D
  const fs::path p = dir.path() / "two.d88";
  ASSERT_TRUE(d88::write_file(p, d88::concat_disks({hd.build(), dd.build()})));
  const fs::path bad = dir.path() / "bad.d88";
  ASSERT_TRUE(d88::write_file(bad, d88::Bytes(100, 0)));
  tool::Run r = toruvo({"info", "--json", p.string(), bad.string()});
  EXPECT_EQ(r.status, 1);
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["layout"], "2HD");
  EXPECT_EQ(j[0]["sector_sizes"]["128"], 26);
  EXPECT_EQ(j[0]["irregular"][0]["what"], "N=0 (128 bytes)");
  EXPECT_EQ(j[1]["disk"], 2);
  EXPECT_EQ(j[1]["layout"], "2DD");
  EXPECT_NE(j[1]["layout_reason"].get<std::string>().find("the media byte 0x00 names another"), std::string::npos)
      << j[1]["layout_reason"];
  EXPECT_TRUE(j[2].contains("error"));

  // The media byte of a 1D disk is 2D's: it does not name the one layout.
  d88::LayoutDisk one(d88::DiskKind::D1);
  const fs::path p1 = dir.path() / "one.d88";
  ASSERT_TRUE(d88::write_file(p1, one.build()));
  r = toruvo({"info", p1.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  media          2D (0x00)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; the media byte 0x00 is that of 2D and 1D alike\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("the media byte names it"), std::string::npos) << r.out;
}

// A disk whose every sector is irregular (all of N=0, 128 bytes, as some real images are)
// is summed up: each kind, how many and on which tracks, then the first ten and how many
// more; --json still lists each.
TEST(CliInfo, ManyIrregularSectorsAreSummedUp) {
  d88::TempDir dir;
  d88::Image img;
  for (unsigned t = 0; t < 80; ++t)
    for (uint8_t r = 1; r <= 16; ++r)
      img.tracks[t].records.push_back(d88::sector_with(static_cast<uint8_t>(t / 2), static_cast<uint8_t>(t % 2), r, 0,
                                                       d88::Bytes(128, 0xE5)));
  img.tracks[3].records[2].deleted = 0x10;
  const fs::path p = dir.path() / "n0.d88";
  ASSERT_TRUE(d88::write_file(p, d88::build(img)));
  tool::Run r = toruvo({"info", p.string()});
  const std::string summary =
      "  irregular      1281\n"
      "    N=0 (128 bytes): 1,280 sectors, tracks 0 to 79\n"
      "    deleted data mark: 1 sector, track 3\n"
      "    track 0 (C0 H0) R=1: N=0 (128 bytes)\n";
  EXPECT_NE(r.out.find(summary), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("    track 0 (C0 H0) R=10: N=0 (128 bytes)\n    and 1,271 more (info --json lists each)\n"),
            std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_LT(std::count(r.out.begin(), r.out.end(), '\n'), 30);
  r = toruvo({"info", "--json", p.string()});
  EXPECT_EQ(nlohmann::json::parse(r.out)[0]["irregular"].size(), 1281u);
}
#endif  // TORUVO_CLI_PATH
