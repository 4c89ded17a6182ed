// Protected programs (SAVE "NAME",P) in the core: the scrambling both ways against a
// second implementation, the attribute's kind and flags under both rules, and a disk
// whose programs are stored scrambled listing exactly as the plain ones.
#include <gtest/gtest.h>

#include <random>

#include "render/render.h"
#include "tests/builder/test_volume.h"
#include "tests/protected_programs.h"
#include "tests/render_test_util.h"

namespace {

using prot::programs;
using prot::scramble;
using prot::unscramble;

Bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

std::string listing(const Bytes& program) {
  Recorder r;
  list_basic(r.out, program.data(), static_cast<uint32_t>(program.size()), OS_N88);
  return r.all;
}

}  // namespace

TEST(Protected, ScramblesAsTheSecondScramblerDoesBothWays) {
  // Past two turns of the 143-byte key, at every length up to it (positions count from
  // the file's first byte, so a short file must not start elsewhere), whole turns and a turn
  // and one byte.
  for (size_t n : {size_t{0}, size_t{1}, size_t{12}, size_t{143}, size_t{144}, size_t{286}, size_t{287}, size_t{1000}}) {
    SCOPED_TRACE(n);
    const Bytes plain = random_bytes(n, static_cast<unsigned>(n) + 1);
    Bytes b = plain;
    protect_program(b.data(), b.size());
    EXPECT_EQ(b, scramble(plain));
    unprotect_program(b.data(), b.size());
    EXPECT_EQ(b, plain);
    Bytes c = plain;
    unprotect_program(c.data(), c.size());
    EXPECT_EQ(c, unscramble(plain));
  }
}

TEST(Protected, RealProgramsScrambledListAsThePlainOnes) {
  for (const auto& [name, plain] : programs()) {
    SCOPED_TRACE(name);
    ASSERT_GT(plain.size(), 143u);  // past the key's length
    const Bytes stored = scramble(plain);
    EXPECT_NE(listing(stored), listing(plain));
    bool ended = false;
    EXPECT_EQ(whole_lines(plain.data(), static_cast<uint32_t>(plain.size()), OS_N88, &ended), plain.size());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(looks_protected(plain.data(), static_cast<uint32_t>(plain.size())));
    EXPECT_TRUE(looks_protected(stored.data(), static_cast<uint32_t>(stored.size())));
    // On a disk, attribute 0xA0, read by both rules; the rest of its last cluster is 0x00
    // as the builder leaves it.
    d88::VolumeWriter w(d88::Dialect::N88);
    w.add_file("PLAIN", ATTR_BASIC, plain);
    w.add_file("PROT", ATTR_PROTECTED_BASIC, stored);
    Bytes image = w.build();
    for (bool kind_bits : {false, true}) {
      SCOPED_TRACE(kind_bits);
      d88::MemoryImage img(image);
      img.vol().kind_bits = kind_bits;
      ASSERT_EQ(img.mount(), 0);
      ASSERT_EQ(img.catalog(), 0);
      std::string views[2];
      for (unsigned r = 0; r < 2; ++r) {
        const CatalogEntry& e = *img.row(r);
        EXPECT_EQ(e.type, TYPE_BASIC);
        EXPECT_EQ(entry_protected(e), r == 1);
        Bytes content(e.size_bytes);
        ASSERT_EQ(read_chain(img.vol(), e.first_cluster, content.data(), e.size_bytes), 0);
        program_content(e, content.data(), content.size());
        EXPECT_EQ(entry_length(e, content.data(), OS_N88), plain.size());
        Recorder rec;
        write_view_file(rec.out, e, VIEW_TEXT, content.data(), OS_N88, false);
        views[r] = rec.all;
      }
      EXPECT_EQ(views[1], views[0]);
      EXPECT_EQ(views[0], listing(plain));
    }
  }
}

