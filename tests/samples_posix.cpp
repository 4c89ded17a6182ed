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
#include "samples/sample_disks.h"
#include "samples/tokenize.h"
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
  char buf[4];
  for (uint8_t v : b) {
    snprintf(buf, sizeof buf, "%02X ", v);
    s += buf;
  }
  return s;
}

Bytes sjis(const std::string& utf8) {
  std::string out, err;
  EXPECT_EQ(samples::utf8_to_sjis(utf8, out, err), 0) << err;
  return Bytes(out.begin(), out.end());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

bool collect(void* ctx, const uint8_t* data, size_t n) {
  static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(data), n);
  return true;
}

std::string listing(const Bytes& program, uint8_t os_type) {
  std::string text;
  Output out{&collect, &text, false};
  list_basic(out, program.data(), static_cast<uint32_t>(program.size()), os_type);
  return text;
}

// The Shift-JIS source with CRLF line ends: what a listing of it should be.
std::string crlf_sjis(const std::string& utf8) {
  std::string s = as_string(sjis(utf8)), out;
  for (char c : s) {
    if (c == '\r') continue;
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The demo's source writes one constant in a form the machine's LIST does not: the
// single stored for 0.1 is listed ".1".
std::string as_machine_lists(std::string text) {
  const std::string from = "R=0.1", to = "R=.1";
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A committed sample image, opened as the Open command opens it.
struct Sample {
  explicit Sample(const char* file) : img(d88::read_file(kSamples / file)) {
    ok = img.opened() && img.check() == 0 && img.mount() == 0 && img.catalog() == 0;
  }
  const CatalogEntry* find(const char* name) {
    for (unsigned i = 0; i < img.vol().catalog_count; ++i)
      if (std::string(img.row(i)->clean_name) == name) return img.row(i);
    return nullptr;
  }
  Bytes content(const CatalogEntry& e) {
    Bytes b(e.size_bytes);
    EXPECT_EQ(read_chain(img.vol(), e.first_cluster, b.data(), e.size_bytes), 0);
    return b;
  }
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
    ASSERT_EQ(committed.size(), made.size()) << name;
    size_t first_diff = 0;
    while (first_diff < made.size() && made[first_diff] == committed[first_diff]) ++first_diff;
    EXPECT_EQ(first_diff, made.size()) << name << " differs from the sources at byte " << first_diff
                                       << "; run samples/make-samples.sh";
  }
  // Only the two images, no temporary file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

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
  const Disk disks[] = {
      {"n88.d88",
       OS_N88,
       {{"DEMO", TYPE_BASIC, 0x80, 1, 1792, 0, 0, 0},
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
    uint8_t os_type;  // the codes the program was tokenized with
    bool as_viewed;   // and they are the volume's own: view lists it the same way
  };
  // The Micro sample's program holds N88 codes (an N-BASIC program would use N-BASIC's),
  // so only a listing with N88's table gives its source back.
  const Case cases[] = {
      {"n88.d88", "DEMO", "demo.bas", "demo.expected.txt", OS_N88, true},
      {"micro.d88", "GUESS", "guess.bas", "guess.expected.txt", OS_N88, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Sample s(c.disk);
    ASSERT_TRUE(s.ok);
    const CatalogEntry* e = s.find(c.entry);
    ASSERT_NE(e, nullptr);
    const std::string expected = slurp(kSources / c.expected);
    ASSERT_FALSE(expected.empty());
    std::string got = listing(s.content(*e), c.os_type);
    // Listed as N88, a Micro program runs on past its end mark (0x8020).
    if (!c.as_viewed && got.size() > expected.size()) got.resize(expected.size());
    EXPECT_EQ(got, as_machine_lists(expected));
    if (c.as_viewed) {
      EXPECT_EQ(s.view(*e, VIEW_AUTO), as_machine_lists(expected));
    }
    EXPECT_EQ(crlf_sjis(slurp(kSources / c.source)), expected);
  }
}

TEST(SampleDisks, TheDemoProgramUsesEveryKindOfTokenAndNumber) {
  Sample s("n88.d88");
  ASSERT_TRUE(s.ok);
  const Bytes prog = s.content(*s.find("DEMO"));
  std::set<std::string> seen;
  size_t lines = 0;
  size_t p = 0;
  while (p + 4 <= prog.size() && (prog[p] | prog[p + 1] << 8) != 0) {
    ++lines;
    p += 4;
    bool quote = false, rest = false;
    while (p < prog.size() && prog[p] != 0) {
      const uint8_t b = prog[p++];
      const uint8_t next = p < prog.size() ? prog[p] : 0;
      if (b == 0x22) {
        quote = !quote;
        seen.insert("string");
        continue;
      }
      if (quote || rest) {
        if (b >= 0xA1 && b <= 0xDF) seen.insert(quote ? "katakana in a string" : "katakana in a comment");
        continue;
      }
      switch (b) {
        case 0x0A: seen.insert("line break"); break;
        case 0x0C: seen.insert("&H"); p += 2; break;
        case 0x0E: seen.insert("line number"); p += 2; break;
        case 0x0F: seen.insert("1-byte integer"); p += 1; break;
        case 0x1C: seen.insert("2-byte integer"); p += 2; break;
        case 0x1D: seen.insert("single"); p += 4; break;
        case 0xFF: seen.insert("function"); p += 1; break;
        case 0x84: seen.insert("DATA"); rest = true; break;
        case 0x8F: seen.insert("REM"); rest = true; break;
        case 0xAF: seen.insert(next == 0xF3 ? "WHILE" : "WHILE without +"); break;
        case 0xB0: seen.insert("WEND"); break;
        case 0x8B: seen.insert("IF"); break;
        case 0xDD: seen.insert("THEN"); break;
        case 0x91:
          seen.insert(next == 0x23 ? "PRINT#" : next == 0x22 ? "PRINT\"" : next == 0x20 ? "PRINT " : "PRINT");
          break;
        case 0x3A:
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
          if (b >= 0x11 && b <= 0x1A) seen.insert("digit");
          if (b >= 0xF0 && b <= 0xFE) seen.insert("operator");
          if (b >= 0x81 && b < 0xF0) seen.insert("keyword");
          break;
      }
    }
    ++p;
  }
  EXPECT_GE(lines, 40u);
  for (const char* kind :
       {"line break", "&H", "line number", "1-byte integer", "2-byte integer", "single", "function",
        "DATA", "REM", "WHILE", "WEND", "IF", "THEN", "ELSE", "apostrophe", "PRINT#", "PRINT ",
        "digit", "operator", "keyword", "string", "katakana in a string", "katakana in a comment"})
    EXPECT_EQ(seen.count(kind), 1u) << kind;
  EXPECT_EQ(seen.count("WHILE without +"), 0u);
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
  EXPECT_EQ(memo_text.find('\n', 0), memo_text.find("\r\n") + 1);
  const CatalogEntry& m = *n88.find("MEMO");
  EXPECT_EQ(n88.view(m, VIEW_AUTO), memo_text);
  EXPECT_EQ(n88.view(m, VIEW_BINARY), memo_text);
  const Bytes memo_raw = n88.content(m);
  EXPECT_EQ(Bytes(memo_raw.begin(), memo_raw.begin() + memo.size()), memo);

  // HELLO (N88): the 4-byte header, then the code of the hex listing.
  samples::MachineCode code88;
  ASSERT_EQ(samples::parse_hex_listing(slurp(kSources / "hello88.hex"), code88, err), 0) << err;
  EXPECT_EQ(code88.load, 0xC000);
  ASSERT_EQ(code88.bytes.size(), 24u);
  const CatalogEntry& h = *n88.find("HELLO");
  const Bytes h_raw = n88.content(h);
  EXPECT_EQ(Bytes(h_raw.begin(), h_raw.begin() + 4), (Bytes{0x00, 0xC0, 0x18, 0xC0}));
  EXPECT_EQ(n88.view(h, VIEW_AUTO), as_string(code88.bytes));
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
// The tokenizer

TEST(SampleTokenizer, BodiesAndTheirListings) {
  struct Case {
    const char* source;     // UTF-8 body of line 10
    Bytes tokens;
    const char* listed;     // UTF-8 listing of the body, nullptr: the source itself
  };
  const auto mbf = [](double v) {
    uint8_t b[4];
    EXPECT_EQ(samples::mbf_single(v, b), 0);
    return Bytes(b, b + 4);
  };
  const Case cases[] = {
      {"PRINT A", {0x91, 0x20, 'A'}, nullptr},
      {"GOTO 100", {0x89, 0x20, 0x0E, 100, 0}, nullptr},
      {"ON N GOSUB 10,300", {0x95, 0x20, 'N', 0x20, 0x8D, 0x20, 0x0E, 10, 0, ',', 0x0E, 0x2C, 0x01}, nullptr},
      {"IF A THEN 100 ELSE 200",
       {0x8B, 0x20, 'A', 0x20, 0xDD, 0x20, 0x0E, 0x64, 0x00, 0x20, 0x3A, 0x9F, 0x20, 0x0E, 0xC8, 0x00},
       nullptr},
      {"IF A THEN PRINT 5", {0x8B, 0x20, 'A', 0x20, 0xDD, 0x20, 0x91, 0x20, 0x16}, nullptr},
      {"RESTORE 800:RETURN 20", {0x8C, 0x20, 0x0E, 0x20, 0x03, ':', 0x8E, 0x20, 0x0E, 20, 0}, nullptr},
      {"A=0:B=9", {'A', 0xF1, 0x11, ':', 'B', 0xF1, 0x1A}, nullptr},
      {"A=10+255", {'A', 0xF1, 0x0F, 10, 0xF3, 0x0F, 0xFF}, nullptr},
      {"A=256-32767", {'A', 0xF1, 0x1C, 0x00, 0x01, 0xF4, 0x1C, 0xFF, 0x7F}, nullptr},
      {"A=40000", cat({{'A', 0xF1, 0x1D}, mbf(40000)}), "A=40000!"},
      {"POKE &HC000,&HFF", {0x98, 0x20, 0x0C, 0x00, 0xC0, ',', 0x0C, 0xFF, 0x00}, nullptr},
      {"X=3.14*0.1", {'X', 0xF1, 0x1D, 0xC3, 0xF5, 0x48, 0x82, 0xF5, 0x1D, 0xCD, 0xCC, 0x4C, 0x7D}, "X=3.14*.1"},
      {"Y=-1.5", {'Y', 0xF1, 0xF4, 0x1D, 0x00, 0x00, 0x40, 0x81}, nullptr},
      {"A=.5", {'A', 0xF1, 0x1D, 0x00, 0x00, 0x00, 0x80}, nullptr},
      {"CLS 'ｺﾒﾝﾄ PRINT", cat({{0xCE, 0x20, 0x3A, 0x8F, 0xE9}, sjis("ｺﾒﾝﾄ PRINT")}), nullptr},
      {"REM GOTO 10:PRINT", cat({{0x8F}, sjis(" GOTO 10:PRINT")}), nullptr},
      {"DATA 1,\"A:B\",ｶﾅ", cat({{0x84}, sjis(" 1,\"A:B\",ｶﾅ")}), nullptr},
      {"WHILE A<2", {0xAF, 0xF3, 0x20, 'A', 0xF2, 0x13}, nullptr},
      {"PRINT#1,\"ｱ\"", {0x91, '#', 0x12, ',', '"', 0xB1, '"'}, nullptr},
      {"PRINT\"GOTO 1\"", {0x91, '"', 'G', 'O', 'T', 'O', ' ', '1', '"'}, nullptr},
      {"A1=B2", {'A', '1', 0xF1, 'B', '2'}, nullptr},
      {"A$=LEFT$(B$,2)+CHR$(65)",
       {'A', '$', 0xF1, 0xFF, 0x81, '(', 'B', '$', ',', 0x13, ')', 0xF3, 0xFF, 0x96, '(', 0x0F, 65, ')'},
       nullptr},
      {"A=B\\3 MOD 2^2", {'A', 0xF1, 'B', 0xFE, 0x14, 0x20, 0xFD, 0x20, 0x13, 0xF7, 0x13}, nullptr},
      {"FOR I=1 TO 10 STEP 2",
       {0x82, 0x20, 'I', 0xF1, 0x12, 0x20, 0xDC, 0x20, 0x0F, 10, 0x20, 0xDF, 0x20, 0x13}, nullptr},
      {"PRINT TAB(2);SPC(3)", {0x91, 0x20, 0xDE, 0x13, ')', ';', 0xE2, 0x14, ')'}, nullptr},
      {"IF A<=B THEN OUT 1,A", {0x8B, 0x20, 'A', 0xF2, 0xF1, 'B', 0x20, 0xDD, 0x20, 0x9A, 0x20, 0x12, ',', 'A'},
       nullptr},
      {"print x", {0x91, 0x20, 'X'}, "PRINT X"},
      {"?A", {0x91, 'A'}, "PRINT A"},
      {"A=1:\n  B=2", {'A', 0xF1, 0x12, ':', 0x0A, 0x20, 0x20, 'B', 0xF1, 0x13}, "A=1:\r\n  B=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::string body, err;
    ASSERT_EQ(samples::utf8_to_sjis(c.source, body, err), 0) << err;
    Bytes got;
    ASSERT_EQ(samples::tokenize_body(body, got, err), 0) << err;
    EXPECT_EQ(hex(got), hex(c.tokens));
    // The lister reads the tokens back as the source (or the noted listing).
    Bytes line = {0x34, 0x12, 10, 0};
    line.insert(line.end(), got.begin(), got.end());
    line.insert(line.end(), {0, 0, 0});
    EXPECT_EQ(listing(line, OS_N88), "10 " + as_string(sjis(c.listed ? c.listed : c.source)) + "\r\n");
  }
}

TEST(SampleTokenizer, RefusesWhatTheListerCannotShowOrItDoesNotWrite) {
  const char* const cases[] = {
      "A=B[1]",          // class-0 character outside a string
      "\tPRINT",         // control character
      "ｶ=1",             // katakana outside a string or comment
      "A=1E3",           // exponent
      "A=1D3",           // exponent
      "A=1#",            // type suffix
      "A=12345678",      // double precision
      "A=&O17",          // octal
      "A=&H12345",       // more than 4 hex digits
      "A=&H",            // no hex digit
      "GOTO 70000",      // line number out of range
  };
  for (const char* c : cases) {
    std::string body, err;
    ASSERT_EQ(samples::utf8_to_sjis(c, body, err), 0) << c;
    Bytes out;
    EXPECT_EQ(samples::tokenize_body(body, out, err), 1) << c;
    EXPECT_FALSE(err.empty()) << c;
  }
  std::string out, err;
  EXPECT_EQ(samples::utf8_to_sjis("PRINT \"\xC3\xA9\"", out, err), 1);  // é
  EXPECT_EQ(samples::utf8_to_sjis("\xEF\xBD", out, err), 1);            // cut short
  EXPECT_EQ(samples::utf8_to_sjis("\xEF\xBD\xA0", out, err), 1);        // U+FF60, below the kana
  EXPECT_EQ(samples::utf8_to_sjis("\xEF\xBD\xA1\xEF\xBE\x9F", out, err), 0);
  EXPECT_EQ(out, "\xA1\xDF");
}

TEST(SampleTokenizer, ProgramFilesOfBothDialects) {
  const std::string source = "10 END\n20 PRINT A\n  :END\n\n";
  // Line 10 at offset 0 (6 bytes), line 20 at 6 (13 bytes), the end mark at 19.
  const Bytes body = {0x14, 0x00, 0x91, 0x20, 'A', 0x0A, 0x20, 0x20, ':', 0x81, 0x00};
  struct Case {
    samples::Dialect dialect;
    uint8_t os_type;
    Bytes want;
  };
  const Case cases[] = {
      {samples::Dialect::N88, OS_N88, cat({{0x07, 0x00, 10, 0, 0x81, 0, 0x14, 0x00}, body, {0x00, 0x00}})},
      {samples::Dialect::Micro, OS_MICRO, cat({{0x27, 0x80, 10, 0, 0x81, 0, 0x34, 0x80}, body, {0x20, 0x80}})},
  };
  for (const Case& c : cases) {
    Bytes got;
    std::string err;
    ASSERT_EQ(samples::tokenize_program(source, c.dialect, got, err), 0) << err;
    EXPECT_EQ(hex(got), hex(c.want));
    // On the disk the program is followed by the zeros of its last sector.
    got.resize(256, 0x00);
    EXPECT_EQ(listing(got, c.os_type), "10 END\r\n20 PRINT A\r\n  :END\r\n");
  }
  // CRLF sources give the same bytes.
  Bytes lf, crlf;
  std::string err;
  ASSERT_EQ(samples::tokenize_program("10 A=1\n20 END\n", samples::Dialect::N88, lf, err), 0);
  ASSERT_EQ(samples::tokenize_program("10 A=1\r\n20 END\r\n", samples::Dialect::N88, crlf, err), 0);
  EXPECT_EQ(lf, crlf);
}

TEST(SampleTokenizer, BadProgramsNameTheirLine) {
  struct Case {
    const char* source;
    const char* message_start;
  };
  const Case cases[] = {
      {"20 END\n10 END\n", "line 2:"},         // numbers must rise
      {"10 END\n10 END\n", "line 2:"},
      {" PRINT\n10 END\n", "line 1:"},         // continuation before any line
      {"10 END\n20PRINT\n", "line 2:"},        // no space after the number
      {"10 END\n65536 END\n", "line 2:"},
      {"10 END\n\n30 A=[\n", "line 3:"},
      {"10 PRINT \"\xC3\xA9\"\n", "line 1:"},
  };
  for (const Case& c : cases) {
    Bytes out;
    std::string err;
    EXPECT_EQ(samples::tokenize_program(c.source, samples::Dialect::N88, out, err), 1) << c.source;
    EXPECT_EQ(err.rfind(c.message_start, 0), 0u) << c.source << " -> " << err;
  }
}

TEST(SampleTokenizer, SinglePrecisionConstants) {
  struct Case {
    double value;
    Bytes mbf;
    const char* text;
  };
  const Case cases[] = {
      {1.0, {0x00, 0x00, 0x00, 0x81}, "1!"},     {1.5, {0x00, 0x00, 0x40, 0x81}, "1.5"},
      {-1.5, {0x00, 0x00, 0xC0, 0x81}, "-1.5"},  {10.0, {0x00, 0x00, 0x20, 0x84}, "10!"},
      {100000.0, {0x00, 0x50, 0x43, 0x91}, "100000!"}, {0.1, {0xCD, 0xCC, 0x4C, 0x7D}, ".1"},
      {0.0, {0x00, 0x00, 0x00, 0x00}, "0!"},     {3.14, {0xC3, 0xF5, 0x48, 0x82}, "3.14"},
      // Rounds up to the next power of two: the exponent moves, the mantissa is 0.5.
      {0.99999999, {0x00, 0x00, 0x00, 0x81}, "1!"},
  };
  for (const Case& c : cases) {
    uint8_t b[4];
    ASSERT_EQ(samples::mbf_single(c.value, b), 0) << c.value;
    EXPECT_EQ(hex(Bytes(b, b + 4)), hex(c.mbf)) << c.value;
    char text[64];
    format_single(b, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  uint8_t b[4];
  EXPECT_EQ(samples::mbf_single(1e39, b), 1);
  EXPECT_EQ(samples::mbf_single(1e-40, b), 1);
}

TEST(SampleTokenizer, HexListingsAndAsciiFiles) {
  samples::MachineCode code;
  std::string err;
  ASSERT_EQ(samples::parse_hex_listing("; a comment\r\nSTART C002\r\nC000: 01 02 ; x\r\n"
                                       "C002: \"A;B\" C9\r\n\r\n",
                                       code, err),
            0)
      << err;
  EXPECT_EQ(code.load, 0xC000);
  EXPECT_EQ(code.start, 0xC002);
  EXPECT_EQ(hex(code.bytes), hex({0x01, 0x02, 'A', ';', 'B', 0xC9}));
  ASSERT_EQ(samples::parse_hex_listing("8000: 00\n", code, err), 0);
  EXPECT_EQ(code.start, 0x8000);  // no START: the load address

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
  for (const char* row : {"\nDEMO ", "\nMEMO ", "\nHELLO ", "C000-C017\n"})
    EXPECT_NE(ls.out.find(row), std::string::npos) << row << "\n" << ls.out;

  // The listing, for the terminal, is the source as written.
  CliResult view = toruvo({"view", n88, "DEMO", "--utf8"});
  ASSERT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(view.out, as_machine_lists(slurp(kSources / "demo.bas")));

  CliResult micro = toruvo({"ls", (kSamples / "micro.d88").string()});
  ASSERT_EQ(micro.status, 0) << micro.err;
  EXPECT_NE(micro.out.find("Micro Disk Basic\n"), std::string::npos) << micro.out;
  EXPECT_NE(micro.out.find("C000-C0FF,C010\n"), std::string::npos) << micro.out;
}
#endif
