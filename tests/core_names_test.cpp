// The forms of a disk file's name and the patterns that pick files (volume/names.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "host/text.h"
#include "volume/names.h"
#include "volume/volume.h"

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
    std::memcpy(clean, names[i], 9);
    clean[9] = '\0';
    fix_disp_name(clean);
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
