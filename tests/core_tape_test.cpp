// The tape reader and writer (image/tape.h): files found in a CMT stream and in T88 tags,
// findings on damaged tapes with the other files still whole, and the bytes written read
// by the test's own parser.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/media.h"
#include "image/tape.h"
#include "render/render.h"
#include "tests/tape_fixtures.h"

using tapes::Bytes;

namespace {

Tape read(const Bytes& b) {
  Tape t;
  EXPECT_NE(read_tape(b.data(), b.size(), t), TAPE_IS_NONE);
  return t;
}

std::string name_of(const TapeFile& f) {
  char s[kTapeNameSize + 1];
  tape_name_text(f, s);
  return s;
}

// A tape of every kind: a CSAVE block, a monitor save with a name, an ASCII save and
// records without a name, with 00 bytes between some of them.
Bytes every_kind() {
  Bytes t = tapes::csave("LFILES", tapes::nbasic_program());
  tapes::append(t, tapes::monitor_save("MON", 0xC000, {1, 2, 3, 4, 5}));
  t.insert(t.end(), 5, 0);
  tapes::append(t, tapes::ascii_save("TXT", "10 PRINT\r\n"));
  tapes::append(t, tapes::records(0xD000, Bytes(300, 0x77)));
  return t;
}

}  // namespace

