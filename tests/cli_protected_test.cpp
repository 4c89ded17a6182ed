// End-to-end tests of protected programs and file flags in the command-line tool: real
// programs stored scrambled (by the tests' own scrambler) view, list and extract as the
// plain ones; export and --sectors keep the stored bytes; put --protect and --read-only;
// what a flag on other files, or a scrambled file outside an image, gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/protected_programs.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH

namespace fs = std::filesystem;
using d88::Bytes;
using prot::scramble;
using prot::unscramble;
using tool::slurp;
using tool::toruvo;
using tool::write_image;

namespace {

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string text_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

fs::path write(const d88::TempDir& dir, const std::string& name, const Bytes& bytes) {
  fs::path p = dir.path() / name;
  EXPECT_TRUE(d88::write_file(p, bytes));
  return p;
}

}  // namespace

TEST(CliProtected, RealProgramsStoredScrambledReadAsThePlainOnes) {
  for (const auto& [name, plain] : prot::programs()) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(plain.empty());
    d88::TempDir dir;
    d88::VolumeWriter w(d88::Dialect::N88);
    w.add_file("PLAIN", 0x80, plain);
    w.add_file("PROT", 0xA0, scramble(plain));
    const std::string img = write_image(dir, "p.d88", w.build()).string();
    for (const std::vector<std::string>& opts :
         {std::vector<std::string>{}, {"--utf8"}, {"--text", "--charset", "sjis", "--utf8"}}) {
      std::vector<std::string> a = {"view", img, "PLAIN"}, b = {"view", img, "PROT"};
      a.insert(a.end(), opts.begin(), opts.end());
      b.insert(b.end(), opts.begin(), opts.end());
      const tool::Run plain_view = toruvo(a), prot_view = toruvo(b);
      ASSERT_EQ(prot_view.status, 0) << prot_view.err;
      EXPECT_EQ(prot_view.err, "");
      EXPECT_EQ(prot_view.out, plain_view.out);
      EXPECT_FALSE(plain_view.out.empty());
    }
    // --binary: the decoded program through its end mark.
    EXPECT_EQ(toruvo({"view", img, "PROT", "--binary"}).out, text_of(plain));
    // ls: the same type and real length, the protected mark.
    const tool::Run ls = toruvo({"ls", "--json", img});
    ASSERT_EQ(ls.status, 0) << ls.err;
    const auto j = nlohmann::json::parse(ls.out);
    EXPECT_EQ(j["entries"][1]["type"], "B");
    EXPECT_EQ(j["entries"][1]["attr"], 0xA0);
    EXPECT_EQ(j["entries"][1]["flags"], nlohmann::json::array({"protected"}));
    EXPECT_EQ(j["entries"][0]["flags"], nlohmann::json::array());
    EXPECT_EQ(j["entries"][1]["length"], plain.size());
    EXPECT_EQ(j["entries"][0]["length"], plain.size());
    // extract: the view and --raw decoded, --sectors and export as stored.
    ASSERT_EQ(toruvo({"extract", img, "-d", (dir.path() / "v").string(), "-q"}).status, 0);
    EXPECT_EQ(slurp(dir.path() / "v" / "PROT"), slurp(dir.path() / "v" / "PLAIN"));
    ASSERT_EQ(toruvo({"extract", img, "--raw", "-d", (dir.path() / "r").string(), "-q"}).status, 0);
    EXPECT_EQ(slurp(dir.path() / "r" / "PROT"), text_of(plain));
    ASSERT_EQ(toruvo({"extract", img, "--sectors", "-d", (dir.path() / "s").string(), "-q"}).status, 0);
    const std::string sectors = slurp(dir.path() / "s" / "PROT");
    EXPECT_EQ(sectors.substr(0, plain.size()), text_of(scramble(plain)));
    const tool::Run exported = toruvo({"export", img, "PROT"});
    EXPECT_EQ(exported.out, sectors);
    // From the folders again: the program is scrambled once more, the flag kept.
    for (const char* form : {"v", "r", "s"}) {
      SCOPED_TRACE(form);
      const std::string again = (dir.path() / (std::string(form) + ".d88")).string();
      ASSERT_EQ(toruvo({"mkdisk", again, "--from", (dir.path() / form).string()}).status, 0);
      const tool::Run back = toruvo({"export", again, "PROT"});
      EXPECT_EQ(back.out.substr(0, plain.size()), text_of(scramble(plain)));
      EXPECT_EQ(nlohmann::json::parse(toruvo({"ls", "--json", again}).out)["entries"][1]["attr"], 0xA0);
    }
  }
}

