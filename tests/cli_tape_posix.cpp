// End-to-end tests of cassette tapes in the tool: listing, viewing and checking tapes
// built in code, damaged ones, and tapes written by put, read back by the tests' parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/tape_fixtures.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

namespace fs = std::filesystem;
using tapes::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

fs::path write(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

Bytes bytes_of(const fs::path& p) {
  const std::string s = slurp(p);
  return Bytes(s.begin(), s.end());
}

// 10 PRINT "B" / 20 END at 0x8021: the second block of the same name.
Bytes second_program() {
  return {0x2B, 0x80, 0x0A, 0x00, 0x91, ' ', '"', 'B', '"', 0x00, 0x31, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
}

}  // namespace

// `list` of a tape read its ten D3 markers and name as a program line and exited 0.
TEST(CliTape, ListOfATapeListsItsProgramAsTheSameBytesInAFile) {
  d88::TempDir dir;
  const fs::path prog = write(dir, "prog.bas", tapes::nbasic_program());
  const Bytes cmt = tapes::csave("LFILES", tapes::nbasic_program());
  const fs::path tape = write(dir, "tape.cmt", cmt);
  const fs::path t88 = write(dir, "tape.t88", tapes::wrap_t88({cmt}));
  const tool::Run file = toruvo({"list", prog.string()});
  ASSERT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.out, tapes::kNbasicListing);
  for (const fs::path& p : {tape, t88}) {
    const tool::Run r = toruvo({"list", p.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, file.out) << p;
    const tool::Run v = toruvo({"view", p.string(), "LFILES"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.err, "");
    EXPECT_EQ(v.out, file.out);
    // The listing never replaces the tape it was read from.
    const Bytes before = bytes_of(p);
    const tool::Run over = toruvo({"list", p.string(), "-o", p.string(), "--force"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find(p.string()), std::string::npos) << over.err;
    EXPECT_EQ(bytes_of(p), before);
  }
}

TEST(CliTape, LsShowsEveryFileInTapeOrderAndNIsChosenByRow) {
  d88::TempDir dir;
  Bytes cmt = tapes::csave("LFILES", tapes::nbasic_program());
  const size_t second = cmt.size();
  tapes::append(cmt, tapes::csave("LFILES", second_program()));
  tapes::append(cmt, tapes::monitor_save("MON", 0xC000, {0xC9, 1, 2}));
  for (const fs::path& p : {write(dir, "two.cmt", cmt), write(dir, "two.t88", tapes::wrap_t88({cmt}))}) {
    SCOPED_TRACE(p.string());
    const tool::Run r = toruvo({"ls", "--json", p.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j["entries"].size(), 3u);
    EXPECT_EQ(j["entries"][0]["name"], "LFILES");
    EXPECT_EQ(j["entries"][1]["name"], "LFILES");
    EXPECT_EQ(j["entries"][1]["dotted"], "LFILES");
    EXPECT_TRUE(j["entries"][1]["flags"].is_array() && j["entries"][1]["flags"].empty());
    EXPECT_EQ(j["entries"][1]["position"], second);
    EXPECT_EQ(j["entries"][0]["type"], "B");
    EXPECT_EQ(j["entries"][0]["dialect"], "N-BASIC");
    EXPECT_EQ(j["entries"][2]["type"], "M");
    EXPECT_EQ(j["entries"][2]["addr"], "C000-C002");
    EXPECT_EQ(j["entries"][2]["length"], 3);
    const tool::Run v = toruvo({"view", p.string(), "#1"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, "10 PRINT \"B\"\r\n20 END\r\n");
    const tool::Run m = toruvo({"export", p.string(), "MON", "-o", "-"});
    EXPECT_EQ(m.out, std::string("\x00\xC0\x03\xC0\xC9\x01\x02", 7));  // as a disk's file: its address header
    // Its view is the load image, as a disk's machine-language file's view is.
    const tool::Run mv = toruvo({"view", p.string(), "MON", "-o", "-"});
    EXPECT_EQ(mv.status, 0) << mv.err;
    EXPECT_EQ(mv.out, std::string("\xC9\x01\x02", 3));
    // Files of one name are told by their rows.
    const tool::Run twice = toruvo({"view", p.string(), "LFILES"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("LFILES: 2 files of the tape have this name, rows #0, #1"), std::string::npos) << twice.err;
    const tool::Run text = toruvo({"ls", p.string()});
    EXPECT_NE(text.out.find("MON        M        3  C000-C002"), std::string::npos) << text.out;
  }
}

// Damaged tapes: exit 1 with a message that names what and where; the good file still reads.
TEST(CliTape, DamageIsToldAndTheGoodFilesStayReadable) {
  d88::TempDir dir;
  const Bytes good = tapes::csave("GOOD", tapes::nbasic_program());
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;
  };
  std::vector<Case> cases;
  {
    Bytes b = good, m = tapes::monitor_save("MON", 0xC000, {1, 2, 3});
    m[16 + 4 + 3] ^= 0x40;
    tapes::append(b, m);
    cases.push_back({"checksum", b, "tape file #1: the record at byte " + std::to_string(good.size() + 20) +
                                        " of the tape has a wrong checksum"});
  }
  {
    Bytes b = good, m = tapes::monitor_save("MON", 0xC000, Bytes(40, 1));
    m.resize(30);
    tapes::append(b, m);
    cases.push_back({"record past the end", b, "holds 40 bytes, past the end of the tape"});
  }
  {
    Bytes b = good, c = tapes::csave("CUT", tapes::nbasic_program());
    c.resize(30);
    tapes::append(b, c);
    cases.push_back({"block cut short", b, "tape file #1 at byte " + std::to_string(good.size()) + ": cut short"});
  }
  {
    Bytes b = good;
    tapes::append(b, {0x41, 0x42});
    cases.push_back({"bytes of no file", b, "2 bytes at byte " + std::to_string(good.size()) +
                                                " of the tape belong to no file"});
  }
  {
    Bytes b = tapes::wrap_t88({good, good});
    b.resize(b.size() - 10);
    cases.push_back({"T88 tag past the end", b, "T88 tag 0x0101 at offset"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = write(dir, std::string("bad") + (c.what[0] == 'T' ? ".t88" : ".cmt"), c.bytes);
    const tool::Run check = toruvo({"check", p.string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(c.message), std::string::npos) << check.out << check.err;
    const tool::Run ls = toruvo({"ls", p.string()});
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.err.find(c.message), std::string::npos) << ls.err;
    const tool::Run v = toruvo({"view", p.string(), "#0"});
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, tapes::kNbasicListing);
  }
  // The damaged file itself is refused, naming it.
  Bytes b = good, m = tapes::monitor_save("MON", 0xC000, {1, 2, 3});
  m[16 + 4 + 3] ^= 0x40;
  tapes::append(b, m);
  const fs::path p = write(dir, "one.cmt", b);
  const tool::Run v = toruvo({"view", p.string(), "MON", "-o", (dir.path() / "out").string()});
  EXPECT_EQ(v.status, 1);
  EXPECT_NE(v.err.find("#1: the tape's copy of this file is damaged"), std::string::npos) << v.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

// A disk's files onto a new tape (CMT and T88), read back by the tests' own parser; then
// the tape's files onto a disk with their types and addresses.
TEST(CliTape, PutWritesADisksFilesOntoATapeAndATapesOntoADisk) {
  d88::TempDir dir;
  // An N88 program linked from 0x0001 is relinked from 0x8021 on the tape.
  const Bytes n88 = {0x07, 0x00, 0x0A, 0x00, 0x81, 0x00, 0x0D, 0x00, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00};
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("PROG", 0x80, tapes::nbasic_program());
  w.add_file("N88", 0x80, n88);
  w.add_file("CODE", 0x01, {0x00, 0xC0, 0x03, 0xC0, 0xC9, 0x00, 0x01});
  w.add_file("TEXT", 0x00, {'H', 'I', '\r', '\n', 0x1A});
  const fs::path disk = write(dir, "src.d88", w.build());
  for (const char* name : {"new.cmt", "new.t88"}) {
    SCOPED_TRACE(name);
    const fs::path tape = dir.path() / name;
    const tool::Run r = toruvo({"put", tape.string(), disk.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes stream = bytes_of(tape);
    std::string why;
    if (std::string(name).find("t88") != std::string::npos) {
      tapes::T88Seen tags;
      ASSERT_TRUE(tapes::parse_t88(stream, tags, why)) << why;
      EXPECT_NE(tags.comment.find("toruvo"), std::string::npos);
      EXPECT_TRUE(tags.ticks_ordered);
      stream = tags.stream;
    }
    std::vector<tapes::Seen> seen;
    ASSERT_TRUE(tapes::parse_written(stream, seen, why)) << why;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].marker, 0xD3);
    EXPECT_EQ(seen[0].name, "PROG  ");
    EXPECT_EQ(seen[0].data, tapes::nbasic_program());
    EXPECT_EQ(seen[1].data, Bytes({0x27, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x2D, 0x80, 0x14, 0x00, 0x81, 0x00, 0x00, 0x00}));
    EXPECT_EQ(seen[2].marker, 0x24);
    EXPECT_EQ(seen[2].name, "CODE  ");
    EXPECT_EQ(seen[2].load, 0xC000u);
    EXPECT_EQ(seen[2].data, Bytes({0xC9, 0x00, 0x01}));
    EXPECT_EQ(seen[2].checksum_errors, 0);
    EXPECT_EQ(seen[3].marker, 0x9C);
    EXPECT_EQ(seen[3].data, Bytes({'H', 'I', '\r', '\n', 0x1A}));

    // Added to the tape that is there: the old files stay as they were, first.
    const Bytes before = bytes_of(tape);
    const fs::path host = write(dir, "more.bas", second_program());
    ASSERT_EQ(toruvo({"put", tape.string(), host.string()}).status, 0);
    const tool::Run ls = toruvo({"ls", "-b", tape.string()});
    EXPECT_EQ(ls.out, "PROG\nN88\nCODE\nTEXT\nmore\n");  // the case as given, as SAVE keeps it
    if (std::string(name).find("cmt") != std::string::npos) {
      const Bytes after = bytes_of(tape);
      EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    }

    // The tape onto a new disk: types and addresses as they were.
    const fs::path back = dir.path() / (std::string(name) + ".d88");
    ASSERT_EQ(toruvo({"mkdisk", back.string()}).status, 0);
    const tool::Run put = toruvo({"put", back.string(), tape.string()});
    ASSERT_EQ(put.status, 0) << put.err;
    const auto j = nlohmann::json::parse(toruvo({"ls", "--json", back.string()}).out);
    ASSERT_EQ(j["entries"].size(), 5u);
    EXPECT_EQ(j["entries"][2]["name"], "CODE");
    EXPECT_EQ(j["entries"][2]["addr"], "C000-C002");
    EXPECT_EQ(j["entries"][3]["type"], "A");
    EXPECT_EQ(toruvo({"view", back.string(), "PROG"}).out, tapes::kNbasicListing);
  }
  // rm of a tape is refused, the tape unchanged.
  const fs::path tape = dir.path() / "new.cmt";
  const Bytes before = bytes_of(tape);
  const tool::Run rm = toruvo({"rm", tape.string(), "PROG"});
  EXPECT_EQ(rm.status, 1);
  EXPECT_NE(rm.err.find("a cassette tape"), std::string::npos);
  EXPECT_EQ(bytes_of(tape), before);
}

// A tape inside a ZIP archive reads as the tape itself; the writing commands refuse the
// archive as an archive (not as a tape), and it stays as it was.
// A tape extracted after a disk of another layout in one run: its index names the 2D disk
// a disk of its files is made as, not the layout of the disk read before it.
TEST(CliTape, ATapesIndexIsItsOwnAfterADiskOfAnotherLayout) {
  d88::TempDir dir;
  const fs::path disk = dir.path() / "a.d88";
  ASSERT_EQ(toruvo({"mkdisk", disk.string(), "--layout", "2DD"}).status, 0);
  const fs::path tape = dir.path() / "b.cmt";
  const fs::path text = write(dir, "t.txt", {'H', 'I', '\r', '\n', 0x1A});
  ASSERT_EQ(toruvo({"put", tape.string(), text.string(), "--as", "T", "--type", "A"}).status, 0);
  ASSERT_EQ(toruvo({"put", disk.string(), text.string(), "--as", "T", "--type", "A"}).status, 0);
  const tool::Run r = toruvo({"extract", disk.string(), tape.string(), "-d", (dir.path() / "out").string(), "-q"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(dir.path() / "out" / "a" / "toruvo-index.tsv").find("disk\t2DD\t"), std::string::npos);
  EXPECT_NE(slurp(dir.path() / "out" / "b" / "toruvo-index.tsv").find("disk\t2D\t"), std::string::npos);
}

TEST(CliTape, ATapeInAnArchiveReadsAndIsNeverWritten) {
  d88::TempDir dir;
  const Bytes cmt = tapes::csave("LFILES", tapes::nbasic_program());
  const fs::path zip = write(dir, "tape.zip", d88::make_zip({{"t.cmt", cmt}}));
  const fs::path prog = write(dir, "more.bas", second_program());
  const tool::Run ls = toruvo({"ls", "-b", zip.string()});
  EXPECT_EQ(ls.status, 0) << ls.err;
  EXPECT_EQ(ls.out, "LFILES\n");
  EXPECT_EQ(toruvo({"view", (zip / "t.cmt").string(), "#0"}).out, tapes::kNbasicListing);
  const Bytes before = bytes_of(zip);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"put", zip.string(), prog.string()}, {"rm", zip.string(), "LFILES"},
        {"rename", zip.string(), "LFILES", "OTHER"}}) {
    SCOPED_TRACE(args[0]);
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("a ZIP archive is only read"), std::string::npos) << r.err;
  }
  EXPECT_EQ(bytes_of(zip), before);
}

#endif
