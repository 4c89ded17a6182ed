// The bundled sample disks and the tokenizer that makes them: the committed images are
// what the sources give, byte for byte; their catalogues, listings and views are the
// expected ones; the tokenizer writes what the lister reads back as the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "render/render.h"
#include "render/tokenize.h"
#include "samples/sample_disks.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "tests/tool_run.h"

namespace fs = std::filesystem;
using d88::Bytes;

namespace {

const fs::path kSamples = fs::path(TORUVO_SOURCE_DIR) / "samples";
const fs::path kSources = kSamples / "src";

using tool::slurp;

std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string hex(const Bytes& b) {
  std::string s;
  // Two hex digits, a space and the terminating NUL fill the four bytes exactly.
  char buf[4];
  for (uint8_t v : b) {
    snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

// UTF-8 text in the machine's characters.
Bytes machine(const std::string& utf8) {
  std::string out, err;
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // failed conversion marks the test as failed and goes on with whatever out holds.
  EXPECT_EQ(samples::utf8_to_machine(utf8, out, err), 0) << err;
  return Bytes(out.begin(), out.end());
}

// The sink behind each Output below: ctx is the std::string given as its second field. It appends,
// so text written in several pieces ends up whole, and zero bytes are kept because the length is
// passed.
bool collect(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

// Lists the program straight from its bytes, with no catalogue entry or view mode, so that a test
// can hold this result against the one from Sample::view.
std::string listing(const Bytes& program, uint8_t os_type) {
  std::string text;
  Output out{&collect, &text, false};
  list_basic(out, program.data(), static_cast<uint32_t>(program.size()), os_type);
  return text;
}

// The source in the machine's characters with CRLF line ends: what a listing of it
// should be.
std::string crlf_machine(const std::string& utf8) {
  std::string s = as_string(machine(utf8)), out;
  for (char c : s) {
    // Every CR goes first and one is put back before each LF, so "A\nB" and "A\r\nB" both become
    // "A\r\nB" and the line ends of the checkout do not matter.
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A committed sample image, opened as the Open command opens it.
struct Sample {
  explicit Sample(const char* file) : img(d88::read_file(kSamples / file)) {
    // The chain stops at the first step that fails and leaves ok false. Tests assert ok before
    // they use find, content or view, which rely on the mounted volume and its catalogue.
    ok = img.opened() && img.check() == 0 && img.mount() == 0 && img.catalog() == 0;
  }
  // Compares the whole name and gives the first match in catalogue order, or null when there is
  // none. The pointer comes from img, so use it only while this Sample lives.
  const CatalogEntry* find(const char* name) {
    for (unsigned i = 0; i < img.vol().catalog_count; ++i)
      if (std::string(img.row(i)->clean_name) == name) return img.row(i);
    return nullptr;
  }
  // The buffer takes its length from the directory entry, and the expected sizes are multiples of
  // 256. What a file really holds can end earlier, so callers compare only the leading part. If
  // the read fails, the test is marked and the buffer is still returned.
  Bytes content(const CatalogEntry& e) {
    Bytes b(e.size_bytes);
    EXPECT_EQ(read_chain(img.vol(), e.first_cluster, b.data(), e.size_bytes), 0);
    return b;
  }
  // choose_view_mode settles the requested mode for this entry before anything is written.
  // keep_header matters for machine code, where it decides whether the stored load header is shown
  // too.
  std::string view(const CatalogEntry& e, char mode, bool keep_header = false) {
    Bytes b = content(e);
    std::string text;
    Output out{&collect, &text, false};
    write_view_file(out, e, choose_view_mode(mode, e), b.data(), img.vol().os_type, keep_header);
    return text;
  }
  d88::OpenedImage img;
  bool ok = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The committed images

TEST(SampleDisks, TheSourcesGiveTheCommittedImagesByteForByte) {
  d88::TempDir out;
  std::string err;
  ASSERT_EQ(samples::write_samples(kSources, out.path(), err), 0) << err;
  for (const char* name : {"n88.d88", "micro.d88"}) {
    const Bytes made = d88::read_file(out.path() / name);
    const Bytes committed = d88::read_file(kSamples / name);
    EXPECT_EQ(made.size(), d88::kFull2DSize) << name;
    // This has to stop the test on a mismatch: the loop below indexes both images with the length
    // of only one.
    ASSERT_EQ(committed.size(), made.size()) << name;
    // Ends at the size when the images are equal. Otherwise it is the offset of the first
    // differing byte, which makes a shorter message than a dump of two whole disks.
    size_t first_diff = 0;
    while (first_diff < made.size() && made[first_diff] == committed[first_diff]) ++first_diff;
    EXPECT_EQ(first_diff, made.size()) << name << " differs from the sources at byte " << first_diff
                                       << "; run samples/make-samples.sh";
  }
  // Only the two images, no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

// The missing file belongs to the Micro disk, while the sources of the N88 disk are all there. The
// folder must be empty all the same, so no image may be written before every source has been read.
TEST(SampleDisks, AMissingSourceFailsAndWritesNothing) {
  d88::TempDir src, out;
  for (const char* f : {"demo.bas", "memo.txt", "hello88.hex", "guess.bas"})
    fs::copy_file(kSources / f, src.path() / f);  // hello80.hex missing
  std::string err;
  EXPECT_EQ(samples::write_samples(src.path(), out.path(), err), 1);
  EXPECT_NE(err.find("hello80.hex"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST(SampleDisks, CataloguesHoldTheFilesOfTheirSources) {
  struct Row {
    const char* name;
    uint8_t type, attr;
    uint32_t clusters, bytes;
    uint16_t start, end, exec;
  };
  struct Disk {
    const char* file;
    uint8_t os_type;
    std::vector<Row> rows;
  };
  // The rows stand in directory order, since they are compared by position. The N88 HELLO has 24
  // bytes of code, so it ends at C000 + 24 - 1 = C017; its 0xFFFF stands where there is no start
  // address. The Micro HELLO ends at C0FF, which is C000 + 256 - 1: the end of the stored 256
  // bytes, not of the code.
  const Disk disks[] = {
      {"n88.d88",
       OS_N88,
       {{"DEMO", TYPE_BASIC, 0x80, 1, 2048, 0, 0, 0},
        {"MEMO", TYPE_ASCII, 0x00, 1, 256, 0, 0, 0},
        {"HELLO", TYPE_MACHINE, 0x01, 1, 256, 0xC000, 0xC017, 0xFFFF}}},
      {"micro.d88",
       OS_MICRO,
       {{"GUESS", TYPE_BASIC, 0x80, 1, 512, 0, 0, 0},
        {"HELLO", TYPE_MACHINE, 0x01, 1, 256, 0xC000, 0xC0FF, 0xC010}}},
  };
  for (const Disk& d : disks) {
    Sample s(d.file);
    ASSERT_TRUE(s.ok) << d.file;
    EXPECT_TRUE(s.img.messages().empty()) << d.file;
    EXPECT_EQ(s.img.vol().os_type, d.os_type) << d.file;
    // Must hold before the loop, which asks for a catalogue row for each expected one.
    ASSERT_EQ(s.img.vol().catalog_count, d.rows.size()) << d.file;
    for (unsigned i = 0; i < d.rows.size(); ++i) {
      const Row& want = d.rows[i];
      const CatalogEntry& e = *s.img.row(i);
      SCOPED_TRACE(std::string(d.file) + " " + want.name);
      EXPECT_STREQ(e.clean_name, want.name);
      EXPECT_EQ(e.type, want.type);
      EXPECT_EQ(e.attr, want.attr);
      EXPECT_EQ(e.cluster_count, want.clusters);
      EXPECT_EQ(e.size_bytes, want.bytes);
      EXPECT_EQ(e.start_addr, want.start);
      EXPECT_EQ(e.end_addr, want.end);
      EXPECT_EQ(e.exec_addr, want.exec);
    }
  }
}

// The listings are the committed expected files, and those are the sources themselves:
// every line of the source comes back as it was written.
TEST(SampleDisks, BasicListingsAreTheExpectedFilesAndGiveTheSourceBack) {
  struct Case {
    const char* disk;
    const char* entry;
    const char* source;
    const char* expected;
    uint8_t os_type;
  };
  const Case cases[] = {
      {"n88.d88", "DEMO", "demo.bas", "demo.expected.txt", OS_N88},
      {"micro.d88", "GUESS", "guess.bas", "guess.expected.txt", OS_MICRO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Sample s(c.disk);
    ASSERT_TRUE(s.ok);
    const CatalogEntry* e = s.find(c.entry);
    ASSERT_NE(e, nullptr);
    const std::string expected = slurp(kSources / c.expected);
    // slurp gives an empty string for a file it cannot read, so a missing expected file shows up
    // here and not as a puzzling difference below.
    ASSERT_FALSE(expected.empty());
    const Bytes content = s.content(*e);
    EXPECT_EQ(listing(content, c.os_type), expected);
    EXPECT_EQ(s.view(*e, VIEW_AUTO), expected);
    EXPECT_EQ(crlf_machine(slurp(kSources / c.source)), expected);
    // The listing tokenized again is the program as stored, up to its end mark.
    std::string tokens;
    Output out{&collect, &tokens, false};
    TokenizeError err;
    ASSERT_EQ(tokenize_program(expected.data(), expected.size(), c.os_type, out, err), 0) << err.message;
    // Guards the iterator arithmetic in the next check, which would run past the end of content if
    // the tokens were longer than the stored program.
    ASSERT_LE(tokens.size(), content.size());
    EXPECT_EQ(tokens, as_string(Bytes(content.begin(), content.begin() + static_cast<long>(tokens.size()))));
  }
}

TEST(SampleDisks, TheDemoProgramUsesEveryKindOfTokenAndNumber) {
  Sample s("n88.d88");
  ASSERT_TRUE(s.ok);
  const Bytes prog = s.content(*s.find("DEMO"));
  std::set<std::string> seen;
  size_t lines = 0;
  size_t p = 0;
  // A line is a 2-byte link, a 2-byte line number, the tokens and a zero byte. The link is low
  // byte first and is only tested for zero here, which ends the program; the walk finds the next
  // line by reading on.
  while (p + 4 <= prog.size() && (prog[p] | prog[p + 1] << 8) != 0) {
    ++lines;
    p += 4;
    bool quote = false, rest = false;
    // A zero byte ends the line only where a token could stand. The number cases below must
    // therefore step over their operands: in 1C 00 01 the 00 is part of the value and would
    // otherwise cut the line short.
    while (p < prog.size() && prog[p] != 0) {
      const uint8_t b = prog[p++];
      const uint8_t next = p < prog.size() ? prog[p] : 0;
      if (b == 0x22) {
        quote = !quote;
        seen.insert("string");
        continue;
      }
      // Inside a string, and after REM, DATA or an apostrophe, bytes are characters and not
      // tokens. B0, for example, is a katakana here but WEND in the switch below.
      if (quote || rest) {
        if (b >= 0xA1 && b <= 0xDF) seen.insert(quote ? "katakana in a string" : "katakana in a comment");
        if (quote && ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xF7))) seen.insert("graphic in a string");
        continue;
      }
      switch (b) {
        case 0x0A: seen.insert("line break"); break;
        case 0x0B: seen.insert("&O"); p += 2; break;
        case 0x0C: seen.insert("&H"); p += 2; break;
        case 0x0E: seen.insert("line number"); p += 2; break;
        case 0x0F: seen.insert("1-byte integer"); p += 1; break;
        case 0x1C: seen.insert("2-byte integer"); p += 2; break;
        case 0x1D: seen.insert("single"); p += 4; break;
        case 0x1F: seen.insert("double"); p += 8; break;
        case 0xFF: seen.insert("function"); p += 1; break;
        // From DATA on, the walk takes the whole rest of the line as text, past any colon. The
        // flag is declared anew for each line, so it needs no reset.
        case 0x84: seen.insert("DATA"); rest = true; break;
        case 0x8F: seen.insert("REM"); rest = true; break;
        // The code AF is expected with F3 right behind it. The other name is recorded only so that
        // the test can demand its absence at the end.
        case 0xAF: seen.insert(next == 0xF3 ? "WHILE" : "WHILE without +"); break;
        case 0xB0: seen.insert("WEND"); break;
        case 0x8B: seen.insert("IF"); break;
        case 0xDD: seen.insert("THEN"); break;
        case 0x91:
          seen.insert(next == 0x23 ? "PRINT#" : next == 0x22 ? "PRINT\"" : next == 0x20 ? "PRINT " : "PRINT");
          break;
        case 0x3A:
          // ELSE is stored as 3A 9F and the apostrophe as 3A 8F E9, so both begin with the code of
          // a colon. At this point p is on the byte after the colon. Stepping over the 8F here
          // keeps an apostrophe from being counted as REM as well.
          if (next == 0x9F) {
            seen.insert("ELSE");
            ++p;
          } else if (next == 0x8F && p + 1 < prog.size() && prog[p + 1] == 0xE9) {
            seen.insert("apostrophe");
            rest = true;
            p += 2;
          }
          break;
        default:
          // The ten codes 11 to 1A are the digits 0 to 9. Codes that have a case of their own
          // never get here, so "keyword" means a keyword other than those named above.
          if (b >= 0x11 && b <= 0x1A) seen.insert("digit");
          if (b >= 0xF0 && b <= 0xFE) seen.insert("operator");
          if (b >= 0x81 && b < 0xF0) seen.insert("keyword");
          break;
      }
    }
    ++p;
  }
  EXPECT_GE(lines, 40u);
  // A set holds a name once at most, so a count of 1 means that the kind occurs at least once in
  // the program.
  for (const char* kind :
       {"line break", "&H", "&O", "line number", "1-byte integer", "2-byte integer", "single", "double", "function",
        "DATA", "REM", "WHILE", "WEND", "IF", "THEN", "ELSE", "apostrophe", "PRINT#", "PRINT ",
        "digit", "operator", "keyword", "string", "katakana in a string", "katakana in a comment", "graphic in a string"})
    EXPECT_EQ(seen.count(kind), 1u) << kind;
  EXPECT_EQ(seen.count("WHILE without +"), 0u);
}

// The Micro sample is an N-BASIC program: its text at 0x8021, the end mark 00 00, and the
// codes where N-BASIC's table is not N88's.
TEST(SampleDisks, TheMicroProgramUsesTheNBasicCodes) {
  Sample s("micro.d88");
  ASSERT_TRUE(s.ok);
  const Bytes prog = s.content(*s.find("GUESS"));
  std::set<std::string> seen;
  size_t p = 0;
  while (p + 4 <= prog.size()) {
    const unsigned link = prog[p] | prog[p + 1] << 8;
    if (link == 0) break;
    p += 4;
    bool quote = false, rest = false;
    while (p < prog.size() && prog[p] != 0) {
      const uint8_t b = prog[p++];
      const uint8_t next = p < prog.size() ? prog[p] : 0;
      if (b == 0x22) quote = !quote;
      // The closing quote has already turned the flag off, so the quote byte itself needs its own
      // test to be skipped.
      if (quote || rest || b == 0x22) continue;
      // b and next were read before p moves, so the later tests in this chain still see the token
      // and not its operand.
      if (b == 0x0B || b == 0x0C || b == 0x0E || b == 0x1C) p += 2;
      if (b == 0x0F || b == 0xFF) p += 1;
      if (b == 0x1D) p += 4;
      if (b == 0x1F) p += 8;
      if (b == 0x8F) rest = true;
      // Unlike in the walk of the demo program, p stays on the byte after the colon. For an
      // apostrophe the next round reads the 8F, which sets rest and so passes over the E4. The N88
      // forms are 3A 9F and 3A 8F E9.
      if (b == 0x3A && next == 0xA1) seen.insert("ELSE 3A A1");
      if (b == 0x3A && next == 0x8F && p + 1 < prog.size() && prog[p + 1] == 0xE4) seen.insert("apostrophe 3A 8F E4");
      if (b == 0xA0) seen.insert("WIDTH A0");
      if (b == 0xD8) seen.insert("THEN D8");
      if (b == 0xD5) seen.insert("LOCATE D5");
      if (b == 0xCD) seen.insert("FILES CD");
      if (b == 0x0B) seen.insert("&O");
      if (b == 0x1F) seen.insert("double");
    }
    ++p;
    // p has just passed the zero byte, so it is the offset of the next line in the file. If the
    // first line takes 20 bytes, its link must be 0x8021 + 20 = 0x8035.
    EXPECT_EQ(link, 0x8021 + p) << "the link is the address of the next line";
  }
  // The loop also ends when fewer than four bytes are left, as with an end mark at the very end of
  // the file, so both bytes of the mark must be known to exist before one is read.
  ASSERT_LT(p + 1, prog.size());
  EXPECT_EQ(prog[p + 1], 0x00);  // the end mark 00 00
  for (const char* kind : {"ELSE 3A A1", "apostrophe 3A 8F E4", "WIDTH A0", "THEN D8", "LOCATE D5", "FILES CD",
                           "&O", "double"})
    EXPECT_EQ(seen.count(kind), 1u) << kind;
}

TEST(SampleDisks, AsciiAndMachineLanguageViews) {
  Sample n88("n88.d88");
  ASSERT_TRUE(n88.ok);

  // MEMO: the text up to its 0x1A end mark, in both views; the export keeps the mark.
  std::string err;
  Bytes memo;
  ASSERT_EQ(samples::ascii_file(slurp(kSources / "memo.txt"), memo, err), 0) << err;
  ASSERT_EQ(memo.back(), 0x1A);
  const std::string memo_text(memo.begin(), memo.end() - 1);
  EXPECT_NE(memo_text.find("\r\n"), std::string::npos);
  // The first LF comes directly after the first CR LF pair's CR, so no bare LF stands before it.
  EXPECT_EQ(memo_text.find('\n', 0), memo_text.find("\r\n") + 1);
  const CatalogEntry& m = *n88.find("MEMO");
  EXPECT_EQ(n88.view(m, VIEW_AUTO), memo_text);
  EXPECT_EQ(n88.view(m, VIEW_BINARY), memo_text);
  const Bytes memo_raw = n88.content(m);
  // The entry is 256 bytes long whatever the length of the text, so only the part up to and
  // including the mark is compared.
  EXPECT_EQ(Bytes(memo_raw.begin(), memo_raw.begin() + memo.size()), memo);

  // HELLO (N88): the 4-byte header, then the code of the hex listing.
  samples::MachineCode code88;
  ASSERT_EQ(samples::parse_hex_listing(slurp(kSources / "hello88.hex"), code88, err), 0) << err;
  EXPECT_EQ(code88.load, 0xC000);
  ASSERT_EQ(code88.bytes.size(), 24u);
  const CatalogEntry& h = *n88.find("HELLO");
  const Bytes h_raw = n88.content(h);
  // Two addresses, low byte first: the load address C000 and C018, which is C000 + 24, one past
  // the last byte. The catalogue shows the last byte itself, C017.
  EXPECT_EQ(Bytes(h_raw.begin(), h_raw.begin() + 4), (Bytes{0x00, 0xC0, 0x18, 0xC0}));
  EXPECT_EQ(n88.view(h, VIEW_AUTO), as_string(code88.bytes));
  // With the header kept, the view is the whole stored content, including what follows the 24
  // bytes of code. Without it, the view is cut to the code alone.
  EXPECT_EQ(n88.view(h, VIEW_AUTO, true), as_string(h_raw));

  // HELLO (Micro): no header; load and start address in the directory.
  Sample micro("micro.d88");
  ASSERT_TRUE(micro.ok);
  samples::MachineCode code80;
  ASSERT_EQ(samples::parse_hex_listing(slurp(kSources / "hello80.hex"), code80, err), 0) << err;
  EXPECT_EQ(code80.load, 0xC000);
  EXPECT_EQ(code80.start, 0xC010);
  const Bytes m_raw = micro.content(*micro.find("HELLO"));
  ASSERT_GE(m_raw.size(), code80.bytes.size());
  EXPECT_EQ(Bytes(m_raw.begin(), m_raw.begin() + code80.bytes.size()), code80.bytes);
}

// ---------------------------------------------------------------------------------------
// The sources

TEST(SampleSources, Utf8InTheMachinesCharacters) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  // The backslash and the yen sign both become 5C, so the bytes alone cannot tell which one was
  // written. The two katakana are the ends of their range: U+FF61 gives A1 and U+FF9F gives DF,
  // with the same distance between them.
  const Case cases[] = {
      {"A\\1", "A\\1"},
      {"\xC2\xA5", "\x5C"},                                   // the yen sign
      {"\xEF\xBD\xA1\xEF\xBE\x9F", "\xA1\xDF"},                // half-width katakana
      {"\xE2\x99\xA0\xE2\x99\xA5\xE2\x99\xA6\xE2\x99\xA3", "\xE8\xE9\xEA\xEB"},  // card suits
      {"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82", "\x98\x95\x99\x96"},  // box graphics
      {"\xE5\xB9\xB4\xE7\xA7\x92", "\xF2\xF7"},                // year, second
  };
  for (const Case& c : cases) {
    std::string out, err;
    ASSERT_EQ(samples::utf8_to_machine(c.utf8, out, err), 0) << c.utf8 << ": " << err;
    EXPECT_EQ(out, c.bytes) << c.utf8;
  }
  const char* const bad[] = {
      "PRINT \"\xC3\xA9\"",       // e acute
      "\xEF\xBD",                  // cut short
      "\xEF\xBD\xA0",              // U+FF60, below the kana
      "\xE6\xBC\xA2",              // a kanji the machine does not have
      "\xF0\x9F\x98\x80",          // an emoji
      "\x80",                       // not UTF-8
  };
  for (const char* b : bad) {
    std::string out, err;
    EXPECT_EQ(samples::utf8_to_machine(b, out, err), 1) << b;
    EXPECT_FALSE(err.empty()) << b;
  }
}

TEST(SampleSources, HexListingsAndAsciiFiles) {
  samples::MachineCode code;
  std::string err;
  // The START line may come before the data. C002 follows on from the two bytes at C000, and the
  // semicolon inside the quotes is a byte of the text and not the beginning of a comment.
  ASSERT_EQ(samples::parse_hex_listing("; a comment\r\nSTART C002\r\nC000: 01 02 ; x\r\n"
                                       "C002: \"A;B\" C9\r\n\r\n",
                                       code, err),
            0)
      << err;
  EXPECT_EQ(code.load, 0xC000);
  EXPECT_EQ(code.start, 0xC002);
  EXPECT_EQ(hex(code.bytes), hex({0x01, 0x02, 'A', ';', 'B', 0xC9}));
  // Parsed into the same object on purpose or not, the start address C002 of the listing before
  // must not survive here.
  ASSERT_EQ(samples::parse_hex_listing("8000: 00\n", code, err), 0);
  EXPECT_EQ(code.start, 0x8000);  // no START: the load address

  // Each listing breaks one rule. In the first, one byte at C000 makes C001 the next address, so
  // C002 leaves a hole; in "FFFF: 01 02" the second byte would fall on 10000.
  const char* const bad[] = {
      "C000: 01\nC002: 02\n",  // a gap
      "C000: 1\n",             // one digit
      "C000: 012\n",           // three digits
      "C000 01\n",             // no colon
      "C000: \"AB\n",          // unclosed text
      "; nothing\n",           // no bytes
      "FFFF: 01 02\n",         // runs past FFFF
      "START C000\nSTART C001\nC000: 00\n",
  };
  for (const char* b : bad) EXPECT_EQ(samples::parse_hex_listing(b, code, err), 1) << b;

  Bytes ascii;
  ASSERT_EQ(samples::ascii_file("A\nｱ\r\nB", ascii, err), 0) << err;
  // LF and CR LF both come out as CR LF, the last line gets no line end of its own, and the 1A
  // mark is added. The katakana U+FF71 is 16 above U+FF61, so it becomes A1 + 10 hex = B1.
  EXPECT_EQ(hex(ascii), hex({'A', '\r', '\n', 0xB1, '\r', '\n', 'B', 0x1A}));
}

// ---------------------------------------------------------------------------------------
// The README's commands

#ifdef TORUVO_CLI_PATH
using CliResult = tool::Run;
using tool::toruvo;

TEST(SampleDisks, TheReadmeCommandsShowTheCatalogueAndTheListing) {
  const std::string n88 = (kSamples / "n88.d88").string();
  CliResult ls = toruvo({"ls", n88});
  ASSERT_EQ(ls.status, 0) << ls.err;
  EXPECT_EQ(ls.err, "");
  EXPECT_NE(ls.out.find("N88-DISK BASIC\n"), std::string::npos) << ls.out;
  // The leading line break ties each name to the start of a row. The one after C000-C017 shows
  // that no start address follows, which is how the entry's 0xFFFF is listed; the Micro row below
  // has C010 after a comma.
  for (const char* row : {"\nDEMO ", "\nMEMO ", "\nHELLO ", "C000-C017\n"})
    EXPECT_NE(ls.out.find(row), std::string::npos) << row << "\n" << ls.out;

  // The listing is the source as written, in the machine's characters; for the terminal
  // in UTF-8 as the machine shows them (the source writes 0x5C as the yen sign).
  CliResult view = toruvo({"view", n88, "DEMO"});
  ASSERT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(view.out, crlf_machine(slurp(kSources / "demo.bas")));
  CliResult pc88 = toruvo({"view", n88, "DEMO", "--utf8"});
  ASSERT_EQ(pc88.status, 0) << pc88.err;
  // Compared with the source file as it stands, with no change of characters or line ends, unlike
  // the plain view above.
  EXPECT_EQ(pc88.out, slurp(kSources / "demo.bas"));

  CliResult micro = toruvo({"ls", (kSamples / "micro.d88").string()});
  ASSERT_EQ(micro.status, 0) << micro.err;
  EXPECT_NE(micro.out.find("Micro Disk Basic\n"), std::string::npos) << micro.out;
  EXPECT_NE(micro.out.find("C000-C0FF,C010\n"), std::string::npos) << micro.out;
}
#endif
