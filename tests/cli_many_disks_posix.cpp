// End-to-end tests of a file of many disks: ls, ls --json, check and extract work on its
// disks on several threads, and print them in disk order exactly as one after the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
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

constexpr unsigned kDisks = 140;  // more than the tool works on at a time

// Disk k is named Dk and holds the ASCII file Fk of k bytes.
fs::path many_disks(const d88::TempDir& dir) {
  std::vector<Bytes> disks;
  for (unsigned k = 1; k <= kDisks; ++k) {
    d88::VolumeWriter w(d88::Dialect::N88);
    w.disk_name = "D" + std::to_string(k);
    Bytes text(k, 'x');
    text.push_back(0x1A);
    w.add_file("F" + std::to_string(k), 0x00, text);
    disks.push_back(w.build());
  }
  fs::path p = dir.path() / "many.d88";
  EXPECT_TRUE(d88::write_file(p, d88::concat_disks(disks)));
  return p;
}

}  // namespace

TEST(CliManyDisks, EveryDiskIsPrintedInItsOrder) {
  d88::TempDir dir;
  const fs::path p = many_disks(dir);

  std::string text;
  for (unsigned k = 1; k <= kDisks; ++k) {
    const std::string name = "F" + std::to_string(k);
    text += (k > 1 ? "\n" : "") + std::string("Disk ") + std::to_string(k) + ": D" + std::to_string(k) +
            "\nN88-DISK BASIC\nFilename   Attr  Size  Addr\n" + name + std::string(11 - name.size(), ' ') +
            "A     1  \n";
  }
  tool::Run r = toruvo({"ls", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, text);

  r = toruvo({"ls", "--json", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j.size(), kDisks);
  for (unsigned k = 1; k <= kDisks; ++k) {
    EXPECT_EQ(j[k - 1]["disk"], k);
    EXPECT_EQ(j[k - 1]["entries"][0]["name"], "F" + std::to_string(k));
  }

  r = toruvo({"check", "--json", p.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto c = nlohmann::json::parse(r.out);
  ASSERT_EQ(c.size(), kDisks);
  for (unsigned k = 1; k <= kDisks; ++k) EXPECT_EQ(c[k - 1]["disk"], k);

  const fs::path out = dir.path() / "out";
  r = toruvo({"extract", p.string(), "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string listing;
  for (unsigned k = 1; k <= kDisks; ++k) {
    listing += (out / std::to_string(k) / ("F" + std::to_string(k))).string() + "\n";
    EXPECT_EQ(slurp(out / std::to_string(k) / ("F" + std::to_string(k))), std::string(k, 'x'));
  }
  EXPECT_EQ(r.out, listing);
}
