// The writing commands as the library does them (lib/write.h), on images held in memory:
// what each did or would do comes back as messages through the sinks of a WriteTalk, its
// refusals through the tool sink, and a refused change leaves the bytes as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/check.h"
#include "lib/disks.h"
#include "lib/say.h"
#include "lib/write.h"
#include "tests/builder/d88_builder.h"

namespace {

// The tool sink kept for one test.
struct Told {
  MessageLog log;
  Told() { set_tool_sink(log.sink()); }
  ~Told() { set_tool_sink(MessageSink{nullptr, nullptr}); }
};

// A WriteTalk whose sinks keep what they are given.
struct Talk {
  MessageLog done, notice, note;
  WriteTalk talk() {
    WriteTalk t;
    t.done = done.sink();
    t.notice = notice.sink();
    t.note = note.sink();
    return t;
  }
};

std::string lines(const MessageLog& log) {
  std::string s;
  for (const MessageRecord& r : log.list)
    for (const std::string& l : record_lines(r, MSG_EN)) s += l + "\n";
  return s;
}

// An N88 2D disk with a program and two text files.
std::string three_files() {
  d88::VolumeWriter w;
  w.add_file("GAME  BAS", ATTR_BASIC, d88::Bytes{0x01, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x00, 0x00});
  w.add_file("NOTE1    ", ATTR_ASCII, d88::Bytes{'A', '\r', '\n', 0x1A});
  w.add_file("NOTE2    ", ATTR_ASCII, d88::Bytes{'B', '\r', '\n', 0x1A});
  const d88::Bytes b = w.build();
  return std::string(b.begin(), b.end());
}

// The attribute byte of the entry named name9 on disk 1 of image, -1 when none.
int attr_of(const std::string& image, const std::string& name9) {
  auto vol = std::make_unique<Volume>();
  MessageLog quiet;
  vol->sink = quiet.sink();
  std::vector<DiskSlot> disks;
  Media media;
  int attr = -1;
  if (open_image_bytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), "w.d88", *vol, disks, media) == 0 &&
      mount_disk_n(*vol, disks, 1) == 0)
    for (unsigned r = 0; r < vol->catalog_count; ++r)
      if (name9 == vol->catalog[r]->name) attr = vol->catalog[r]->attr;
  close_volume(*vol);
  return attr;
}

TEST(LibWrite, SetTakesTheMediaByteAndAFilesReadOnlyFlagAndSaysWhatItSetAsData) {
  Told told;
  std::string image = three_files();
  const std::string before = image;
  SetRequest r;
  r.image = "w.d88";
  r.memory = &image;
  r.media = "2dd";
  r.read_only = "on";
  r.entry = "NOTE1";
  r.verbose = true;
  // A dry run says what it would set and leaves the bytes alone.
  {
    Talk t;
    r.dry_run = true;
    ASSERT_EQ(write_set(r, t.talk()), 0) << lines(told.log);
    EXPECT_EQ(image, before);
    EXPECT_EQ(lines(t.done),
              "w.d88: disk 1: would set --media 2DD (now 2D)\n"
              "w.d88: disk 1: would set NOTE1 --read-only on (now off)\n");
    EXPECT_EQ(lines(t.notice), "w.d88: nothing written (--dry-run)\n");
  }
  Talk t;
  r.dry_run = false;
  ASSERT_EQ(write_set(r, t.talk()), 0) << lines(told.log);
  EXPECT_TRUE(told.log.list.empty()) << lines(told.log);
  EXPECT_EQ(static_cast<uint8_t>(image[kD88MediaAt]), kLayouts[LAYOUT_2DD].media);
  EXPECT_EQ(attr_of(image, "NOTE1    ") & ATTR_READ_ONLY, ATTR_READ_ONLY);
  EXPECT_EQ(attr_of(image, "NOTE2    ") & ATTR_READ_ONLY, 0);
  ASSERT_EQ(t.done.list.size(), 2u);
  EXPECT_EQ(t.done.list[0].id, MSG_CLI_SET_DONE);
  EXPECT_EQ(lines(t.done), "w.d88: disk 1: --media 2DD (was 2D)\nw.d88: disk 1: NOTE1 --read-only on (was off)\n");
  EXPECT_TRUE(t.notice.list.empty());
}

