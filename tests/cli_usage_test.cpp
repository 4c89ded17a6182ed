// How the tool answers a person at the command line: help that describes the tool and each
// command, usage errors that say what is wrong as a person would put it, with the
// command's usage line and where to read more, and the exit statuses 0, 1 and 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
#endif
