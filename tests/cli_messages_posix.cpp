// The language of the tool's messages: the locale's (LC_ALL, then LC_MESSAGES, then LANG;
// Japanese for ja*; LANGUAGE before it unless the locale is C), and --lang before or after
// the command over all of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;

TEST(CliLanguage, TheLocaleChoosesAndLangOverrides) {
  d88::TempDir dir;
  const fs::path bad = dir.path() / "bad.d88";
  ASSERT_TRUE(d88::write_file(bad, d88::Bytes(100, 0)));
  const std::string en = "toruvo: not a D88 image: the file holds 100 bytes, fewer than the 688 of a D88 header\n";
  const std::string ja = "toruvo: フォーマットが不正です: ファイルが100バイトしかなく、D88のヘッダ(688バイト)に足りません\n";
  const struct {
    std::string env;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"", {"ls", bad.string()}, en},
      {"LANG=C", {"ls", bad.string()}, en},
      {"LANG=ja_JP.UTF-8", {"ls", bad.string()}, ja},
      {"LANG=ja", {"ls", bad.string()}, ja},
      {"LANG=de_DE.UTF-8", {"ls", bad.string()}, en},
      {"LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8", {"ls", bad.string()}, ja},
      {"LC_ALL=C LC_MESSAGES=ja_JP.UTF-8", {"ls", bad.string()}, en},
      {"LC_ALL=ja_JP.eucJP LANG=C", {"ls", bad.string()}, ja},
      {"LC_ALL= LANG=ja_JP.UTF-8", {"ls", bad.string()}, ja},  // an empty variable counts as unset
      // LANGUAGE, as gettext reads it: the first language the tool has, unless the locale is C.
      {"LANGUAGE=ja LANG=en_US.UTF-8", {"ls", bad.string()}, ja},
      {"LANGUAGE=fr:ja_JP:en LANG=en_US.UTF-8", {"ls", bad.string()}, ja},
      {"LANGUAGE=en LANG=ja_JP.UTF-8", {"ls", bad.string()}, en},
      {"LANGUAGE=fr LANG=ja_JP.UTF-8", {"ls", bad.string()}, ja},
      {"LANGUAGE=ja LANG=C", {"ls", bad.string()}, en},
      {"LANGUAGE=ja LC_ALL=POSIX LANG=en_US.UTF-8", {"ls", bad.string()}, en},
      {"LANGUAGE=ja", {"ls", bad.string()}, en},
      {"LANGUAGE=jav:ja LANG=en_US.UTF-8", {"ls", bad.string()}, ja},
      {"LANGUAGE=ja LANG=de_DE.UTF-8", {"ls", bad.string(), "--lang", "en"}, en},
      {"LANG=ja_JP.UTF-8", {"ls", bad.string(), "--lang", "en"}, en},
      {"LANG=ja_JP.UTF-8", {"--lang", "en", "ls", bad.string()}, en},
      {"LANG=C", {"ls", "--lang=ja", bad.string()}, ja},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env);
    const tool::Run r = tool::toruvo_env(c.env, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  const tool::Run r = tool::toruvo({"ls", bad.string(), "--lang", "fr"});
  EXPECT_EQ(r.status, 2);
}
// Started with standard input closed, a command that reads "-" says so: the number 0 is
// then taken by no file the tool opens (the image itself would be read as the input).
TEST(CliStdin, AClosedStandardInputIsSaidToBeClosed) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("A", 0x00, d88::Bytes{'x', 0x1A});
  const fs::path img = dir.path() / "s.d88";
  ASSERT_TRUE(d88::write_file(img, w.build()));
  const d88::Bytes before = d88::read_file(img);
  const std::vector<std::vector<std::string>> commands = {
      {"put", img.string(), "-", "--type", "A", "--as", "IN"},
      {"put", img.string(), "-", "--type", "B", "--tokenize", "--as", "IN"},
      {"tokenize", "-", "-o", (dir.path() / "t.bas").string()},
      {"list", "-"},
      {"ls", "-"},
      {"check", "-"},
      {"info", "-"},
      {"view", "-", "A"},
  };
  for (const char* lang : {"en", "ja"}) {
    for (auto args : commands) {
      SCOPED_TRACE(args[0] + " " + args[1] + " " + lang);
      args.push_back("--lang");
      args.push_back(lang);
      // Redirections stand anywhere among the words of a command: this one closes the
      // tool's standard input.
      const tool::Run r = tool::toruvo_env("<&- LC_ALL=C", args);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string(lang) == "en" ? "standard input is closed" : "標準入力が閉じています"),
                std::string::npos)
          << r.err;
    }
  }
  EXPECT_EQ(d88::read_file(img), before);
  EXPECT_FALSE(fs::exists(dir.path() / "t.bas"));
}


// In Japanese a message of the Windows program keeps the program's text and is followed by
// the detail the English message gives: a header that does not fit its file, a FAT that does
// not mark its reserved clusters.
TEST(CliLanguage, JapaneseKeepsTheProgramsTextAndGivesTheDetail) {
  d88::TempDir dir;
  d88::Image cut = d88::VolumeWriter().to_image();
  cut.truncate_at = 200000;
  cut.disk_size = d88::kFull2DSize;  // the header of the whole disk
  const fs::path trunc = dir.path() / "trunc.d88";
  ASSERT_TRUE(d88::write_file(trunc, d88::build(cut)));
  d88::VolumeWriter plain;
  plain.set_fat(74, 0xFF);
  const fs::path nofat = dir.path() / "plain.d88";
  ASSERT_TRUE(d88::write_file(nofat, plain.build()));
  const struct {
    fs::path image;
    const char *en, *ja;
  } cases[] = {
      {trunc, "not a D88 image: the size in the header (348,848) differs from the file (200,000)",
       "フォーマットが不正です: ヘッダのサイズ(348,848)がファイルの大きさ(200,000)と違います"},
      {nofat, "not a Disk-BASIC disk: its FAT does not mark the reserved clusters",
       "Disk-BASICフォーマットではありません: FATが予約済みのクラスタを示していません"},
  };
  for (const auto& c : cases) {
    tool::Run r = tool::toruvo_env("LANG=ja_JP.UTF-8", {"ls", c.image.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toruvo: " + std::string(c.ja) + "\n");
    r = tool::toruvo_env("LANG=en_US.UTF-8", {"ls", c.image.string()});
    EXPECT_EQ(r.err, "toruvo: " + std::string(c.en) + "\n");
    r = tool::toruvo_env("LANG=ja_JP.UTF-8", {"ls", "--json", c.image.string()});
    EXPECT_EQ(nlohmann::json::parse(r.out)["error"], c.ja);
  }
  // The system's reason is given in Japanese too.
  const std::string none = (dir.path() / "none.d88").string();
  tool::Run r = tool::toruvo_env("LANG=ja_JP.UTF-8", {"ls", none});
  EXPECT_EQ(r.err, "toruvo: ファイルが開けません (そのようなファイルやフォルダはありません)\n");
  // A folder given as an image is named, in either language.
  r = tool::toruvo_env("LANG=ja_JP.UTF-8", {"ls", dir.path().string() + "/"});
  EXPECT_EQ(r.err, "toruvo: ファイルが開けません (" + dir.path().string() + "/はフォルダで、イメージではありません)\n");
  r = tool::toruvo({"ls", dir.path().string() + "/"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: cannot open the file: " + dir.path().string() + "/ is a folder, not an image\n");
}
#endif
