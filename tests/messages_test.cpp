// The table of named messages: every message has a code and both texts, the Japanese text
// names the same details as the English one, and the details are put in as written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/message.h"

namespace {

// A message whose four details are texts that show where each was put.
Message marked(uint16_t id) { return make_message(id, {"<1>", "<2>", "<3>", "<4>"}); }

TEST(Messages, EveryMessageHasACodeAndBothTextsWithTheSameDetails) {
  for (uint16_t id = 0; id < MSG_COUNT; ++id) {
    SCOPED_TRACE(id);
    const std::string code = msg_code(id);
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos) << code;
    const Message m = marked(id);
    const std::string en = msg_text(m, MSG_EN), ja = msg_text(m, MSG_JA);
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(ja.empty());
    EXPECT_EQ(en.find('{'), std::string::npos) << en;
    if (program_shows(id)) continue;  // Japanese: the Windows program's own text (below)
    for (const char* mark : {"<1>", "<2>", "<3>", "<4>"})
      EXPECT_EQ(en.find(mark) != std::string::npos, ja.find(mark) != std::string::npos) << en << " / " << ja;
  }
}

// A message of the Windows program keeps the program's text in Japanese and gives every
// detail the English text gives, after it where the program's text has it not; a number
// the program shows in hexadecimal counts.
TEST(Messages, TheProgramsJapaneseTextsGiveTheDetailsOfTheEnglish) {
  for (uint16_t id = 0; id < MSG_COUNT; ++id) {
    if (!program_shows(id)) continue;
    SCOPED_TRACE(id);
    const Message m = make_message(id, {201u, 202u, 203u});
    const std::string en = msg_text(m, MSG_EN), ja = msg_text(m, MSG_JA);
    const std::string hex[] = {"c9", "ca", "cb"};
    for (unsigned k = 0; k < 3; ++k) {
      const std::string dec = std::to_string(201 + k);
      if (en.find(dec) == std::string::npos) continue;
      EXPECT_TRUE(ja.find(dec) != std::string::npos || ja.find("CL=" + hex[k]) != std::string::npos)
          << en << " / " << ja;
    }
  }
  const struct {
    Message m;
    const char* ja;
  } cases[] = {
      {make_message(MSG_OS_TYPE_ERROR, {3u}), "OS_TYPEエラー: Disk-BASICの種類3は不明です"},
      {make_message(MSG_NOT_DISK_BASIC), "Disk-BASICフォーマットではありません: FATが予約済みのクラスタを示していません"},
      {make_message(MSG_FILE_READ_ERROR, {75u, 37u, 14u}),
       "File Read error: トラック37のセクタ14の途中でイメージが終わっています(クラスタ75)"},
      {make_message(MSG_SECTOR_NOT_FOUND, {75u, 37u, 14u}), "read_cl(): Sector not found CL=75 TR=37 R=14"},
      {make_message(MSG_BAD_FORMAT), "フォーマットが不正です"},
  };
  for (const auto& c : cases) EXPECT_EQ(msg_text(c.m, MSG_JA), c.ja);
}

TEST(Messages, DetailsArePutInAsTheTextAsks) {
  const struct {
    Message m;
    MsgLang lang;
    const char* text;
  } cases[] = {
      {make_message(MSG_SIZE_PAST_FILE, {348848u, 200000u}), MSG_EN,
       "the size in the header (348,848) differs from the file (200,000)"},
      {make_message(MSG_FILE_TOO_SHORT, {100u}), MSG_EN, "the file holds 100 bytes, fewer than the 688 of a D88 header"},
      {make_message(MSG_SIZE_PAST_FILE, {1000u, 999u}), MSG_JA, "ヘッダのサイズ(1,000)がファイルの大きさ(999)と違います"},
      {make_message(MSG_BAD_MEDIA_BYTE, {0x3Fu}), MSG_EN,
       "the media byte of the header (at 0x1B) is 0x3F, not 0x00, 0x10 or 0x20"},
      {make_message(MSG_NO_SUCH_DISK, {3u, 1u}), MSG_EN, "no disk 3 in the image (it holds 1 disk)"},
      {make_message(MSG_NO_SUCH_DISK, {3u, 2u}), MSG_EN, "no disk 3 in the image (it holds 2 disks)"},
      {make_message(MSG_NAME_BAD_CHAR, {':'}), MSG_EN, "the character ':' cannot stand in a file name"},
      {make_message(MSG_DISK_FULL, {disk_name_arg("\xB6\xC5"), 3u, 2u}), MSG_EN, "disk full: ｶﾅ needs 3 clusters, 2 free"},
      {make_message(MSG_SECTOR_NOT_FOUND, {75u, 37u, 14u}), MSG_EN, "sector 14 of track 37 missing (cluster 75)"},
      // Japanese for a message of the Windows program: its own text, as UTF-8.
      {make_message(MSG_SECTOR_NOT_FOUND, {75u, 37u, 14u}), MSG_JA, "read_cl(): Sector not found CL=75 TR=37 R=14"},
      {make_message(MSG_CLUSTER_OUT_OF_RANGE, {0xA0u}), MSG_JA, "ｸﾗｽﾀ番号が領域外です CL=a0"},
      {make_message(MSG_FAT_UNREADABLE), MSG_JA, "FATが読み込めません"},
      // An optional part stands only when its details are there.
      {make_message(MSG_CLI_STDOUT_FAILED), MSG_EN, "standard output: write error"},
      {make_message(MSG_CLI_STDOUT_FAILED, {"No space left on device"}), MSG_EN,
       "standard output: write error (No space left on device)"},
  };
  for (const auto& c : cases) EXPECT_EQ(msg_text(c.m, c.lang), c.text);
}

// The Windows program's boxes: a cause it shows comes first, one it does not is left out.
TEST(Messages, TheWindowsProgramShowsItsOwnTextsInItsOrder) {
  const Message read = make_message(MSG_SECTOR_NOT_FOUND, {75u, 37u, 14u});
  const Message size = make_message(MSG_SIZE_PAST_FILE, {1000u, 999u});
  std::vector<std::string> boxes;
  auto record = [](void* to, const char* sjis) { static_cast<std::vector<std::string>*>(to)->push_back(sjis); };
  program_texts(make_message(MSG_FAT_UNREADABLE, {}, &read), record, &boxes);
  program_texts(make_message(MSG_BAD_FORMAT, {}, &size), record, &boxes);
  // The details the tool's Japanese adds are not in the boxes.
  program_texts(make_message(MSG_OS_TYPE_ERROR, {3u}), record, &boxes);
  program_texts(make_message(MSG_FILE_READ_ERROR, {75u, 37u, 14u}), record, &boxes);
  EXPECT_EQ(boxes, (std::vector<std::string>{"read_cl(): Sector not found CL=75 TR=37 R=14",
                                             "FAT\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1",
                                             kMsgBadFormat, "OS_TYPE\x83G\x83\x89\x81[", "File Read error"}));
}

}  // namespace
