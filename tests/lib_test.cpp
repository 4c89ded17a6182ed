// The library the front ends share (lib/): a file opened from its bytes, its disk mounted
// and catalogued as records, the one JSON form of them, and messages kept as records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/catalog.h"
#include "lib/disks.h"
#include "lib/edit.h"
#include "lib/inside.h"
#include "lib/say.h"
#include "lib/text.h"
#include "lib/view.h"
#include "render/render.h"
#include "tests/builder/d88_builder.h"
#include "volume/space.h"

namespace {

TEST(LibMessages, ARecordKeepsItsTextsAndItsCauseAfterTheReport) {
  MessageLog log;
  std::vector<std::string> en, ja;
  {
    std::string path = "games/\x1b[2Jdisk.d88";  // a control code in a path is shown as '_'
    const Message why = make_message(MSG_REASON_TOO_LARGE, {kHostInputLimitMiB});
    const Message m = make_message(MSG_CLI_ABOUT, {path}, &why);
    en = message_lines(m, MSG_EN);
    ja = message_lines(m, MSG_JA);
    sink_report(log.sink(), m);
    path.assign(path.size(), 'x');  // the report's texts are gone
  }
  ASSERT_EQ(log.list.size(), 1u);
  EXPECT_EQ(record_lines(log.list[0], MSG_EN), en);
  EXPECT_EQ(record_lines(log.list[0], MSG_JA), ja);
  EXPECT_STREQ(record_code(log.list[0]), "file_error");
  ASSERT_EQ(en.size(), 1u);
  EXPECT_EQ(en[0].find('\x1b'), std::string::npos);
  EXPECT_NE(en[0].find("games/_[2Jdisk.d88"), std::string::npos) << en[0];
}

struct Opened {
  std::unique_ptr<Volume> vol = std::make_unique<Volume>();
  MessageLog log;
  std::vector<DiskSlot> disks;
  Media media;
  Opened() { vol->sink = log.sink(); }
  ~Opened() { close_volume(*vol); }
};

TEST(LibOpen, BytesInMemoryGiveTheirDiskAndItsCatalogueAsRecords) {
  d88::VolumeWriter w;
  w.disk_name = "GAMES";
  const d88::Bytes text = {'1', '0', ' ', 'E', 'N', 'D', '\r', '\n', 0x1A};
  w.add_file("READ  ME ", 0x00, text);
  w.add_file("CODE     ", 0x01, d88::n88_machine_file(0xC000, d88::Bytes(300, 0xC9)));
  const d88::Bytes image = w.build();

  Opened o;
  ASSERT_EQ(open_image_bytes(image.data(), image.size(), "games.d88", *o.vol, o.disks, o.media), 0);
  ASSERT_EQ(o.disks.size(), 1u);
  ASSERT_EQ(mount_disk_n(*o.vol, o.disks, 1), 0);
  EXPECT_TRUE(o.log.list.empty());
  DiskRecord d;
  catalog_record(*o.vol, "games.d88", 1, o.disks[0], Charset::Pc88, d);
  EXPECT_EQ(d.facts.name, "GAMES");
  EXPECT_STREQ(d.layout, "2D");
  EXPECT_EQ(d.free_clusters, free_clusters(o.vol->image, o.vol->fat));
  ASSERT_EQ(d.entries.size(), 2u);
  EXPECT_EQ(d.entries[0].name, "READ  ME");
  EXPECT_EQ(d.entries[0].dotted, "READ.ME");
  EXPECT_EQ(d.entries[0].type, 'A');
  EXPECT_EQ(d.entries[0].length, 9);  // the text up to its end mark
  EXPECT_EQ(d.entries[1].type, 'M');
  EXPECT_EQ(d.entries[1].addr, "C000-C12B");
  std::string json;
  catalog_json(d, json);
  EXPECT_EQ(json.rfind("{\"image\":\"games.d88\",\"disk\":1,\"disk_name\":\"GAMES\",\"media\":\"2D\"", 0), 0u) << json;
  EXPECT_NE(json.find("\"free_clusters\":" + std::to_string(d.free_clusters) + ","), std::string::npos);
  EXPECT_NE(json.find("{\"row\":1,\"name\":\"CODE\",\"dotted\":\"CODE\",\"type\":\"M\""), std::string::npos) << json;

  // The entry's stored bytes, as the disk holds them.
  std::string bytes;
  ASSERT_EQ(read_entry(*o.vol, *o.vol->catalog[0], bytes), 0);
  EXPECT_EQ(bytes.substr(0, text.size()), std::string(text.begin(), text.end()));
}

TEST(LibOpen, WhatIsNoDiskIsAMessageAndNothingOpen) {
  const struct {
    d88::Bytes bytes;
    uint16_t first;  // the first message
    uint16_t disk;   // 0: the file opens not; else the disk asked for
  } cases[] = {
      {d88::Bytes(1000, 0x41), MSG_BAD_FORMAT, 0},
      {d88::VolumeWriter().build(), MSG_NO_SUCH_DISK, 2},
  };
  for (const auto& c : cases) {
    Opened o;
    const int opened = open_image_bytes(c.bytes.data(), c.bytes.size(), "x", *o.vol, o.disks, o.media);
    if (c.disk == 0) {
      EXPECT_EQ(opened, 1);
      EXPECT_EQ(o.vol->image.file, nullptr);
    } else {
      ASSERT_EQ(opened, 0);
      EXPECT_EQ(mount_disk_n(*o.vol, o.disks, c.disk), 1);
    }
    ASSERT_FALSE(o.log.list.empty());
    EXPECT_EQ(o.log.list.back().id, c.first);
  }
}

// The Windows program opens and reads through the library in its own way (OpenWay all
// false): a file that is no image and a disk past the file's end are the one "not a D88
// image" of its boxes, nothing else is told, and an N88 attribute
// tells the type by the program's rule; the tool's way tells all it knows.
TEST(LibOpen, TheWindowsProgramsWayTellsWhatItsBoxesHaveAlwaysShown) {
  d88::VolumeWriter w;
  w.add_file("FLAGGED  ", 0x90, {0x00, 0x00, 0x1A});  // a BASIC program marked read-only
  const d88::Bytes disk = w.build();
  d88::Bytes past = disk;
  past.insert(past.end(), disk.begin(), disk.end() - 1000);  // the second disk cut short
  const struct {
    const char* what;
    d88::Bytes bytes;
    const char* suffix;
    unsigned disk;  // 0: the file opens not
    std::vector<uint16_t> all, program;  // the messages told in each way
  } cases[] = {
      {"sectors of no image", d88::Bytes(20 * 256, 0x41), ".2d", 0, {MSG_NOT_RAW_SIZE, MSG_BAD_FORMAT},
       {MSG_BAD_FORMAT}},
      {"a disk past the end", past, ".d88", 2, {MSG_DISK_PAST_END}, {MSG_BAD_FORMAT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const d88::TempFile file(c.bytes, c.suffix);
    for (const bool all : {true, false}) {
      OpenedFile f;
      if (!all) f.way = OpenWay{false, false, false};
      MessageLog log;
      const int opened = open_file(f, file.path().string(), log.sink());
      EXPECT_EQ(opened, c.disk == 0 ? 1 : 0);
      if (opened == 0) EXPECT_EQ(mount_file_disk(f, c.disk), 1);
      std::vector<uint16_t> told;
      for (const MessageRecord& r : log.list) told.push_back(r.id);
      EXPECT_EQ(told, all ? c.all : c.program);
      close_file(f);
    }
  }
  const d88::TempFile file(disk);
  for (const bool all : {true, false}) {
    OpenedFile f;
    if (!all) f.way = OpenWay{false, false, false};
    ASSERT_EQ(open_file(f, file.path().string(), MessageSink{nullptr, nullptr}), 0);
    ASSERT_EQ(mount_file_disk(f, 1), 0);
    std::vector<EntryRecord> rows;
    file_rows(f, Charset::Pc88, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].type, all ? 'B' : '?');  // 0x90: the tool by its kind bits, the program by its rule
    EXPECT_EQ(rows[0].program_name, "FLAGGED");
    close_file(f);
  }
}

// The Windows program's view of a file for its editors: machine language of attribute 1
// without its address header on either dialect (a Micro Disk Basic file too, whose view in
// the tool is every byte), and the program's own names of the file.
TEST(LibView, TheWindowsProgramsViewCutsTheHeaderOnEitherDialect) {
  d88::VolumeWriter w(d88::Dialect::Micro);
  w.add_micro_file("CON", 0xC000, 0xC000, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
  const d88::TempFile file(w.build());
  OpenedFile f;
  f.way = OpenWay{false, false, false};
  ASSERT_EQ(open_file(f, file.path().string(), MessageSink{nullptr, nullptr}), 0);
  ASSERT_EQ(mount_file_disk(f, 1), 0);
  std::vector<EntryRecord> rows;
  file_rows(f, Charset::Pc88, rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].program_file_name, "_CON");  // a device name made a plain file's
  ViewAsked a;
  a.request = VIEW_BINARY;
  a.plain = a.whole = true;
  std::string tool, program;
  View v;
  ASSERT_EQ(file_view(f, 0, a, v, tool), 0);
  a.skip = SKIP_BY_ATTR;
  ASSERT_EQ(file_view(f, 0, a, v, program), 0);
  ASSERT_GE(tool.size(), 6u);
  EXPECT_EQ(tool.substr(0, 6), std::string("\x01\x02\x03\x04\x05\x06"));  // every byte, in the tool
  EXPECT_EQ(program, tool.substr(4, rows[0].end - rows[0].start + 1));
  close_file(f);
}

// What the readers of UTF-8 over the one decoder make of text: a JSON string keeps each
// well-formed sequence and shows every byte of an ill-formed one as U+FFFD; a typed name
// takes ASCII and the half-width katakana as single bytes, nothing else.
TEST(LibUtf8, JsonStringsAndSingleByteNames) {
  struct Case {
    const char* text;
    const char* json;    // json_string's result without its quotes
    const char* single;  // to_single_byte's result; nullptr: refused
  };
  const Case cases[] = {
      {"HELLO.BAS", "HELLO.BAS", "HELLO.BAS"},
      {"\xEF\xBD\xB1\xEF\xBE\x9F", "\xEF\xBD\xB1\xEF\xBE\x9F", "\xB1\xDF"},  // ｱﾟ
      {"\xEF\xBD\xA0", "\xEF\xBD\xA0", nullptr},             // U+FF60: just before the katakana
      {"\xEF\xBE\xA0", "\xEF\xBE\xA0", nullptr},             // U+FFA0: just after them
      {"\xC2\xA5", "\xC2\xA5", nullptr},                       // ¥ has no single byte
      {"\xE6\xBC\xA2", "\xE6\xBC\xA2", nullptr},             // a kanji
      {"A\xFF" "B", "A\xEF\xBF\xBD" "B", nullptr},                  // a stray byte
      {"\xC0\x81", "\xEF\xBF\xBD\xEF\xBF\xBD", nullptr},   // longer than needed
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", nullptr},  // a surrogate
      {"\xEF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", nullptr},   // cut short
      {"a\"b\\", "a\\\"b\\\\", "a\"b\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string json;
    json_string(json, c.text);
    EXPECT_EQ(json, std::string("\"") + c.json + "\"");
    std::string single;
    const int r = to_single_byte(c.text, single);
    EXPECT_EQ(r, c.single ? 0 : 1);
    if (c.single) {
      EXPECT_EQ(single, c.single);
    }
  }
}

TEST(LibInside, TheClusterMapIsTheCataloguesChainsAndTheFreeFigureOfLs) {
  d88::VolumeWriter w;
  w.add_file("CODE     ", 0x01, d88::n88_machine_file(0xC000, d88::Bytes(5000, 0xC9)));  // 3 clusters
  w.add_file("TEXT     ", 0x00, d88::Bytes(300, 'A'));
  const d88::Bytes image = w.build();
  Opened o;
  ASSERT_EQ(open_image_bytes(image.data(), image.size(), "m.d88", *o.vol, o.disks, o.media), 0);
  ASSERT_EQ(mount_disk_n(*o.vol, o.disks, 1), 0);
  ClusterMap m;
  cluster_map(*o.vol, m);
  DiskRecord d;
  catalog_record(*o.vol, "m.d88", 1, o.disks[0], Charset::Pc88, d);
  EXPECT_EQ(m.layout, "2D");
  EXPECT_EQ(m.cluster_bytes, 2048u);
  ASSERT_EQ(m.kinds.size(), 160u);
  ASSERT_EQ(m.owner.size(), 160u);
  EXPECT_EQ(m.free, d.free_clusters);
  EXPECT_EQ(m.kinds[0], 'x');  // the IPL's cluster: free in the FAT, never taken
  EXPECT_EQ(m.kinds[74], 'r');
  EXPECT_EQ(m.free + m.used + m.reserved + 1, 160u);
  for (unsigned row = 0; row < 2; ++row) {
    unsigned mine = 0;
    for (size_t c = 0; c < m.owner.size(); ++c)
      if (m.owner[c] == static_cast<int>(row)) {
        ++mine;
        EXPECT_EQ(m.kinds[c], 'u') << c;
      }
    EXPECT_EQ(mine, d.entries[row].clusters) << row;
  }
}

TEST(LibInside, ATrackIsItsRecordsInTheFilesOrderAndTheirBytes) {
  d88::VolumeWriter w;
  const d88::Bytes image = w.build();
  OpenedFile f;
  MessageLog log;
  const std::string path = "t.d88";
  // Opened from its bytes, as open_file opens a file from its path.
  ASSERT_EQ(open_image_bytes(image.data(), image.size(), path.c_str(), f.vol, f.disks, f.media), 0);
  f.open = true;
  f.vol.sink = log.sink();
  ASSERT_EQ(mount_file_disk(f, 1), 0);
  TrackView v;
  ASSERT_EQ(track_view(f, 1, 37, v), 0);  // 2D's directory track: cylinder 18, head 1
  EXPECT_EQ(v.tracks.size(), 80u);
  ASSERT_EQ(v.records.size(), 16u);
  EXPECT_TRUE(v.irregular.empty());
  for (unsigned k = 0; k < 16; ++k) {
    EXPECT_EQ(v.records[k].h.c, 18);
    EXPECT_EQ(v.records[k].h.h, 1);
    EXPECT_EQ(v.records[k].h.r, k + 1);
  }
  // Sector 14 of the system track is the FAT: cluster 74 reserved.
  EXPECT_EQ(v.bytes[v.records[13].data_at + 74], FAT_RESERVED);
  EXPECT_EQ(track_view(f, 2, 0, v), 1);  // no second disk
  close_file(f);
}

}  // namespace
