// The forms of a disk file's name and the patterns that pick files (volume/names.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <cstring>

#include "host/text.h"
#include "volume/names.h"
#include "volume/volume.h"

// The nine bytes split at a fixed place, six for the name and three for the extension, so
// "ABCDEFGHI" gives "ABCDEF.GHI". Trailing spaces go from both parts but inner ones stay: "A B   C
// " becomes "A B.C". A NUL ends the name early, so "AB\0CDEFGH" has no extension.
TEST(Names, DottedFormTrimsEachPartAndDotsOnlyANonEmptyExtension) {
  const struct {
    const char* name9;
    const char* dotted;
  } cases[] = {
      {"hw    bas", "hw.bas"}, {"DEMO     ", "DEMO"}, {"A B   C  ", "A B.C"}, {"      BAS", ".BAS"},
      {"ABCDEFGHI", "ABCDEF.GHI"}, {"AB\0CDEFGH", "AB"}, {"         ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(dotted_name(c.name9), c.dotted) << c.name9;
  EXPECT_EQ(dotted_text("\xB1\x01\x5C   TXT"), "ｱ_¥.TXT");  // the machine's characters, control codes as '_'
}

TEST(Names, PatternsMatchWholeCharactersWithoutCase) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*.BAS", "hw.bas", true},  {"*.BAS", "HW.BAS", true},   {"*.BAS", "HW.BAK", false},
      {"*", "", true},            {"?", "", false},            {"?", "ｱ", true},
      {"??", "ｱ", false},         {"ｱ?", "ｱｲ", true},          {"GAME?", "GAME12", false},
      {"G*E*", "GAME1", true},    {"*1", "GAME1", true},       {"a*b*c", "AXBYC", true},
      {"a*b*c", "AXBY", false},   {"♠*", "♠♥", true},          {"**x", "yyx", true},
      // Classes: one character of a list or range, or not of it; without regard to case.
      {"GAME[1-3]", "GAME2", true},   {"GAME[1-3]", "GAME4", false},  {"GAME[1-3]", "GAME", false},
      {"[A-C]*", "bank", true},       {"[a-c]*", "DEMO", false},      {"[!A-C]*", "DEMO", true},
      {"[!A-C]*", "CAT", false},      {"[^0-9]X", "AX", true},        {"[ｱ-ｳ]", "ｲ", true},
      {"[ｱ-ｳ]", "ｴ", false},          {"[]]", "]", true},             {"[!]]", "]", false},
      {"[AB", "[AB", true},           {"[AB", "A", false},            {"[X-Z1].BAS", "1.bas", true},
  };
  for (const auto& c : cases) EXPECT_EQ(name_pattern_matches(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(Names, TheShiftJisFormAsShownFindsItsFile) {
  // `ls --charset sjis` and the Windows program show the cleaned name read as Shift-JIS;
  // typed back it names the file, DEL (0x7F) and all.
  const char* names[] = {"\xB1\x7F       ", "\xB2\x01       ", "\x7F\x7F\x7F      ", "\xDF\xE0      "};
  for (unsigned i = 0; i < 4; ++i) {
    char clean[10];
    clean_name(names[i], clean);
    std::string shown;
    sjis_to_utf8(clean, std::strlen(clean), shown);
    EntryHits hits;
    EXPECT_EQ(resolve_entry(names, 4, shown, hits), ENTRY_FOUND) << i;
    EXPECT_EQ(std::vector<unsigned>(hits.rows, hits.rows + hits.count), std::vector<unsigned>{i}) << i;
  }
}

TEST(Names, ResolveTakesTheFirstRuleThatFindsAFile) {
  const char* names[] = {"hw    bas", "HW    BAS", "DEMO     ", "A*B      ", "AXB      "};
  const struct {
    const char* text;
    EntryMatch m;
    std::vector<unsigned> rows;
  } cases[] = {
      {"#1", ENTRY_FOUND, {1}},        {"#5", ENTRY_NONE, {}},           {"#", ENTRY_NONE, {}},
      {"hw.bas", ENTRY_FOUND, {0}},    {"HW.BAS", ENTRY_FOUND, {1}},     {"hW.bAs", ENTRY_AMBIGUOUS, {0, 1}},
      {"demo", ENTRY_FOUND, {2}},      {"A*B", ENTRY_FOUND, {3}},        {"a?b", ENTRY_FOUND, {3, 4}},
      {"*.bas", ENTRY_FOUND, {0, 1}},  {"", ENTRY_NONE, {}},             {"nothing", ENTRY_NONE, {}},
      {"[D-E]*", ENTRY_FOUND, {2}},    {"A[!*]B", ENTRY_FOUND, {4}},
  };
  for (const auto& c : cases) {
    EntryHits hits;
    EXPECT_EQ(resolve_entry(names, 5, c.text, hits), c.m) << c.text;
    EXPECT_EQ(std::vector<unsigned>(hits.rows, hits.rows + hits.count), c.rows) << c.text;
  }
}

// Every form of a name, from the one module: the cleaned name (the Windows program's list,
// the messages), the listings' texts in both character sets, NAME.EXT as stored and as
// read, the host file names with and without --ascii-names. Then each text a listing shows
// and the NAME.EXT form, typed back, name their own file.
TEST(Names, EveryFormOfAName) {
  struct Case {
    const char* name9;
    const char* clean;     // clean_text, in the machine's set
    const char* pc88;      // name_text, the machine's set
    const char* sjis;      // name_text, Shift-JIS
    const char* dotted;    // dotted_name (bytes)
    const char* text;      // dotted_text
    const char* host;      // host_file_name
    const char* ascii;     // host_file_name, ASCII only
  };
  const Case cases[] = {
      {"hw    bas", "hw    bas", "hw    bas", "hw    bas", "hw.bas", "hw.bas", "hw.bas", "hw.bas"},
      // DEL and a control code: the machine's text shows '_' for both, Shift-JIS keeps DEL
      {"A\x7F    B\x01 ", "A\x7F    B_", "A_    B_", "A\x7F    B_", "A\x7F.B\x01", "A_.B_", "A_.B_", "A_.B_"},
      // katakana, a graphic (0xE0) and the yen sign (0x5C)
      {"\xB1\xDF\xE0   \x5C  ", "ｱﾟ_   ¥", "ｱﾟ═   ¥", "ｱﾟ_   \\", "\xB1\xDF\xE0.\x5C", "ｱﾟ═.¥", "ｱﾟ═.¥",
       "___._"},
      // a blank of the machine's set (0xA0) in a host name
      {"A\xA0    B  ", "A_    B", "A     B", "A_    B", "A\xA0.B", "A .B", "A_.B", "A_.B"},
      {"         ", "         ", "         ", "         ", "", "", "_", "_"},  // spaces only
      {"AB\0      ", "AB", "AB", "AB", "AB", "AB", "AB", "AB"},                  // a NUL ends it
      {"con   txt", "con   txt", "con   txt", "con   txt", "con.txt", "con.txt", "_con.txt", "_con.txt"},
      // a device name only with its trailing dot is a plain file once the dot is '_'
      {"CON.     ", "CON.", "CON.", "CON.", "CON.", "CON.", "CON_", "CON_"},
      {"A:B*  ?  ", "A:B*  ?", "A:B*  ?", "A:B*  ?", "A:B*.?", "A:B*.?", "A_B_._", "A_B_._"},
  };
  const size_t count = sizeof cases / sizeof cases[0];
  const char* names[count];
  for (size_t i = 0; i < count; ++i) names[i] = cases[i].name9;
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.text);
    EXPECT_EQ(clean_text(c.name9), c.clean);
    EXPECT_EQ(clean_text(reinterpret_cast<const uint8_t*>(c.name9), Charset::ShiftJis), c.sjis);
    EXPECT_EQ(name_text(c.name9, Charset::Pc88), c.pc88);
    EXPECT_EQ(name_text(c.name9, Charset::ShiftJis), c.sjis);
    EXPECT_EQ(dotted_name(c.name9), c.dotted);
    EXPECT_EQ(dotted_text(c.name9), c.text);
    EXPECT_EQ(host_file_name(c.name9, false), c.host);
    EXPECT_EQ(host_file_name(c.name9, true), c.ascii);
    for (const char* typed : {c.pc88, c.sjis, c.text}) {
      if (*typed == '\0') continue;  // an empty text names nothing
      EntryHits hits;
      EXPECT_EQ(resolve_entry(names, static_cast<unsigned>(count), typed, hits), ENTRY_FOUND) << typed;
      EXPECT_EQ(std::vector<unsigned>(hits.rows, hits.rows + hits.count), std::vector<unsigned>{unsigned(i)}) << typed;
    }
  }
}

// A name typed as UTF-8 back to its 9 directory bytes, or why not.
TEST(Names, TypedTextBackToTheDirectoryBytes) {
  struct Case {
    const char* typed;
    int status;        // name_from_text
    const char* bytes;  // with 0
    uint16_t why;       // with 1
  };
  const Case cases[] = {
      {"HELLO.BAS", 0, "HELLO BAS", 0},
      {"hw.bas", 0, "hw    bas", 0},           // the case as typed
      {"DEMO", 0, "DEMO     ", 0},
      {"ｱｲ.ﾃﾝ", 0, "\xB1\xB2    \xC3\xDD ", 0},  // half-width katakana, one byte each
      {"A~1.$", 0, "A~1   $  ", 0},
      {"¥", 2, "", 0},                          // no single byte of Shift-JIS
      {"漢", 2, "", 0},
      {"", 1, "", MSG_NAME_EMPTY},
      {".BAS", 1, "", MSG_NAME_EMPTY},
      {"SEVENCH", 1, "", MSG_NAME_TOO_LONG},
      {"A.BASI", 1, "", MSG_NAME_TOO_LONG},
      {"A*B", 1, "", MSG_NAME_BAD_CHAR},
      {"A.B.C", 1, "", MSG_NAME_BAD_CHAR},       // a second dot
      {"A B", 1, "", MSG_NAME_BAD_BYTE},
      {"A\x7F", 1, "", MSG_NAME_BAD_BYTE},       // DEL is no character of a name
      {"A\x01", 1, "", MSG_NAME_BAD_BYTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    uint8_t out[9];
    Message why;
    EXPECT_EQ(name_from_text(c.typed, out, &why), c.status);
    if (c.status == 0) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 9), c.bytes);
    }
    if (c.status == 1) {
      EXPECT_EQ(why.id, c.why);
    }
  }
}