TEST(Protected, KindAndFlagsOfTheAttributeUnderEachRule) {
  struct Case {
    uint8_t attr;
    uint8_t windows_type, windows_flags;  // the Windows program's rule
    uint8_t type, flags;                  // from the kind bits
  };
  const Case cases[] = {
      {0x00, TYPE_ASCII, 0, TYPE_ASCII, 0},
      {0x01, TYPE_MACHINE, 0, TYPE_MACHINE, 0},
      {0x80, TYPE_BASIC, 0, TYPE_BASIC, 0},
      {0xA0, TYPE_BASIC, ATTR_PROTECTED, TYPE_BASIC, ATTR_PROTECTED},
      {0x90, TYPE_UNKNOWN, 0, TYPE_BASIC, ATTR_READ_ONLY},
      {0xC0, TYPE_UNKNOWN, 0, TYPE_BASIC, ATTR_VERIFY},
      {0xF0, TYPE_UNKNOWN, 0, TYPE_BASIC, ATTR_FLAGS},
      {0x81, TYPE_UNKNOWN, 0, TYPE_MACHINE, 0},
      {0x11, TYPE_UNKNOWN, 0, TYPE_MACHINE, ATTR_READ_ONLY},
      {0x20, TYPE_UNKNOWN, 0, TYPE_ASCII, ATTR_PROTECTED},
      {0x10, TYPE_UNKNOWN, 0, TYPE_ASCII, ATTR_READ_ONLY},
      {0x82, TYPE_UNKNOWN, 0, TYPE_UNKNOWN, 0},
      {0x08, TYPE_UNKNOWN, 0, TYPE_UNKNOWN, 0},
  };
  const Bytes ml = {0x00, 0xC0, 0x04, 0xC0, 0xC9, 0xC9, 0xC9, 0xC9};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    d88::VolumeWriter w(d88::Dialect::N88);
    w.add_file("F", c.attr, ml);
    Bytes image = w.build();
    for (bool kind_bits : {false, true}) {
      d88::MemoryImage img(image);
      img.vol().kind_bits = kind_bits;
      ASSERT_EQ(img.mount(), 0);
      ASSERT_EQ(img.catalog(), 0);
      const CatalogEntry& e = *img.row(0);
      EXPECT_EQ(e.type, kind_bits ? c.type : c.windows_type) << kind_bits;
      EXPECT_EQ(e.flags, kind_bits ? c.flags : c.windows_flags) << kind_bits;
      EXPECT_EQ(e.attr, c.attr);
      if (e.type == TYPE_MACHINE) {  // its address header read, and skipped in the view
        EXPECT_EQ(e.start_addr, 0xC000);
        EXPECT_EQ(e.end_addr, 0xC003);
        Recorder r;
        write_view_file(r.out, e, VIEW_BINARY, ml.data(), OS_N88, false);
        EXPECT_EQ(r.all, std::string(4, '\xC9'));
      }
    }
  }
}

TEST(Protected, WholeLinesStopAtTheFirstLineThatDoesNotHold) {
  const Bytes plain = prot::tokenize(prot::kRealLines);
  ASSERT_FALSE(plain.empty());
  struct Case {
    const char* what;
    size_t at;      // the byte changed
    uint8_t value;
  };
  bool ended = false;
  const uint32_t all = whole_lines(plain.data(), static_cast<uint32_t>(plain.size()), OS_N88, &ended);
  ASSERT_TRUE(ended);
  ASSERT_EQ(all, plain.size());
  // The offsets of the lines, from the body walk the lister does.
  std::vector<uint32_t> line_at = {0};
  for (uint32_t p = 0;;) {
    const unsigned link = plain[p] | (plain[p + 1] << 8);
    if (link == 0) break;
    uint32_t q = p + 4;
    while (plain[q] != 0) ++q;  // these lines hold no constant with a 0x00 in it
    p = q + 1;
    line_at.push_back(p);
  }
  ASSERT_GE(line_at.size(), 4u);
  const Case cases[] = {
      {"line 3's link one off", line_at[2], static_cast<uint8_t>(plain[line_at[2]] + 1)},
      {"line 3's 0x00 a letter", line_at[3] - 1, 'A'},
      // The first link tells the address the text was saved from: line 2's no longer follows.
      {"line 1's link far off", 1, 0x7F},
  };
  const uint32_t expect[] = {line_at[2], line_at[2], line_at[1]};
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].what);
    Bytes b = plain;
    b[cases[k].at] = cases[k].value;
    EXPECT_EQ(whole_lines(b.data(), static_cast<uint32_t>(b.size()), OS_N88, &ended), expect[k]);
    EXPECT_FALSE(ended);
  }
  // Random bytes decoded are no program: looks_protected says no.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const Bytes junk = random_bytes(600, seed);
    EXPECT_FALSE(looks_protected(junk.data(), static_cast<uint32_t>(junk.size()))) << seed;
  }
}