TEST(CliProtected, PutProtectStoresWhatTheSecondScramblerDecodes) {
  d88::TempDir dir;
  const Bytes plain = prot::tokenize(prot::kKeyRecovery);
  const fs::path prog = write(dir, "keyrec.bas", plain);
  const std::string img = (dir.path() / "a.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", img}).status, 0);
  tool::Run r = toruvo({"put", img, prog.string(), "--protect"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = toruvo({"put", img, prog.string(), "--as", "RO", "--read-only"});
  ASSERT_EQ(r.status, 0) << r.err;
  const tool::Run stored = toruvo({"export", img, "keyrec"});
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(text_of(unscramble(bytes_of(stored.out))).substr(0, plain.size()), text_of(plain));
  const auto j = nlohmann::json::parse(toruvo({"ls", "--json", img}).out);
  EXPECT_EQ(j["entries"][0]["attr"], 0xA0);
  EXPECT_EQ(j["entries"][1]["attr"], 0x90);
  EXPECT_EQ(j["entries"][1]["type"], "B");
  EXPECT_EQ(j["entries"][1]["flags"], nlohmann::json::array({"read-only"}));
  EXPECT_EQ(toruvo({"view", img, "keyrec"}).out, toruvo({"view", img, "RO"}).out);
  // rename changes the name only: the flags stay.
  ASSERT_EQ(toruvo({"rename", img, "RO", "RO2"}).status, 0);
  EXPECT_EQ(nlohmann::json::parse(toruvo({"ls", "--json", img}).out)["entries"][1]["attr"], 0x90);
  // --protect is for BASIC programs, on N88 disks; nothing is written otherwise.
  const fs::path text = write(dir, "note.txt", bytes_of("HI\r\n"));
  const std::string before = slurp(img);
  r = toruvo({"put", img, text.string(), "--protect"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--protect is for BASIC programs"), std::string::npos) << r.err;
  const std::string micro = (dir.path() / "m.d88").string();
  ASSERT_EQ(toruvo({"mkdisk", micro, "--micro"}).status, 0);
  r = toruvo({"put", micro, prog.string(), "--read-only"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("only an N88-DISK BASIC directory keeps file flags"), std::string::npos) << r.err;
  EXPECT_EQ(slurp(img), before);
}

TEST(CliProtected, FlagsShownAndTheKindFromTheKindBits) {
  d88::TempDir dir;
  const Bytes plain = prot::tokenize(prot::kRealLines);
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("RO", 0x90, plain);
  w.add_file("ALL", 0xF0, scramble(plain));
  w.add_file("MC", 0x81, d88::n88_machine_file(0xC000, Bytes(8, 0xC9)));
  // A protected flag on ASCII and on machine language: shown, the bytes as stored.
  w.add_file("TXT", 0x20, bytes_of("AB\r\n\x1A"));
  w.add_file("MCP", 0x21, d88::n88_machine_file(0xD000, Bytes(4, 0x3E)));
  const std::string img = write_image(dir, "f.d88", w.build()).string();
  const tool::Run l = toruvo({"ls", "-l", img});
  ASSERT_EQ(l.status, 0) << l.err;
  EXPECT_NE(l.out.find("Name        Type  Flags  Clusters"), std::string::npos) << l.out;
  for (const char* row : {"RO          B     R--", "ALL         B     RPV", "MC          M     ---",
                          "TXT         A     -P-", "MCP         M     -P-"})
    EXPECT_NE(l.out.find(row), std::string::npos) << row << "\n" << l.out;
  // The plain form stays as it was: the type letters, no flags.
  const tool::Run plain_ls = toruvo({"ls", img});
  EXPECT_NE(plain_ls.out.find("RO         B"), std::string::npos) << plain_ls.out;
  EXPECT_EQ(toruvo({"view", img, "RO"}).out, toruvo({"view", img, "ALL"}).out);
  EXPECT_EQ(toruvo({"view", img, "TXT"}).out, "AB\r\n");
  EXPECT_EQ(toruvo({"view", img, "MCP"}).out, std::string(4, '\x3E'));
  EXPECT_EQ(toruvo({"view", img, "MC"}).out, std::string(8, '\xC9'));
  const auto j = nlohmann::json::parse(toruvo({"ls", "--json", img}).out);
  EXPECT_EQ(j["entries"][1]["flags"], nlohmann::json::array({"read-only", "protected", "read-after-write"}));
  EXPECT_EQ(j["entries"][2]["addr"], "C000-C007");
}

TEST(CliProtected, AFlagOnBytesThatDecodeToNoProgramListsTheLinesThatHold) {
  d88::TempDir dir;
  const Bytes plain = prot::tokenize(prot::kRealLines);
  // Lines 1 and 2 whole; line 3's end byte becomes a letter.
  const size_t line3 = plain[0] | (plain[1] << 8);  // line 2's address, from 0x0001
  const size_t line2_at = line3 - 1;
  const size_t line3_at = (plain[line2_at] | (plain[line2_at + 1] << 8)) - 1;
  Bytes broken = plain;
  const size_t line4_at = (plain[line3_at] | (plain[line3_at + 1] << 8)) - 1;
  broken[line4_at - 1] = 'A';
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("BAD", 0xA0, scramble(broken));
  w.add_file("GOOD", 0x80, Bytes(plain.begin(), plain.begin() + static_cast<long>(line3_at)));
  const std::string img = write_image(dir, "b.d88", w.build()).string();
  const tool::Run r = toruvo({"view", img, "BAD"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BAD: a protected program whose decoding holds whole lines only up to byte " +
                       std::to_string(line3_at)),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, toruvo({"view", img, "GOOD"}).out);
  EXPECT_NE(r.out.find("20 OPEN"), std::string::npos);
  const tool::Run x = toruvo({"extract", img, "-d", (dir.path() / "x").string(), "-q"});
  EXPECT_EQ(x.status, 1);
  EXPECT_EQ(slurp(dir.path() / "x" / "BAD"), r.out);
}

TEST(CliProtected, ListDecodesAScrambledFileAndSaysSo) {
  d88::TempDir dir;
  const Bytes plain = prot::tokenize(prot::kKeyRecovery);
  Bytes stored = scramble(plain);
  stored.resize(2048, 0xE5);  // whole sectors, as export writes them
  const fs::path p = write(dir, "prot.tok", stored), q = write(dir, "plain.tok", plain);
  const std::string listing = toruvo({"list", q.string()}).out;
  ASSERT_FALSE(listing.empty());
  tool::Run r = toruvo({"list", p.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, listing);
  EXPECT_NE(r.err.find("prot.tok: not a plain program, but one saved protected"), std::string::npos) << r.err;
  r = toruvo({"list", p.string(), "--protected"});
  EXPECT_EQ(r.out, listing);
  EXPECT_EQ(r.err, "");
  r = toruvo({"list", p.string(), "--plain"});
  EXPECT_NE(r.out, listing);
  EXPECT_EQ(r.err.find("protected"), std::string::npos) << r.err;
  // A plain program is listed plainly; forced through the decoder it is no program.
  r = toruvo({"list", q.string()});
  EXPECT_EQ(r.err, "");
  r = toruvo({"list", q.string(), "--protected"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("plain.tok"), std::string::npos) << r.err;
  EXPECT_EQ(toruvo({"list", q.string(), "--protected", "--plain"}).status, 2);
  // Without its flag on a disk: view decodes it and says so; --plain does not.
  d88::VolumeWriter w(d88::Dialect::N88);
  w.add_file("NOFLAG", 0x80, scramble(plain));
  const std::string img = write_image(dir, "n.d88", w.build()).string();
  r = toruvo({"view", img, "NOFLAG"});
  EXPECT_EQ(r.out, listing);
  EXPECT_NE(r.err.find("NOFLAG: not a plain program, but one saved protected"), std::string::npos) << r.err;
  r = toruvo({"view", img, "NOFLAG", "--plain"});
  EXPECT_NE(r.out, listing);
  EXPECT_EQ(r.err, "");
}

#endif  // TORUVO_CLI_PATH
