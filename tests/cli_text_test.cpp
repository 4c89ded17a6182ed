// Text in UTF-8 both ways: what view --utf8 writes, tokenize and put read back to the
// disk's bytes; a character the machine cannot store is refused with its line and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

void write_text(const fs::path& p, const std::string& s) { ASSERT_TRUE(d88::write_file(p, Bytes(s.begin(), s.end()))); }

// A program line as the machine stores it: link (filled in later), number, body, 0x00.
void line(Bytes& p, unsigned number, const std::string& body) {
  p.push_back(0);
  p.push_back(0);
  p.push_back(static_cast<uint8_t>(number));
  p.push_back(static_cast<uint8_t>(number >> 8));
  p.insert(p.end(), body.begin(), body.end());
  p.push_back(0);
}

// Links the lines from `base` and adds the end mark.
Bytes linked(Bytes p, unsigned base) {
  size_t at = 0;
  while (at < p.size()) {
    size_t end = at + 4;
    while (p[end] != 0) ++end;
    const unsigned next = base + static_cast<unsigned>(end + 1);
    p[at] = static_cast<uint8_t>(next);
    p[at + 1] = static_cast<uint8_t>(next >> 8);
    at = end + 1;
  }
  p.push_back(0);
  p.push_back(0);
  return p;
}

}  // namespace

// Every sample program, and programs whose strings and comments hold the machine's own
// characters, listed with --utf8 and tokenized again are the bytes on the disk.
TEST(CliText, ViewUtf8ThenTokenizeGivesTheDisksBytes) {
  d88::TempDir dir;
  // PRINT "ｱｲｳ¥" : REM ♠♥ ─┼ 年月日
  Bytes n88;
  line(n88, 10, "\x91 \"\xB1\xB2\xB3\x5C\":\x8F \xE8\xE9 \x95\x8F \xF2\xF3\xF4");
  line(n88, 20, "\x91 \"\xDF\xA1\"");
  Bytes micro;
  line(micro, 10, "\x91 \"\xB6\xC5\x5C\x80\x87\"");
  d88::VolumeWriter a(d88::Dialect::N88), b(d88::Dialect::Micro);
  a.add_file("KANA", 0x80, linked(n88, 0x0001));
  b.add_micro_file("KANA", 0xFFFF, 0, linked(micro, 0x8021), 0x80);
  const fs::path own_n88 = dir.path() / "a.d88", own_micro = dir.path() / "b.d88";
  ASSERT_TRUE(d88::write_file(own_n88, a.build()));
  ASSERT_TRUE(d88::write_file(own_micro, b.build()));
  // The sample disks, copied: under Wine a path that starts with '/' would read as an option.
  const fs::path samples_dir = fs::path(TORUVO_SOURCE_DIR) / "samples";
  for (const char* f : {"n88.d88", "micro.d88"}) fs::copy_file(samples_dir / f, dir.path() / f);
  const std::string samples = dir.path().string() + std::string(1, fs::path::preferred_separator);
  const struct {
    std::string image, entry;
    bool micro;
  } cases[] = {
      {samples + "n88.d88", "DEMO", false},
      {samples + "micro.d88", "GUESS", true},
      {own_n88.string(), "KANA", false},
      {own_micro.string(), "KANA", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image + " " + c.entry);
    const tool::Run view = toruvo({"view", c.image, c.entry, "--utf8", "-o", (dir.path() / "p.txt").string(), "--force"});
    ASSERT_EQ(view.status, 0) << view.err;
    std::vector<std::string> args = {"tokenize", (dir.path() / "p.txt").string()};
    if (c.micro) args.push_back("--micro");
    const tool::Run tok = toruvo(args);
    ASSERT_EQ(tok.status, 0) << tok.err << slurp(dir.path() / "p.txt");
    const tool::Run ls = toruvo({"ls", "--json", c.image});
    const auto j = nlohmann::json::parse(ls.out);
    size_t length = 0;
    for (const auto& e : j["entries"])
      if (e["name"] == c.entry) length = e["length"];
    const std::string stored = toruvo({"export", c.image, c.entry}).out;
    EXPECT_EQ(tok.out, stored.substr(0, length));
  }
}