// The one rule of host names: which bytes no host name holds, a plain name of a folder,
// and the ~N that keeps two names apart, ignoring case, for files (before the extension)
// and folders (at the end).
TEST(Names, HostNamesRefuseTheSameBytesAndStayApart) {
  for (unsigned b = 0; b < 256; ++b) {
    const bool refused = b < 0x20 || (b != 0 && std::strchr(" :*?|\";<>/\\", static_cast<int>(b)) != nullptr);
    EXPECT_EQ(host_name_refuses(static_cast<unsigned char>(b)), refused) << b;
  }
  const struct {
    const char* in;
    const char* plain;
  } plains[] = {{"", "_"}, {".", "_"}, {"..", "__"}, {"nul", "_nul"}, {"Con.", "_Con_"}, {"com1.x.", "_com1.x_"},
                {"COM0", "COM0"}, {"a.", "a_"}, {".a", ".a"}};
  for (const auto& p : plains) {
    std::string s = p.in;
    make_host_name_plain(s);
    EXPECT_EQ(s, p.plain) << p.in;
  }
  std::set<std::string> files, folders;
  std::vector<std::string> got;
  for (const char* n : {"A.BAS", "a.bas", "A.BAS", "B", "b", ".X", ".x", "A~2.BAS"})
    got.push_back(distinct_host_name(n, files, true));
  EXPECT_EQ(got, (std::vector<std::string>{"A.BAS", "a~2.bas", "A~3.BAS", "B", "b~2", ".X", ".x~2", "A~2~2.BAS"}));
  got.clear();
  for (const char* n : {"disk.v1", "DISK.V1", "disk", "Disk"}) got.push_back(distinct_host_name(n, folders, false));
  EXPECT_EQ(got, (std::vector<std::string>{"disk.v1", "DISK.V1~2", "disk", "Disk~2"}));
}
