// The table of named messages: every message has a code and both texts, the Japanese text
// names the same details as the English one, and the details are put in as written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/message.h"
#include "host/text.h"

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

// The Windows program's own texts come from the table, each the very text its boxes,
// dialogs, list and menus have always shown (the program makes the Shift-JIS wide with
// code page 932); in Japanese the table gives that same text. Every one of them is here.
TEST(Messages, TheWindowsProgramsOwnTextsAreTheTextsItHasAlwaysShown) {
  const struct {
    uint16_t id;
    const char* shown;
  } cases[] = {
      {MSG_WIN_CAPTION, "Toruvo"},
      {MSG_WIN_NO_TEXT_EDITOR, "テキストエディタが設定されていません"},
      {MSG_WIN_NO_BINARY_EDITOR, "バイナリエディタが設定されていません"},
      {MSG_WIN_NO_MEMORY, "メモリ確保できません"},
      {MSG_WIN_OVERWRITE, "ファイルが存在しています。上書きしますか？"},
      {MSG_WIN_OVERWRITE_CAPTION, "上書確認"},
      {MSG_WIN_SCRATCH_TOO_LONG, "作業フォルダのパスが長すぎます"},
      {MSG_WIN_REGISTRY, "レジストリの設定エラー"},
      {MSG_WIN_NO_SYSTEM_TEXT, "(the system has no text for this error)"},
      {MSG_WIN_OPEN_TITLE, "OpenFile"},
      {MSG_WIN_OPEN_NAME, "*.D88"},
      {MSG_WIN_OPEN_FILTER,
       "DiskImage (*.D88)|*.D88|Raw, D77, archive (*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ)|"
       "*.2D;*.2DD;*.2HD;*.1D;*.D77;*.ZIP;*.GZ|Tape (*.CMT;*.T88)|*.CMT;*.T88|All Files (*.*)|*.*|"},
      {MSG_WIN_EXPORT_TITLE, "Export File"},
      {MSG_WIN_EXPORT_FILTER, "All Files||"},
      {MSG_WIN_TEXT_EDITOR_TITLE, "ﾃｷｽﾄｴﾃﾞｨﾀ選択"},
      {MSG_WIN_BINARY_EDITOR_TITLE, "ﾊﾞｲﾅﾘｴﾃﾞｨﾀ選択"},
      {MSG_WIN_EDITOR_NAME, "*.exe"},
      {MSG_WIN_EDITOR_FILTER, "Application (*.exe)|*.EXE|All Files (*.*)|*.*|"},
      {MSG_WIN_COLUMN_NAME, "Filename"},
      {MSG_WIN_COLUMN_ATTR, "Attr"},
      {MSG_WIN_COLUMN_SIZE, "Size"},
      {MSG_WIN_COLUMN_ADDR, "Addr"},
      {MSG_WIN_LIST_FONT, "ＭＳ ゴシック"},
      {MSG_WIN_NO_NAME, "no name"},
      {MSG_WIN_TAPE_CMT, "Cassette tape (CMT)"},
      {MSG_WIN_TAPE_T88, "Cassette tape (T88)"},
      {MSG_WIN_MENU_VIEW_BINARY, "View(Binary)"},
      {MSG_WIN_MENU_VIEW_TEXT, "View(Text)"},
      {MSG_WIN_MENU_RENAME, "Rename"},
      {MSG_WIN_MENU_DELETE, "Delete"},
      {MSG_WIN_MENU_EXPORT, "Export"},
      {MSG_WIN_MENU_CLOSE, "Close"},
  };
  std::set<uint16_t> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(msg_code(c.id));
    seen.insert(c.id);
    const Message m = make_message(c.id);
    ASSERT_TRUE(program_shows(c.id));
    char sjis[512];
    const size_t n = program_text(m, sjis, sizeof sjis);
    std::string utf8;
    sjis_to_utf8(sjis, n, utf8);
    EXPECT_EQ(utf8, c.shown);
    EXPECT_EQ(msg_text(m, MSG_JA), c.shown);
  }
  // The texts the program composes: the first line of a system error's box, and the disk
  // selector's items (their details UTF-8, the table's text as it stands in both languages).
  const struct {
    Message m;
    const char* shown;
  } composed[] = {
      {make_message(MSG_WIN_SYSTEM_ERROR, {5u, 5u}), "ErrNo=5($5)"},
      {make_message(MSG_WIN_SYSTEM_ERROR, {31u, 31u}), "ErrNo=31($1f)"},
      {make_message(MSG_WIN_DISK_ITEM, {2u, "2HD", "no name"}), "2: 2HD, no name"},
      {make_message(MSG_WIN_DISK_ITEM, {1u, "2D", "ｹﾞｰﾑ", "disks/b.d88"}), "1: 2D, ｹﾞｰﾑ (disks/b.d88)"},
  };
  for (const auto& c : composed) {
    SCOPED_TRACE(msg_code(c.m.id));
    seen.insert(c.m.id);
    if (program_shows(c.m.id)) {
      char sjis[512];
      EXPECT_STREQ((program_text(c.m, sjis, sizeof sjis), sjis), c.shown);
    } else {
      EXPECT_EQ(msg_text(c.m, MSG_EN), c.shown);
      EXPECT_EQ(msg_text(c.m, MSG_JA), c.shown);
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(MSG_COUNT - MSG_WIN_CAPTION));
}

}  // namespace