TEST(CliText, TokenizeReadsUtf8AndRefusesWhatTheMachineCannotStore) {
  d88::TempDir dir;
  const fs::path out = dir.path() / "p.tok";
  const struct {
    const char* text;
    std::vector<std::string> options;
    int status;
    std::string bytes_or_message;  // the program's first line body, or the message
  } cases[] = {
      {"10 PRINT \"ｱｲｳ\"\n", {}, 0, "\x91 \"\xB1\xB2\xB3\""},
      {"10 PRINT \"¥100\"\n", {}, 0, "\x91 \"\x5C" "100\""},
      {"10 PRINT \"\\1\"\n", {}, 0, "\x91 \"\x5C" "1\""},
      {"\xEF\xBB\xBF" "10 PRINT \"♠\"\n", {}, 0, "\x91 \"\xE8\""},  // a byte order mark first
      {"10 PRINT \"漢\"\n", {"--charset", "sjis"}, 0, "\x91 \"\x8A\xBF\""},
      {"10 PRINT \"\xB1\"\n", {"--charset", "raw"}, 0, "\x91 \"\xB1\""},
      {"10 END\n20 PRINT \"漢字\"\n", {}, 1,
       "p.bas: line 2, column 11: '漢' (U+6F22) is no character of the machine; nothing was written"},
      {"10 PRINT \"\xB1\"\n", {}, 0, "\x91 \"\xB1\""},  // not UTF-8: the machine's bytes
      {"10 PRINT \"\xB1\"\n", {"--charset", "pc88"}, 1,
       "p.bas: line 1, column 11: the byte 0xB1 is not UTF-8 (a file of the machine's 8-bit bytes: --charset raw); "
       "nothing was written"},
      {"10 PRINT \"♠\"\n", {"--charset", "sjis"}, 1,
       "p.bas: line 1, column 11: '♠' (U+2660) has no Shift-JIS code; nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_text(dir.path() / "p.bas", c.text);
    fs::remove(out);
    std::vector<std::string> args = {"tokenize", "p.bas", "-o", "p.tok"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const tool::Run r = toruvo(args, dir.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      const std::string p = slurp(out);
      ASSERT_GE(p.size(), 4u + c.bytes_or_message.size());
      EXPECT_EQ(p.substr(4, c.bytes_or_message.size()), c.bytes_or_message);
    } else {
      EXPECT_EQ(r.err, "toruvo: " + c.bytes_or_message + "\n");
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST(CliText, PutReadsTextFilesAsUtf8) {
  d88::TempDir dir;
  const fs::path img = dir.path() / "t.d88";
  ASSERT_EQ(toruvo({"mkdisk", img.string()}).status, 0);
  write_text(dir.path() / "memo.txt", "ｶﾀｶﾅ ♥\r\n");
  write_text(dir.path() / "prog.bas", "10 PRINT \"ﾃｽﾄ\"\n");
  tool::Run r = toruvo({"put", img.string(), (dir.path() / "memo.txt").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  r = toruvo({"put", img.string(), (dir.path() / "prog.bas").string(), "--tokenize"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toruvo({"view", img.string(), "#0"}).out, "\xB6\xC0\xB6\xC5 \xE9\r\n");
  EXPECT_EQ(toruvo({"view", img.string(), "#1", "--utf8"}).out, "10 PRINT \"ﾃｽﾄ\"\n");
  // A character the disk cannot hold: nothing is written.
  const Bytes before = d88::read_file(img);
  write_text(dir.path() / "bad.txt", "ok\r\n漢字\r\n");
  r = toruvo({"put", img.string(), (dir.path() / "bad.txt").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: " + (dir.path() / "bad.txt").string() +
                       ": line 2, column 1: '漢' (U+6F22) is no character of the machine; nothing was written\n");
  EXPECT_EQ(d88::read_file(img), before);
  r = toruvo({"put", img.string(), (dir.path() / "bad.txt").string(), "--charset", "sjis"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toruvo({"export", img.string(), "#2"}).out.substr(0, 9), "ok\r\n\x8A\xBF\x8E\x9A\r");
}
#endif  // TORUVO_CLI_PATH
