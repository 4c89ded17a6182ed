// How the tool answers a person at the command line: help that describes the tool and each
// command, usage errors that say what is wrong as a person would put it, with the
// command's usage line and where to read more, and the exit statuses 0, 1 and 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace {

using tool::toruvo;

// The usage line a usage error of cmd ends with: the first line of `toruvo help CMD`, then
// where to read more.
std::string usage_of(const std::string& cmd) {
  const std::string help = toruvo({"help", cmd}).out;
  return help.substr(0, help.find('\n') + 1) + "`toruvo help " + cmd + "` describes it.\n";
}

TEST(CliUsage, TheToolAndEachCommandDescribeThemselves) {
  const std::vector<std::vector<std::string>> about_tool = {{}, {"help"}, {"--help"}, {"-h"}};
  for (const auto& args : about_tool) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("toruvo looks inside floppy-disk images", 0), 0u) << r.out;
    for (const char* line : {"\nCommands:\n", "\n  put       Add files to a disk, all or none.\n",
                             "\nExit status: 0 all well, 1 findings or a failure of the work, 2 a usage error.\n"})
      EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // help CMD and CMD --help: the command's own usage line first, then what it does.
  for (const auto& args : std::vector<std::vector<std::string>>{{"help", "put"}, {"put", "--help"}, {"put", "-h"}}) {
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: toruvo put IMAGE FILE... [--disk N]", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nAdd files to a disk, all or none.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n  --as NAME "), std::string::npos) << r.out;
  }
  const tool::Run ja = tool::toruvo_lang("ja", {"help"});
  EXPECT_EQ(ja.status, 0);
  EXPECT_NE(ja.out.find("\nコマンド:\n"), std::string::npos) << ja.out;
}

TEST(CliUsage, ErrorsSayWhatIsWrongAndShowTheUsageLine) {
  const std::string view = usage_of("view"), ls = usage_of("ls");
  ASSERT_EQ(view.rfind("usage: toruvo view IMAGE ENTRY [--disk N]", 0), 0u) << view;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"frob"}, "toruvo: unknown command frob; `toruvo help` lists them\n"},
      {{"help", "frob"}, "toruvo: unknown command frob; `toruvo help` lists them\n"},
      {{"--frob"}, "toruvo: unknown option --frob; `toruvo help` lists the commands and options\n"},
      {{"view", "x.d88", "A", "--disk", "0"}, "toruvo: --disk counts from 1\n" + view},
      {{"view", "x.d88", "A", "--disk", "two"},
       "toruvo: --disk takes the number of a disk, counted from 1\n" + view},
      {{"view", "x.d88", "A", "--disk"}, "toruvo: --disk needs a value\n" + view},
      {{"view", "x.d88"}, "toruvo: ENTRY missing\n" + view},
      {{"view", "x.d88", "A", "B"}, "toruvo: one argument too many: B\n" + view},
      {{"view", "x.d88", "A", "--frob"}, "toruvo: unknown option --frob\n" + view},
      {{"view", "x.d88", "A", "--text", "--binary"},
       "toruvo: --text and --binary exclude each other\n" + view},
      {{"view", "x.d88", "A", "--charset", "latin1"}, "toruvo: --charset is pc88 or sjis\n" + view},
      {{"view", "x.d88", "A", "--lang", "fr"}, "toruvo: --lang is en or ja\n" + view},
      {{"ls"}, "toruvo: IMAGE missing\n" + ls},
      {{"ls", "x.d88", "-l", "--json"}, "toruvo: -l and --json exclude each other\n" + ls},
      // In Japanese, the same.
      {{"view", "x.d88", "A", "--disk", "0", "--lang", "ja"},
       "toruvo: --diskは1から数えます\n" + view.substr(0, view.find('\n') + 1) + "詳しくは `toruvo help view` を見てください。\n"},
      {{"--lang", "ja", "frob"}, "toruvo: frobというコマンドはありません。コマンドの一覧は `toruvo help` にあります\n"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what);
    const tool::Run r = toruvo(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

// A command and its operands and nothing else, the commonest command lines, are read without
// the parser; each answers as the parser's reading of the same words does (an option that
// changes nothing, --lang in the language already chosen, hands them to the parser), in
// English and in Japanese: output, messages and status, good input and bad.
TEST(CliUsage, ACommandWithOnlyItsOperandsAnswersAsParsed) {
  d88::TempDir dir;
  const d88::Bytes program = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00,
                              0x20, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
  d88::VolumeWriter disk(d88::Dialect::N88);
  disk.add_file("HELLO", 0x80, program);
  disk.add_file("NOTE", 0x00, {'A', 'B', '\r', '\n', 0x1A});
  const d88::Bytes one = disk.build();
  d88::Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  ASSERT_TRUE(d88::write_file(dir.path() / "a.d88", one));
  ASSERT_TRUE(d88::write_file(dir.path() / "two.d88", two));
  ASSERT_TRUE(d88::write_file(dir.path() / "p.bas", program));
  ASSERT_TRUE(d88::write_file(dir.path() / "junk.bas", d88::Bytes(40, 0x41)));
  const std::string text = "10 PRINT \"HI\"\r\n20 END\r\n", bad = "10 PRINT \"\xE6\xBC\xA2\"\r\n";
  ASSERT_TRUE(d88::write_file(dir.path() / "p.txt", d88::Bytes(text.begin(), text.end())));
  ASSERT_TRUE(d88::write_file(dir.path() / "bad.txt", d88::Bytes(bad.begin(), bad.end())));
  const std::vector<std::vector<std::string>> lines = {
      {"list", "p.bas"},        {"list", "junk.bas"},        {"list", "none.bas"},     {"list", "."},
      {"list", "a.d88"},        {"tokenize", "p.txt"},       {"tokenize", "bad.txt"},  {"tokenize", "none.txt"},
      {"view", "a.d88", "hello"}, {"view", "a.d88", "note"}, {"view", "a.d88", "none"}, {"view", "a.d88", "#2"},
      {"view", "two.d88", "2:hello"}, {"view", "two.d88", "3:hello"}, {"view", "two.d88", "0:hello"},
      {"view", "none.d88", "hello"}, {"export", "a.d88", "hello"}, {"export", "two.d88", "2:note"},
      {"ls", "a.d88"},          {"ls", "a.d88", "two.d88", "none.d88"}, {"info", "a.d88"}, {"check", "two.d88"},
      {"hash", "a.d88", "none.d88"},
  };
  for (const auto& args : lines) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    SCOPED_TRACE(what);
    const tool::Run plain = toruvo(args, dir.path()), parsed = tool::toruvo_lang("en", args, dir.path());
    EXPECT_EQ(plain.status, parsed.status);
    EXPECT_EQ(plain.out, parsed.out);
    EXPECT_EQ(plain.err, parsed.err);
#ifndef _WIN32
    const tool::Run ja = tool::toruvo_env("LANG=ja_JP.UTF-8", args, dir.path());
    const tool::Run ja_parsed = tool::toruvo_lang("ja", args, dir.path());
    EXPECT_EQ(ja.status, ja_parsed.status);
    EXPECT_EQ(ja.out, ja_parsed.out);
    EXPECT_EQ(ja.err, ja_parsed.err);
#endif
  }
}

}  // namespace
#endif
