// The extract index's verdict on a view: `view` when putting the view back makes the disk's
// bytes again, `view-only` when not. view_form decides it where the view stands; it must
// say what making the bytes (index_make_bytes) and comparing them would say, on every
// program, whole or damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lib/index.h"
#include "lib/text.h"
#include "lib/view.h"
#include "render/render.h"
#include "render/tokenize.h"
#include "volume/volume.h"

namespace {

// The verdict by making the bytes from the view and comparing them with the disk's.
char made_verdict(const CatalogEntry& e, uint8_t os_type, const uint8_t* content, const std::string& view) {
  IndexFile f;
  f.type = type_letter(e.type);
  f.load = e.start_addr;
  f.form = FORM_VIEW;
  std::vector<uint8_t> made;
  if (index_make_bytes(f, std::string(), os_type, std::vector<uint8_t>(view.begin(), view.end()), made,
                       [](const Message&) {}) != 0)
    return FORM_VIEW_ONLY;
  const uint32_t n = entry_length(e, content, os_type);
  return made.size() == n && (n == 0 || std::memcmp(made.data(), content, n) == 0) ? FORM_VIEW : FORM_VIEW_ONLY;
}

std::vector<uint8_t> tokenized(const char* text, uint8_t os_type) {
  std::string bytes;
  Output o = string_output(bytes);
  TokenizeError err;
  EXPECT_EQ(tokenize_program(text, std::strlen(text), os_type, o, err), 0) << err.message;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(IndexViewForm, AgreesWithMakingTheBytesOnWholeAndDamagedFiles) {
  const char* programs[] = {
      "10 PRINT \"HELLO\"\r\n20 GOTO 10\r\n",
      "10 A=1.5:B#=2.25D+3:C%=&H7FFF\r\n20 IF A>B THEN 30 ELSE 40\r\n30 PRINT A;B\r\n40 END\r\n",
      "100 DATA 1,2,\"THREE\",  4\r\n110 READ X,Y:' a remark\r\n120 REM tail\r\n",
      "10 FOR I=1 TO 10:PRINT CHR$(65+I);:NEXT\r\n20 LINE (0,0)-(639,199),7,BF\r\n30 ON X GOTO 10,20\r\n",
      "5 X=  1E+10 : Y=.5 :Z=00012\r\n",
  };
  std::mt19937 rng(8801);
  int verdicts[2] = {0, 0};
  int machine_views = 0;
  for (const uint8_t os_type : {uint8_t(OS_N88), uint8_t(OS_MICRO)}) {
    for (const char* text : programs) {
      const std::vector<uint8_t> whole = tokenized(text, os_type);
      for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = whole;
        // Round 0 is the file as saved; the others are damaged: bytes changed, cut off,
        // left over after the end mark, or put in.
        const int harm = round == 0 ? -1 : int(rng() % 5);
        const int times = 1 + int(rng() % 3);
        for (int t = 0; t < times && harm >= 0 && !bytes.empty(); ++t) {
          const size_t at = rng() % bytes.size();
          if (harm == 0) bytes[at] = uint8_t(rng());
          if (harm == 1) bytes[at] ^= uint8_t(1u << (rng() % 8));
          if (harm == 2) bytes.resize(at);
          if (harm == 3) bytes.push_back(uint8_t(rng() % 3 == 0 ? 0 : rng()));
          if (harm == 4) bytes.insert(bytes.begin() + long(at), uint8_t(rng() % 2 ? 0 : rng()));
        }
        for (const uint8_t type : {uint8_t(TYPE_BASIC), uint8_t(TYPE_ASCII), uint8_t(TYPE_MACHINE), uint8_t(TYPE_UNKNOWN)}) {
          std::vector<uint8_t> content = bytes;
          // Machine language: an N88 file's address header before its body, LOAD near the
          // top of memory now and then; the header or the directory's end wrong at times.
          const unsigned load = rng() % 3 == 0 ? 0x10000u - unsigned(rng() % (2 * bytes.size() + 2)) - 1 : unsigned(rng() % 0xC000);
          unsigned end = (load + bytes.size()) & 0xFFFFu;
          if (type == TYPE_MACHINE && os_type == OS_N88) {
            const uint8_t head[4] = {uint8_t(load), uint8_t(load >> 8), uint8_t(end), uint8_t(end >> 8)};
            content.insert(content.begin(), head, head + 4);
            if (rng() % 4 == 0) content[rng() % 4] ^= 1;
          }
          if (type == TYPE_MACHINE && rng() % 4 == 0) end = (end + 1) & 0xFFFFu;
          if (type == TYPE_ASCII && round % 2 == 0) {  // a text file as saved: its view and 0x1A
            content.assign(text, text + std::strlen(text));
            if (round != 0) content[rng() % content.size()] = uint8_t(rng());
            content.push_back(0x1A);
            if (round % 4 == 2) content.push_back(uint8_t(rng()));
          }
          CatalogEntry e{};
          e.type = type;
          e.kind = type == TYPE_BASIC ? ATTR_BASIC : type == TYPE_ASCII ? ATTR_ASCII : type == TYPE_MACHINE ? ATTR_MACHINE : 0x40;
          e.attr = e.kind;
          if (type == TYPE_MACHINE) {
            e.start_addr = uint16_t(load);
            e.end_addr = uint16_t(end - 1);
          }
          e.size_bytes = uint32_t(content.size());
          content.push_back(0);  // a valid pointer for an empty file
          std::string view;
          Output out = string_output(view);
          write_view_file(out, e, choose_view_mode(VIEW_AUTO, e), content.data(), os_type, false);
          uint32_t length = kLengthUnwalked;
          const char got = view_form(e, os_type, content.data(), view.data(), view.size(), length);
          const char want = made_verdict(e, os_type, content.data(), view);
          ASSERT_EQ(got, want) << "round " << round << " type " << int(type) << " dialect " << int(os_type);
          ++verdicts[got == FORM_VIEW];
          machine_views += type == TYPE_MACHINE && got == FORM_VIEW;
          if (type == TYPE_MACHINE || type == TYPE_UNKNOWN) continue;
          // The utf8 form's verdict too, with the length walked or not.
          const std::string text8 = for_terminal(view, Charset::Pc88);
          uint32_t unwalked = kLengthUnwalked;
          const char utf8 = utf8_form(FORM_UTF8, e, os_type, content.data(), text8, unwalked);
          std::string back;
          TextFault fault;
          const char want8 = utf8_view_back(FORM_UTF8, text8, back, fault) == 0 &&
                                     made_verdict(e, os_type, content.data(), back) == FORM_VIEW
                                 ? FORM_UTF8
                                 : FORM_VIEW_ONLY;
          ASSERT_EQ(utf8, want8) << "round " << round;
          ASSERT_EQ(utf8_form(FORM_UTF8, e, os_type, content.data(), text8, length), want8);
        }
      }
    }
  }
  // Both verdicts were met many times.
  EXPECT_GT(verdicts[0], 500);
  EXPECT_GT(verdicts[1], 50);
  EXPECT_GT(machine_views, 50);
}

}  // namespace