TEST(LibWrite, SetRefusesAFlagOfAFileThatIsNotThereAndChangesNothing) {
  Told told;
  std::string image = three_files();
  const std::string before = image;
  SetRequest r;
  r.image = "w.d88";
  r.memory = &image;
  r.media = "2HD";
  r.read_only = "on";
  r.entry = "NOPE";
  Talk t;
  EXPECT_EQ(write_set(r, t.talk()), 1);
  EXPECT_EQ(image, before);
  ASSERT_EQ(told.log.list.size(), 1u);
  EXPECT_EQ(told.log.list[0].id, MSG_CLI_NO_SUCH_FILE);
  EXPECT_TRUE(t.done.list.empty());
}

TEST(LibWrite, PutAndRmOfSeveralFilesSayEachFileDoneInOrder) {
  Told told;
  std::string image = three_files();
  PutRequest put;
  put.image = "w.d88";
  put.memory = &image;
  put.verbose = true;
  for (const char* name : {"A1", "A2", "A3"}) {
    PutItem it;
    it.name = name;
    it.type = 'A';
    it.bytes = "TEXT\r\n";
    it.source = std::string(name) + ".txt";
    put.items.push_back(it);
  }
  Talk t;
  ASSERT_EQ(write_put(put, t.talk()), 0) << lines(told.log);
  EXPECT_EQ(lines(t.done),
            "put A1.txt as A1 (type A, 7 bytes)\nput A2.txt as A2 (type A, 7 bytes)\nput A3.txt as A3 (type A, 7 bytes)\n");
  EXPECT_NE(attr_of(image, "A3       "), -1);

  // A pattern's files are told as they are removed, unless quiet.
  struct Case { bool quiet; const char* said; };
  for (const Case& c : {Case{false, "deleted A1\ndeleted A2\ndeleted A3\n"}, Case{true, ""}}) {
    SCOPED_TRACE(c.quiet);
    std::string copy = image;
    RmRequest rm;
    rm.image = "w.d88";
    rm.memory = &copy;
    rm.names = {"A*"};
    Talk r;
    WriteTalk talk = r.talk();
    talk.quiet = c.quiet;
    ASSERT_EQ(write_rm(rm, talk), 0) << lines(told.log);
    EXPECT_EQ(lines(r.done), c.said);
    EXPECT_EQ(attr_of(copy, "A1       "), -1);
    EXPECT_NE(attr_of(copy, "NOTE1    "), -1);
  }
}

TEST(LibWrite, AFailedBatchTellsTenOfItsFaultsEachAsNothingWrittenThenHowManyMore) {
  Told told;
  std::string image = three_files();
  const std::string before = image;
  PutRequest put;
  put.image = "w.d88";
  put.memory = &image;
  for (int i = 0; i < 13; ++i) {
    PutItem it;
    it.name = "BAD NAME " + std::to_string(i);  // a space inside: no name of the disk
    it.type = 'A';
    it.bytes = "X\r\n";
    it.source = "f" + std::to_string(i);
    put.items.push_back(it);
  }
  Talk t;
  EXPECT_EQ(write_put(put, t.talk()), 1);
  EXPECT_EQ(image, before);
  ASSERT_EQ(told.log.list.size(), 11u) << lines(told.log);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(told.log.list[i].id, MSG_CLI_NOTHING_WRITTEN);
  EXPECT_EQ(told.log.list[10].id, MSG_CLI_MORE_ERRORS);
  EXPECT_NE(lines(told.log).find("... and 3 more errors, not listed"), std::string::npos) << lines(told.log);
  EXPECT_TRUE(t.done.list.empty());
}

}  // namespace
