// End-to-end tests of `set`: a disk's write protection, name and media byte, and a file's
// read-only flag, each changing its own bytes and no other; bad values and a
// write-protected disk change nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

using d88::Bytes;
using tool::toruvo;
using tool::write_image;

namespace {

// The offsets at which two files of one size differ.
std::vector<size_t> differing(const Bytes& a, const Bytes& b) {
  std::vector<size_t> at;
  EXPECT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

// An N88 disk named "RETAIL" holding a BASIC program and an ASCII file.
Bytes retail_disk() {
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("GAME", 0x80, Bytes{0x00, 0x00, 0x00, 0x1A});
  w.add_file("README", 0x00, Bytes{'H', 'I', '\r', '\n', 0x1A});
  d88::Image img = w.to_image();
  img.name = "RETAIL";
  return d88::build(img);
}

// The directory entry's attribute byte of file `row` on a built N88 2D disk: the
// directory is the first sectors of cylinder 18 head 1 (track 37), found through the
// sector headers.
size_t attribute_offset(const Bytes& disk, unsigned row) {
  const uint32_t track = disk[0x20 + 4 * 37] | disk[0x21 + 4 * 37] << 8 | disk[0x22 + 4 * 37] << 16 |
                         static_cast<uint32_t>(disk[0x23 + 4 * 37]) << 24;
  const unsigned sector = row / 16 + 1;
  size_t at = track;
  for (unsigned k = 0; k < 16; ++k) {
    const unsigned size = disk[at + 14] | disk[at + 15] << 8;
    if (disk[at + 2] == sector) return at + 16 + (row % 16) * 16 + 9;
    at += 16 + size;
  }
  ADD_FAILURE() << "no directory sector " << sector;
  return 0;
}

}  // namespace

TEST(CliSet, WriteProtectChangesHeaderByte1AAndNoOther) {
  d88::TempDir dir;
  const Bytes before = retail_disk();
  const std::string img = write_image(dir, "a.d88", before).string();
  tool::Run r = toruvo({"set", img, "--write-protect", "on"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const Bytes on = d88::read_file(img);
  EXPECT_EQ(differing(before, on), std::vector<size_t>{0x1A});
  EXPECT_EQ(on[0x1A], 0x10);
  // Protected now: off needs --force like any write; again "on" is no change at all.
  r = toruvo({"set", img, "--write-protect", "off"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("write-protected"), std::string::npos) << r.err;
  EXPECT_EQ(d88::read_file(img), on);
  r = toruvo({"set", img, "--write-protect", "on", "--force", "-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("already so"), std::string::npos) << r.out;
  r = toruvo({"set", img, "--write-protect", "off", "--force", "-v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, img + ": disk 1: --write-protect off (was on)\n");
  EXPECT_EQ(d88::read_file(img), before);
}

TEST(CliSet, NameChangesOnlyTheNameBytes) {
  struct Case {
    const char* given;
    std::string stored;  // the header bytes from 0x00, before the zeros
  };
  const Case cases[] = {
      {"GAME DISK 1", "GAME DISK 1"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},     // 16: the most a name holds
      {"\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84", "\xC3\xBD\xC4"},  // ﾃｽﾄ, half-width katakana
      {"\xC2\xA5" "100", "\x5C" "100"},                          // ¥ is the machine's 0x5C
      {"", ""},                                                  // no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    d88::TempDir dir;
    const Bytes before = retail_disk();
    const std::string img = write_image(dir, "a.d88", before).string();
    const tool::Run r = toruvo({"set", img, "--name", c.given});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes after = d88::read_file(img);
    for (size_t at : differing(before, after)) EXPECT_LT(at, 17u);
    for (size_t i = 0; i < 17; ++i)
      EXPECT_EQ(after[i], i < c.stored.size() ? static_cast<uint8_t>(c.stored[i]) : 0) << i;
    // The files are as they were.
    EXPECT_EQ(toruvo({"ls", "-b", img}).out, "GAME\nREADME\n");
  }
}

TEST(CliSet, MediaByteOfTheLayoutNamed) {
  d88::TempDir dir;
  d88::Image img;  // a disk of no Disk-BASIC system: its header is set all the same
  for (unsigned t = 0; t < 4; ++t) img.tracks[t] = d88::standard_track(t, 0xE5);
  const Bytes before = d88::build(img);
  const std::string path = write_image(dir, "game.d88", before).string();
  for (const auto& [layout, media] : std::vector<std::pair<std::string, uint8_t>>{
           {"2HD", 0x20}, {"2dd", 0x10}, {"1D", 0x00}, {"2HD", 0x20}, {"2D", 0x00}}) {
    SCOPED_TRACE(layout);
    const Bytes was = d88::read_file(path);
    const tool::Run r = toruvo({"set", path, "--media", layout});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes now = d88::read_file(path);
    EXPECT_EQ(now[0x1B], media);
    for (size_t at : differing(was, now)) EXPECT_EQ(at, 0x1Bu);
  }
  EXPECT_EQ(d88::read_file(path), before);
  // A file's flag needs a Disk-BASIC directory: refused, and why the disk is none is said.
  const tool::Run r = toruvo({"set", path, "#0", "--read-only", "on"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
  EXPECT_EQ(d88::read_file(path), before);
}

TEST(CliSet, BadValuesAreExitTwoAndChangeNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--name", "ABCDEFGHIJKLMNOPQ"},                 // 17 characters
      {"--name", "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84" "ABCDEFGHIJKLMN"},  // 17 with katakana
      {"--name", "caf\xC3\xA9"},                       // é: no character of the machine
      {"--name", "\xE6\xBC\xA2"},                      // a kanji
      {"--name", "A\tB"},                              // a control code
      {"--name", "\xFF"},                              // not UTF-8
      {"--write-protect", "maybe"},
      {"--write-protect", "ON"},
      {"--media", "3HD"},
      {"--read-only", "on"},                           // no ENTRY
      {"GAME"},                                        // ENTRY with nothing to set on it
      {"GAME", "--read-only", "yes"},
      {},                                              // nothing to set
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    d88::TempDir dir;
    const Bytes before = retail_disk();
    const std::string img = write_image(dir, "a.d88", before).string();
    std::vector<std::string> a = {"set", img};
    a.insert(a.end(), args.begin(), args.end());
    const tool::Run r = toruvo(a);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(d88::read_file(img), before);
  }
}

TEST(CliSet, ReadOnlyFlagOfAFileAndTheListingOfIt) {
  d88::TempDir dir;
  const Bytes before = retail_disk();
  const std::string img = write_image(dir, "a.d88", before).string();
  const size_t attr = attribute_offset(before, 0);
  ASSERT_EQ(before[attr], 0x80);
  tool::Run r = toruvo({"set", img, "GAME", "--read-only", "on", "-v"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, img + ": disk 1: GAME --read-only on (was off)\n");
  const Bytes on = d88::read_file(img);
  EXPECT_EQ(differing(before, on), std::vector<size_t>{attr});
  EXPECT_EQ(on[attr], 0x90);
  // 0x90 is a read-only BASIC program.
  const auto doc = nlohmann::json::parse(toruvo({"ls", "--json", img}).out);
  EXPECT_EQ(doc["entries"][0]["type"], "B");
  EXPECT_EQ(doc["entries"][0]["attr"], 0x90);
  EXPECT_EQ(doc["entries"][0]["flags"], nlohmann::json::array({"read-only"}));
  // A dry run says what it would set and writes nothing.
  r = toruvo({"set", img, "GAME", "--read-only", "off", "-n"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, img + ": disk 1: would set GAME --read-only off (now on)\n");
  EXPECT_EQ(d88::read_file(img), on);
  r = toruvo({"set", img, "GAME", "--read-only", "off"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(d88::read_file(img), before);
  // A file that is not there: exit 1, nothing written.
  r = toruvo({"set", img, "NOSUCH", "--read-only", "on"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(d88::read_file(img), before);
}

TEST(CliSet, OneDiskOfSeveralAndWhatFollowsTheLastKept) {
  d88::TempDir dir;
  const Bytes one = retail_disk();
  Bytes file = one;
  file.insert(file.end(), one.begin(), one.end());
  const Bytes tail = {0x1A, 0x1A, 0x00};
  file.insert(file.end(), tail.begin(), tail.end());
  const std::string img = write_image(dir, "two.d88", file).string();
  tool::Run r = toruvo({"set", img, "--disk", "2", "--write-protect", "on", "--name", "SIDE B"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes after = d88::read_file(img);
  const size_t base = one.size();
  std::vector<size_t> want;
  for (size_t i = 0; i < 17; ++i)
    if (after[base + i] != one[i]) want.push_back(base + i);
  want.push_back(base + 0x1A);
  EXPECT_EQ(differing(file, after), want);
  EXPECT_EQ(std::string(after.begin() + static_cast<long>(base), after.begin() + static_cast<long>(base) + 7),
            std::string("SIDE B\0", 7));
  r = toruvo({"set", img, "--disk", "3", "--write-protect", "on"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(d88::read_file(img), after);
}

TEST(CliSet, AMicroDiskKeepsNoFileFlags) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::Micro);
  w.add_micro_file("PROG", 0xFFFF, 0x0000, Bytes{0x00, 0x00, 0x00});
  const Bytes before = w.build();
  const std::string img = write_image(dir, "m.d88", before).string();
  const tool::Run r = toruvo({"set", img, "PROG", "--read-only", "on"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("N88-DISK BASIC"), std::string::npos) << r.err;
  EXPECT_EQ(d88::read_file(img), before);
}

#endif