TEST(TapeReader, FindsEveryKindInTapeOrder) {
  const Bytes b = every_kind();
  const Tape t = read(b);
  EXPECT_FALSE(t.t88);
  EXPECT_TRUE(t.findings.empty());
  ASSERT_EQ(t.files.size(), 4u);
  EXPECT_EQ(t.files[0].kind, TAPE_BASIC);
  EXPECT_EQ(name_of(t.files[0]), "LFILES");
  EXPECT_EQ(t.files[0].position, 0u);
  EXPECT_EQ(t.files[0].data, tapes::nbasic_program());
  EXPECT_EQ(t.files[1].kind, TAPE_MACHINE);
  EXPECT_EQ(name_of(t.files[1]), "MON");
  EXPECT_EQ(t.files[1].position, 16u + tapes::nbasic_program().size() + 9);
  EXPECT_EQ(t.files[1].load, 0xC000);
  EXPECT_EQ(t.files[1].last, 0xC004);
  EXPECT_EQ(t.files[1].data, Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(t.files[2].kind, TAPE_ASCII);
  EXPECT_EQ(t.files[2].data.back(), 0x1A);
  EXPECT_EQ(t.files[3].kind, TAPE_MACHINE);
  EXPECT_EQ(t.files[3].marker, TAPE_RECORD);
  EXPECT_EQ(name_of(t.files[3]), "");
  EXPECT_EQ(t.files[3].load, 0xD000);
  EXPECT_EQ(t.files[3].last, 0xD000 + 299);
  EXPECT_EQ(t.files[3].data.size(), 300u);
  for (const TapeFile& f : t.files) EXPECT_FALSE(f.damaged);
}

TEST(TapeReader, TellsATapeByItsContent) {
  struct Case {
    const char* what;
    Bytes bytes;
    int kind;
  };
  const Case cases[] = {
      {"a marker run of three", {0xD3, 0xD3, 0xD3, 'A'}, TAPE_IS_CMT},
      {"two markers only", {0xD3, 0xD3, 'A', 'B'}, TAPE_IS_NONE},
      {"00 bytes, then a run", {0, 0, 0x24, 0x24, 0x24, 0x24}, TAPE_IS_CMT},
      {"an address record and a record", {0x3A, 0xC0, 0x00, 0x40, 0x3A, 0, 0}, TAPE_IS_CMT},
      {"an address record whose sum is wrong", {0x3A, 0xC0, 0x00, 0x41, 0x3A, 0, 0}, TAPE_IS_NONE},
      {"a program file", tapes::nbasic_program(), TAPE_IS_NONE},
      {"T88", tapes::wrap_t88({}), TAPE_IS_T88},
      {"T88 of a PC-8001", tapes::wrap_t88({}, "PC-8001 Tape Image(T88)"), TAPE_IS_T88},
      {"empty", {}, TAPE_IS_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tape_kind_of(c.bytes.data(), c.bytes.size()), c.kind) << c.what;
    // The one open of every kind of file tells a tape by the same test.
    if (c.bytes.size() >= 4 && c.kind != TAPE_IS_NONE) {
      EXPECT_TRUE(tape_sniff(c.bytes.data(), c.bytes.size())) << c.what;
    }
  }
  // A tape whose first marker stands after a long run of 00 bytes (more than the first
  // bytes every kind is told by) opens as a tape, its program whole.
  Bytes lead(200, 0);
  tapes::append(lead, tapes::csave("LEAD", tapes::nbasic_program()));
  Media m;
  HostFile* f = nullptr;
  MediaFault fault;
  ASSERT_EQ(media_open_bytes(lead.data(), lead.size(), nullptr, m, &f, &fault), MEDIA_OPENED) << fault.id;
  EXPECT_EQ(f, nullptr);
  ASSERT_EQ(m.kind, MEDIA_TAPE);
  ASSERT_EQ(m.tapes.size(), 1u);
  Tape t;
  ASSERT_EQ(read_tape(reinterpret_cast<const uint8_t*>(m.tapes[0].bytes.data()), m.tapes[0].bytes.size(), t),
            TAPE_IS_CMT);
  ASSERT_EQ(t.files.size(), 1u);
  EXPECT_EQ(t.files[0].position, 200u);
  EXPECT_EQ(t.files[0].data, tapes::nbasic_program());
}

// Each damage: the finding it gives, the file it is about, and the files that stay whole.
TEST(TapeReader, DamageIsFoundAndTheOtherFilesStayWhole) {
  const Bytes good = tapes::csave("GOOD", tapes::nbasic_program());
  const Bytes mon = tapes::monitor_save("MON", 0xC000, {1, 2, 3, 4, 5});
  struct Case {
    const char* what;
    Bytes bytes;
    uint16_t finding;
    int damaged_row;  // -1: none
    std::vector<int> whole;
  };
  std::vector<Case> cases;
  {
    Bytes b = good;
    Bytes m = mon;
    m[16 + 4 + 2] ^= 0x01;  // a data byte of the first record
    tapes::append(b, m);
    tapes::append(b, good);
    cases.push_back({"a record's checksum", b, MSG_TAPE_CHECKSUM, 1, {0, 2}});
  }
  {
    Bytes b = good;
    Bytes m = mon;
    m[16 + 3] ^= 0x01;  // the address record's sum
    tapes::append(b, m);
    cases.push_back({"the address record's checksum", b, MSG_TAPE_CHECKSUM, 1, {0}});
  }
  {
    Bytes b = good;
    tapes::append(b, mon);
    b.resize(b.size() - 5);  // cut inside the data record
    cases.push_back({"a record past the end", b, MSG_TAPE_RECORD_PAST_END, 1, {0}});
  }
  {
    Bytes b = good;
    Bytes cut = tapes::csave("CUT", tapes::nbasic_program());
    cut.resize(16 + 20);  // in the middle of the second line
    tapes::append(b, cut);
    cases.push_back({"a CSAVE block cut short", b, MSG_TAPE_CUT, 1, {0}});
  }
  {
    Bytes prog = tapes::nbasic_program();
    prog[27] = 0x01;  // the second line's link points back into the first
    prog[28] = 0x80;
    Bytes b = tapes::csave("BROKE", prog);
    tapes::append(b, good);
    cases.push_back({"a block with no end link", b, MSG_TAPE_NO_END_LINK, 0, {1}});
  }
  {
    Bytes b = good;
    tapes::append(b, {0x55, 0x66, 0x77});
    tapes::append(b, good);
    cases.push_back({"bytes between files", b, MSG_TAPE_STRAY, -1, {0, 1}});
  }
  {
    Bytes b = good;
    tapes::append(b, tapes::ascii_save("TXT", "ABC"));
    b.pop_back();  // no 1A
    cases.push_back({"an ASCII block without its end", b, MSG_TAPE_CUT, 1, {0}});
  }
  {
    Bytes b = tapes::wrap_t88({good, mon});
    b.resize(b.size() - 8);  // the last DATA tag says more than the file holds
    cases.push_back({"a T88 tag past the end", b, MSG_T88_TAG_PAST_END, -1, {0}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Tape t = read(c.bytes);
    ASSERT_FALSE(t.findings.empty());
    EXPECT_EQ(t.findings[0].id, c.finding);
    if (c.damaged_row >= 0) {
      ASSERT_GT(t.files.size(), static_cast<size_t>(c.damaged_row));
      EXPECT_TRUE(t.files[c.damaged_row].damaged);
      EXPECT_EQ(t.findings[0].arg[0], static_cast<uint64_t>(c.damaged_row));
    }
    for (int r : c.whole) {
      ASSERT_GT(t.files.size(), static_cast<size_t>(r));
      EXPECT_FALSE(t.files[r].damaged) << r;
    }
    const TapeFile& g = t.files[c.whole[0]];
    EXPECT_EQ(g.data, tapes::nbasic_program());
  }
}

TEST(TapeReader, T88GivesTheFilesOfItsCmtStream) {
  const Bytes cmt = every_kind();
  const Tape a = read(cmt);
  // The stream split over several DATA tags, as carrier blocks split a real tape.
  const Bytes t88 = tapes::wrap_t88({Bytes(cmt.begin(), cmt.begin() + 16), Bytes(cmt.begin() + 16, cmt.end())});
  const Tape b = read(t88);
  EXPECT_TRUE(b.t88);
  EXPECT_TRUE(b.findings.empty());
  EXPECT_EQ(b.stream, cmt);
  ASSERT_EQ(b.files.size(), a.files.size());
  for (size_t r = 0; r < a.files.size(); ++r) {
    EXPECT_EQ(b.files[r].data, a.files[r].data);
    EXPECT_EQ(b.files[r].position, a.files[r].position);
  }
}

TEST(TapeWriter, WritesWhatAnIndependentParserReadsBack) {
  const Bytes prog = tapes::nbasic_program();
  Bytes code(600);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 7);
  const std::string text = "HELLO\r\n";
  TapeOut outs[3];
  outs[0].kind = TAPE_BASIC;
  std::memcpy(outs[0].name, "LFILES", 6);
  outs[0].data = prog.data();
  outs[0].size = prog.size();
  outs[1].kind = TAPE_MACHINE;
  std::memcpy(outs[1].name, "CODE  ", 6);
  outs[1].data = code.data();
  outs[1].size = code.size();
  outs[1].load = 0xC000;
  outs[2].kind = TAPE_ASCII;
  std::memcpy(outs[2].name, "TEXT  ", 6);
  outs[2].data = reinterpret_cast<const uint8_t*>(text.data());
  outs[2].size = text.size();
  Bytes cmt, t88, header, body;
  uint32_t tick = 0;
  t88_begin(t88, "Written by the tests");
  for (const TapeOut& o : outs) {
    tape_file_bytes(o, header, body);
    tapes::append(cmt, header);
    tapes::append(cmt, body);
    t88_add_file(t88, &tick, header, body);
  }
  t88_end(t88);

  std::vector<tapes::Seen> seen;
  std::string why;
  ASSERT_TRUE(tapes::parse_written(cmt, seen, why)) << why;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].marker, 0xD3);
  EXPECT_EQ(seen[0].name, "LFILES");
  EXPECT_EQ(seen[0].data, prog);
  EXPECT_EQ(seen[1].marker, 0x24);
  EXPECT_EQ(seen[1].name, "CODE  ");
  EXPECT_EQ(seen[1].load, 0xC000u);
  EXPECT_EQ(seen[1].data, code);
  EXPECT_EQ(seen[1].checksum_errors, 0);
  EXPECT_EQ(seen[2].marker, 0x9C);
  EXPECT_EQ(std::string(seen[2].data.begin(), seen[2].data.end()), text + "\x1A");

  tapes::T88Seen tags;
  ASSERT_TRUE(tapes::parse_t88(t88, tags, why)) << why;
  EXPECT_EQ(tags.stream, cmt);
  EXPECT_EQ(tags.comment, "Written by the tests");
  EXPECT_TRUE(tags.ticks_ordered);
  // VERSION, COMMENT, then per file a lead-in MARK, its header, a short MARK, its body.
  const std::vector<unsigned> want = {0x0001, 0x0010, 0x0103, 0x0101, 0x0103, 0x0101, 0x0103, 0x0101,
                                      0x0103, 0x0101, 0x0103, 0x0101, 0x0103, 0x0101, 0x0000};
  EXPECT_EQ(tags.tags, want);
}

TEST(TapeWriter, RelinksAProgramLinkedFromElsewhere) {
  // 10 END / 20 END linked from 0x0001 (N88-BASIC) becomes the same lines from 0x8021.
  const Bytes n88 = {0x07, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x0D, 0x00, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00, 0xEE};
  Bytes out(n88.size());
  uint32_t n = 0;
  ASSERT_TRUE(relink_program(n88.data(), static_cast<uint32_t>(n88.size()), 0x0001, 0x8021, out.data(), &n));
  out.resize(n);
  EXPECT_EQ(out, Bytes({0x27, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x2D, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(links_chain_from(out.data(), n, 0x8021));
  // Links that chain from neither start are refused.
  Bytes junk = {0x05, 0x00, 0x0A, 0x00, 0x81};
  EXPECT_FALSE(relink_program(junk.data(), 5, 0x0001, 0x8021, out.data(), &n));
}
