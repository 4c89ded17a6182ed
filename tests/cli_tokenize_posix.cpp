// toruvo tokenize: the program file on stdout or in a file, the dialect option, and a
// refused text that leaves no output file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using tool::slurp;
using tool::toruvo;

namespace {

void write_text(const fs::path& p, const std::string& s) {
  d88::write_file(p, d88::Bytes(s.begin(), s.end()));
}

}  // namespace

TEST(CliTokenize, WritesTheProgramFileOfEachDialect) {
  d88::TempDir dir;
  write_text(dir.path() / "p.bas", "10 PRINT \"HI\"\r\n20 GOTO 10\r\n");
  // The length 23 is passed because the bytes contain NULs, and a plain C string would end after
  // the first byte. Each line starts with a two-byte link to the next line, low byte first, then
  // its line number. The first line takes 11 bytes and links to 0x0C, which is 1 + 11; the second
  // takes 10 and links to 0x16, which is 1 + 21. Two zero bytes close the program.
  const std::string n88("\x0C\x00\x0A\x00\x91\x20\"HI\"\x00\x16\x00\x14\x00\x89\x20\x0E\x0A\x00\x00\x00\x00", 23);
  tool::Run r = toruvo({"tokenize", (dir.path() / "p.bas").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, n88);
  EXPECT_EQ(r.err, "");

  r = toruvo({"tokenize", "p.bas", "--micro", "-o", "p.tok"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string micro = slurp(dir.path() / "p.tok");
  // Equal sizes put the links of both dialects at the same offsets, 0 and 11, which the substr
  // calls below rely on.
  ASSERT_EQ(micro.size(), n88.size());
  EXPECT_EQ(micro.substr(0, 2), "\x2C\x80");                  // 0x8021 + 11
  EXPECT_EQ(micro.substr(11, 2), "\x36\x80");                 // 0x8021 + 21
  EXPECT_EQ(micro.substr(micro.size() - 2), std::string(2, '\0'));

  // An existing output is kept without --force.
  r = toruvo({"tokenize", "p.bas", "-o", "p.tok"}, dir.path());
  // This run asks for the default dialect, whose bytes differ from the stored ones, so an
  // overwrite could not go unnoticed in the comparison below.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(slurp(dir.path() / "p.tok"), micro);
  r = toruvo({"tokenize", "p.bas", "-o", "p.tok", "--force"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir.path() / "p.tok"), n88);
}

// A program exported from a sample disk, listed by `list` and tokenized again, is the
// program as the disk holds it (up to its end mark; the sectors' zeros follow).
TEST(CliTokenize, ListThenTokenizeGivesTheSampleProgramsBack) {
  struct Case {
    const char* disk;
    const char* entry;
    const char* dialect;  // "" or "--micro"
  };
  const Case cases[] = {{"n88.d88", "DEMO", ""}, {"micro.d88", "GUESS", "--micro"}};
  for (const Case& c : cases) {
    d88::TempDir dir;
    const std::string disk = (fs::path(TORUVO_SOURCE_DIR) / "samples" / c.disk).string();
    ASSERT_EQ(toruvo({"export", disk, c.entry, "-o", "p.tok"}, dir.path()).status, 0);
    std::vector<std::string> list = {"list", "p.tok", "-o", "p.txt"};
    if (*c.dialect) list.push_back(c.dialect);
    tool::Run r = toruvo(list, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // The listing's bytes are the machine's: read so with --charset raw and without it.
    for (bool raw : {true, false}) {
      std::vector<std::string> tokenize = {"tokenize", "p.txt", "-o", "again.tok", "--force"};
      if (raw) tokenize.insert(tokenize.end(), {"--charset", "raw"});
      if (*c.dialect) tokenize.push_back(c.dialect);
      r = toruvo(tokenize, dir.path());
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string stored = slurp(dir.path() / "p.tok");
      const std::string again = slurp(dir.path() / "again.tok");
      ASSERT_LE(again.size(), stored.size()) << c.entry;
      EXPECT_EQ(again, stored.substr(0, again.size())) << c.entry;
      EXPECT_EQ(stored.find_first_not_of('\0', again.size()), std::string::npos) << c.entry;
    }
  }
}

TEST(CliTokenize, ARefusedTextWritesNothing) {
  d88::TempDir dir;
  write_text(dir.path() / "bad.bas", "10 END\r\n20 A=[1]\r\n");
  tool::Run r = toruvo({"tokenize", "bad.bas", "-o", "bad.tok"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: bad.bas: line 2: '[' cannot stand outside a string or a comment\n");
  EXPECT_FALSE(fs::exists(dir.path() / "bad.tok"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A loader listing of CR LF lines whose last line is a stray "-": refused, naming the
  // line, by tokenize and by put --tokenize, which leaves the disk as it was.
  write_text(dir.path() / "bad.bas", "10 READ A$\r\n20 DATA 3E,2F\r\n-\r\n");
  r = toruvo({"tokenize", "bad.bas", "-o", "bad.tok"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "toruvo: bad.bas: line 3: the line does not begin with a line number (the machine says Direct "
            "statement in file)\n");
  EXPECT_FALSE(fs::exists(dir.path() / "bad.tok"));
  ASSERT_EQ(toruvo({"mkdisk", "a.d88"}, dir.path()).status, 0);
  const std::string blank = slurp(dir.path() / "a.d88");
  r = toruvo({"put", "a.d88", "bad.bas", "--tokenize"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.bas: line 3: the line does not begin with a line number"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(dir.path() / "a.d88"), blank);
  fs::remove(dir.path() / "a.d88");

  r = toruvo({"tokenize", "missing.bas"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "toruvo: missing.bas: No such file or directory\n");
  EXPECT_EQ(toruvo({"tokenize"}).status, 2);
}
// Without --charset a text is read as UTF-8 of the machine's characters where it reads so,
// and otherwise as the machine's own bytes (a text the machine saved, a plain listing);
// -v says which; --charset forces either reading. put of an ASCII file reads alike.
TEST(CliTokenize, TheMachinesOwnBytesAreReadWithoutAnOption) {
  d88::TempDir dir;
  struct Case {
    const char* what;
    std::string text;     // the file's bytes: one line, 10 PRINT "..."
    const char* charset;  // nullptr: none given
    std::string string;   // the bytes stored between the quotes, or empty: refused
    const char* said;     // what -v or the refusal says, after "toruvo: t.txt: "
  };
  const Case cases[] = {
      {"UTF-8 katakana", "\xEF\xBD\xB6\xEF\xBE\x85", nullptr, "\xB6\xC5", "read as UTF-8 of the machine's characters"},
      {"ASCII", "HI", nullptr, "HI", "read as UTF-8 of the machine's characters"},
      {"the machine's bytes, not UTF-8", "\xB6\xC5\xE0", nullptr, "\xB6\xC5\xE0",
       "read as the machine's 8-bit bytes (line 1, column 11: the byte 0xB6 is not UTF-8)"},
      // ﾃｽ is C3 BD, which UTF-8 reads as ý: no character of the machine.
      {"the machine's bytes that form UTF-8", "\xC3\xBD", nullptr, "\xC3\xBD",
       "read as the machine's 8-bit bytes (line 1, column 11: its UTF-8 reading '\xC3\xBD' (U+00FD) is no "
       "character of the machine)"},
      {"--charset raw keeps UTF-8 as bytes", "\xEF\xBD\xB6", "raw", "\xEF\xBD\xB6", nullptr},
      {"--charset pc88 refuses the bytes", "\xB6\xC5", "pc88", "",
       "line 1, column 11: the byte 0xB6 is not UTF-8 (a file of the machine's 8-bit bytes: --charset raw); "
       "nothing was written"},
      {"--charset pc88 refuses a character the machine has not", "\xC3\xBD", "pc88", "",
       "line 1, column 11: '\xC3\xBD' (U+00FD) is no character of the machine; nothing was written"},
  };
  for (const Case& c : cases) {
    write_text(dir.path() / "t.txt", "10 PRINT \"" + c.text + "\"\r\n");
    std::vector<std::string> args = {"tokenize", "t.txt", "-v"};
    if (c.charset) args.insert(args.end(), {"--charset", c.charset});
    tool::Run r = toruvo(args, dir.path());
    if (c.string.empty()) {
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.out, "") << c.what;
    } else {
      ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
      const std::string line = "\x91\x20\"" + c.string + "\"";
      EXPECT_EQ(r.out.substr(4, line.size() + 1), line + std::string(1, '\0')) << c.what;
    }
    // -v also says how much was written, after the reading.
    std::string err = c.said ? "toruvo: t.txt: " + std::string(c.said) + "\n" : "";
    if (!c.string.empty()) err += "toruvo: wrote " + std::to_string(r.out.size()) + " bytes to standard output\n";
    EXPECT_EQ(r.err, err) << c.what;

    // put reads an ASCII file the same way.
    const fs::path img = dir.path() / "a.d88";
    fs::remove(img);
    ASSERT_EQ(toruvo({"mkdisk", img.string()}).status, 0);
    write_text(dir.path() / "t.txt", c.text + "\r\n");
    std::vector<std::string> put = {"put", img.string(), (dir.path() / "t.txt").string()};
    if (c.charset) put.insert(put.end(), {"--charset", c.charset});
    r = toruvo(put);
    EXPECT_EQ(r.status, c.string.empty() ? 1 : 0) << c.what << ": " << r.err;
    if (!c.string.empty()) EXPECT_EQ(toruvo({"view", img.string(), "t"}).out, c.string + "\r\n") << c.what;
  }
}
namespace {

// A line of a program text and the bytes the machine crunched it to (after link and number).
struct SavedLine {
  std::string text, body;
};

// The program file the machine saves: each line linked to the next from the dialect's text
// base, its number, its body and 0x00; a link of 0 ends it.
std::string program_of(const std::vector<SavedLine>& lines, unsigned base) {
  std::string p;
  unsigned number = 10;
  for (const SavedLine& l : lines) {
    const unsigned next = base + static_cast<unsigned>(p.size() + 4 + l.body.size() + 1);
    p += static_cast<char>(next & 0xFF);
    p += static_cast<char>(next >> 8);
    p += static_cast<char>(number);
    p += '\0';
    p += l.body + std::string(1, '\0');
    number += 10;
  }
  return p + std::string(2, '\0');
}

}  // namespace

// A text as the machine's SAVE "NAME",A writes it (its 8-bit bytes, CR LF, the 0x1A end
// mark) tokenizes with no option to the bytes the machine crunched. Lines from real saves
// (keyrec.bas for N88-DISK BASIC, tstbin and dio-test for N-BASIC), with katakana and
// graphics in strings and comments; ﾃｽ (C3 BD) alone makes a text that is valid UTF-8.
TEST(CliTokenize, TheMachinesSavedTextsTokenizeWithNoOption) {
  d88::TempDir dir;
  const std::string eight_bit = "\xB6\xC5\xE0\x8D\xDF";  // ｶﾅ, two graphics and ﾟ: no UTF-8
  const std::string looks_utf8 = "\xC3\xBD";             // ﾃｽ: UTF-8 of U+00FD
  struct Case {
    const char* what;
    bool micro;
    std::vector<SavedLine> lines;
  };
  const Case cases[] = {
      {"N88", false,
       {{"WIDTH 80:SCREEN,,0:CLS", "\x9E\x20\x0F\x50\x3A\xD3\x2C\x2C\x11\x3A\xCE"},
        {"FOR J=11 TO 1 STEP -1", std::string("\x82\x20\x4A\xF1\x0F\x0B\x20\xDC\x20\x12\x20\xDF\x20\xF4\x12", 15)},
        {"PRINT #1,CK$;", "\x91\x20\x23\x12\x2C\x43\x4B\x24\x3B"},
        {"PRINT\"" + eight_bit + "\"", "\x91\x22" + eight_bit + "\x22"},
        {"XP$=INPUT$(143,1) ' " + eight_bit,
         "\x58\x50\x24\xF1\x85\x24\x28\x0F\x8F\x2C\x12\x29\x20\x3A\x8F\xE9\x20" + eight_bit}}},
      {"N88, valid UTF-8", false,
       {{"IF A$=\"\" THEN RETURN", "\x8B\x20\x41\x24\xF1\x22\x22\x20\xDD\x20\x8E"},
        {"PRINT\"" + looks_utf8 + "\"", "\x91\x22" + looks_utf8 + "\x22"}}},
      {"N-BASIC", true,
       {{"A%=1234+&H1234+&O1234", "\x41\x25\xF1\x1C\xD2\x04\xF3\x0C\x34\x12\xF3\x0B\x9C\x02"},
        {"C#=1234.125#", std::string("\x43\x23\xF1\x1F\x00\x00\x00\x00\x00\x44\x1A\x8B", 12)},
        {" IF I<>IC THEN GOTO 250",
         std::string("\x20\x8B\x20\x49\xF2\xF0\x49\x43\x20\xD8\x20\x89\x20\x0E\xFA\x00", 16)},
        {"PRINT\"" + eight_bit + "\"", "\x91\x22" + eight_bit + "\x22"},
        {" 'FOR T=1 " + eight_bit, "\x20\x3A\x8F\xE4\x46\x4F\x52\x20\x54\x3D\x31\x20" + eight_bit}}},
      {"N-BASIC, valid UTF-8", true, {{"GOTO 80", std::string("\x89\x20\x0E\x50\x00", 5)},
                                     {"PRINT\"" + looks_utf8 + "\"", "\x91\x22" + looks_utf8 + "\x22"}}},
  };
  for (const Case& c : cases) {
    std::string text;
    unsigned number = 10;
    for (const SavedLine& l : c.lines) {
      text += std::to_string(number) + " " + l.text + "\r\n";
      number += 10;
    }
    write_text(dir.path() / "saved.asc", text + "\x1A");
    const std::string want = program_of(c.lines, c.micro ? 0x8021 : 0x0001);

    std::vector<std::string> args = {"tokenize", "saved.asc"};
    if (c.micro) args.push_back("--micro");
    const tool::Run r = toruvo(args, dir.path());
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, want) << c.what;
    EXPECT_EQ(r.err, "") << c.what;

    // put --tokenize stores the same program on a disk of the dialect.
    const fs::path img = dir.path() / "p.d88";
    fs::remove(img);
    std::vector<std::string> mk = {"mkdisk", img.string()};
    if (c.micro) mk.push_back("--micro");
    ASSERT_EQ(toruvo(mk).status, 0);
    const tool::Run put = toruvo({"put", img.string(), (dir.path() / "saved.asc").string(), "--as", "P", "--type", "B", "--tokenize"});
    ASSERT_EQ(put.status, 0) << c.what << ": " << put.err;
    const std::string stored = toruvo({"export", img.string(), "P"}).out;
    EXPECT_EQ(stored.substr(0, want.size()), want) << c.what;
  }
}
#endif
