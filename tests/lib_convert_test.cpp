// convert and join as the library does them (lib/convert.h): a raw image's losses come back
// as messages (through the tool sink when they stop the write, else through the talk's
// notice sink), the layout of a disk that mounts in none comes from its header's media
// byte, and the messages about an input name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/convert.h"
#include "lib/say.h"
#include "tests/builder/d88_builder.h"

namespace {

// The tool sink kept for one test.
struct Told {
  MessageLog log;
  Told() { set_tool_sink(log.sink()); }
  ~Told() { set_tool_sink(MessageSink{nullptr, nullptr}); }
};

std::vector<uint16_t> ids(const MessageLog& log) {
  std::vector<uint16_t> v;
  for (const MessageRecord& r : log.list) v.push_back(r.id);
  return v;
}

std::string lines(const MessageLog& log) {
  std::string s;
  for (const MessageRecord& r : log.list)
    for (const std::string& l : record_lines(r, MSG_EN)) s += l + "\n";
  return s;
}

// A disk of no Disk BASIC (it mounts in no layout): track 0 alone, its sector 5 missing,
// the header named and write-protected, with the media byte given.
d88::Bytes unmountable(uint8_t media) {
  d88::Image img;
  img.name = "SCRATCH";
  img.write_protect = 0x10;
  img.media = media;
  img.tracks[0] = d88::standard_track(0, 0xE5);
  d88::remove_sector(img.tracks[0], 5);
  return d88::build(img);
}

TEST(LibConvert, RawLossesAreMessagesAndStopTheWriteUnlessForced) {
  d88::TempFile in(unmountable(0x00));
  const std::vector<uint16_t> losses = {MSG_CLI_LOSS_NAME, MSG_CLI_LOSS_PROTECT, MSG_CLI_LOSS_MISSING};
  struct Case {
    bool force, quiet;
    int status;
    bool told_as_notice, told_at_all;
  } cases[] = {
      {false, false, 1, false, true},  // refused: the losses and the refusal, to the tool sink
      {false, true, 1, false, true},   // -q does not hide what stops the write
      {true, false, 0, true, true},    // forced: the losses as notices, the image handed back
      {true, true, 0, false, false},   // forced and quiet: nothing told
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.force) + std::to_string(c.quiet));
    Told told;
    MessageLog notice, done;
    ConvertTalk talk;
    talk.notice = notice.sink();
    talk.done = done.sink();
    ConvertRequest r;
    r.in = in.path().string();
    r.out = "-";
    r.to = "RAW";
    r.force = c.force;
    r.quiet = c.quiet;
    std::string bytes;
    EXPECT_EQ(convert_disks(r, talk, &bytes), c.status);
    std::vector<uint16_t> want_tool, want_notice;
    if (c.told_at_all) (c.told_as_notice ? want_notice : want_tool) = losses;
    if (c.status != 0) want_tool.push_back(MSG_CLI_CONVERT_REFUSED);
    EXPECT_EQ(ids(told.log), want_tool);
    EXPECT_EQ(ids(notice), want_notice);
    EXPECT_TRUE(done.list.empty());  // nothing written to a file
    // Media byte 0x00: a 2D image, 40 cylinders of 2 sides of 16 sectors of 256 bytes.
    EXPECT_EQ(bytes.size(), c.status == 0 ? 327680u : 0u);
    if (c.status == 0) {
      EXPECT_EQ(bytes.substr(0, 256), std::string(256, '\xE5'));
      EXPECT_EQ(bytes.substr(4 * 256, 256), std::string(256, '\0'));  // sector 5, made up
    }
  }
}

TEST(LibConvert, ADiskThatMountsInNoLayoutTakesTheLayoutOfItsMediaByte) {
  struct Case {
    uint8_t media;
    const char* layout;  // --layout, overriding the media byte
    size_t size;
  } cases[] = {
      {0x00, "", 40 * 2 * 16 * 256},   // 2D
      {0x10, "", 80 * 2 * 16 * 256},   // 2DD
      {0x20, "", 77 * 2 * 26 * 256},   // 2HD
      {0x20, "1d", 35 * 1 * 16 * 256}, // the layout asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.media));
    d88::TempFile in(unmountable(c.media));
    Told told;
    ConvertRequest r;
    r.in = in.path().string();
    r.out = "-";
    r.to = "raw";
    r.layout = c.layout;
    r.force = true;
    r.quiet = true;
    std::string bytes;
    ASSERT_EQ(convert_disks(r, ConvertTalk(), &bytes), 0) << lines(told.log);
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(lines(told.log), "");
  }
}

TEST(LibConvert, JoinNamesTheInputItCannotOpenAndWritesNothing) {
  d88::TempDir dir;
  d88::TempFile good(unmountable(0x00));
  const std::string missing = (dir.path() / "missing.d88").string();
  const std::string out = (dir.path() / "joined.d88").string();
  Told told;
  std::vector<std::string> about;
  ConvertTalk talk;
  talk.about = [&about](const std::string& image, const Message& m) {
    if (m.id == MSG_CANNOT_OPEN) about.push_back(image);
  };
  JoinRequest r;
  r.out = out;
  r.inputs = {good.path().string(), missing};
  EXPECT_EQ(join_disks(r, talk), 1);
  EXPECT_EQ(about, std::vector<std::string>{missing});
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
