// A folder that extract wrote makes the disk again: the catalogue (names, types,
// attributes, addresses) and every file's bytes come back, for both dialects and every
// layout; --raw writes each file's real length.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

using Rng = std::mt19937;

unsigned pick(Rng& rng, unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); }

// A 6+3 name of bytes the machine's SAVE makes: letters of both cases, digits, signs,
// katakana and graphics, some parts shorter than their field.
std::string random_name(Rng& rng) {
  static const std::string kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&'()-@^_`{}~"
      "\xA1\xB1\xB6\xC5\xDD\xDF\x80\x8F\x9A\xE0\xE8\xEB\xF2";
  std::string n(9, ' ');
  const unsigned base = 1 + pick(rng, 6), ext = pick(rng, 4);
  for (unsigned i = 0; i < base; ++i) n[i] = kChars[pick(rng, static_cast<unsigned>(kChars.size()))];
  for (unsigned i = 0; i < ext; ++i) n[6 + i] = kChars[pick(rng, static_cast<unsigned>(kChars.size()))];
  return n;
}

Bytes random_text(Rng& rng, size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(i % 40 == 39 ? '\n' : static_cast<uint8_t>(0x20 + pick(rng, 0x5F)));
  b.push_back(0x1A);
  return b;
}

// A program as the machine saves it: linked lines of printable bytes, its end mark last.
Bytes random_program(Rng& rng, unsigned lines, uint16_t base) {
  Bytes p;
  for (unsigned l = 0; l < lines; ++l) {
    Bytes body;
    const unsigned n = 1 + pick(rng, 60);
    for (unsigned i = 0; i < n; ++i) body.push_back(static_cast<uint8_t>(0x20 + pick(rng, 0x5F)));
    const unsigned next = base + static_cast<unsigned>(p.size() + 4 + body.size() + 1);
    p.push_back(static_cast<uint8_t>(next));
    p.push_back(static_cast<uint8_t>(next >> 8));
    p.push_back(static_cast<uint8_t>((l + 1) * 10));
    p.push_back(0);
    p.insert(p.end(), body.begin(), body.end());
    p.push_back(0);
  }
  p.push_back(0);
  p.push_back(0);
  return p;
}

Bytes random_bytes(Rng& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(pick(rng, 256));
  return b;
}

// One file of a random disk.
struct RandomFile {
  std::string name;
  uint8_t attr;
  uint16_t load = 0, exec = 0;
  Bytes bytes;
};

std::vector<RandomFile> random_files(Rng& rng, bool micro, unsigned count) {
  std::vector<RandomFile> files;
  std::set<std::string> names;
  while (files.size() < count) {
    RandomFile s;
    s.name = random_name(rng);
    if (!names.insert(s.name).second) continue;
    const unsigned kind = pick(rng, micro ? 2 : 4);
    if (kind == 0) {  // BASIC
      s.attr = 0x80;
      s.bytes = random_program(rng, 1 + pick(rng, 80), micro ? 0x8021 : 0x8001);
      s.load = s.exec = 0xFFFF;
    } else if (kind == 1) {  // machine language
      s.attr = 0x01;
      s.load = static_cast<uint16_t>(0x9000 + pick(rng, 0x3000));
      s.exec = static_cast<uint16_t>(s.load + pick(rng, 16));
      s.bytes = micro ? random_bytes(rng, 256 * (1 + pick(rng, 12)))
                      : d88::n88_machine_file(s.load, random_bytes(rng, 1 + pick(rng, 5000)));
    } else if (kind == 2) {  // ASCII
      s.attr = 0x00;
      s.bytes = random_text(rng, pick(rng, 6000));
    } else {  // an attribute of no type the reader knows
      s.attr = 0x90;
      s.bytes = random_bytes(rng, 1 + pick(rng, 3000));
    }
    files.push_back(s);
  }
  return files;
}

// The catalogue as ls --json gives it, without what a rebuilt disk may place otherwise:
// the image's path, where the clusters lie and, on a Micro disk, the clusters the new
// disk keeps for its IPL.
nlohmann::json catalogue(const fs::path& img) {
  const tool::Run r = toruvo({"ls", "--json", img.u8string()});
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  j.erase("image");
  if (j["os_type"] == 2) {
    j.erase("free_clusters");
    j.erase("free_bytes");
  }
  for (auto& e : j["entries"]) e.erase("first_cluster");
  return j;
}

// Every file's stored bytes, whole clusters: the files extract --sectors writes.
std::vector<std::pair<std::string, std::string>> stored(const fs::path& img, const fs::path& where) {
  const tool::Run r = toruvo({"extract", img.u8string(), "--sectors", "-d", where.u8string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : fs::directory_iterator(where))
    if (e.path().filename() != "toruvo-index.tsv") out.emplace_back(e.path().filename().u8string(), slurp(e.path()));
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(CliRoundTrip, RandomDisksComeBackFromTheFolderExtractWrote) {
#ifdef _WIN32
  const unsigned kSeeds = 3;  // under Wine each run of the tool takes a while
#else
  const unsigned kSeeds = 8;
#endif
  const struct {
    const char* what;
    bool micro;
    d88::DiskKind kind;
  } disks[] = {
      {"N88 2D", false, d88::DiskKind::D2}, {"N88 1D", false, d88::DiskKind::D1},
      {"N88 2DD", false, d88::DiskKind::DD}, {"N88 2HD", false, d88::DiskKind::HD},
      {"Micro 2D", true, d88::DiskKind::D2},
  };
  const char* forms[] = {"--raw", "--sectors"};
  d88::TempDir dir;
  unsigned made = 0, from_views = 0, refused = 0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    for (const auto& d : disks) {
      Rng rng(seed * 31 + static_cast<unsigned>(d.kind) + (d.micro ? 7 : 0));
      const std::vector<RandomFile> files = random_files(rng, d.micro, 1 + pick(rng, 12));
      Bytes image;
      if (d.kind == d88::DiskKind::D2) {
        d88::VolumeWriter w(d.micro ? d88::Dialect::Micro : d88::Dialect::N88);
        w.disk_name = "RT" + std::to_string(seed);
        for (const RandomFile& s : files) {
          if (d.micro)
            w.add_micro_file(s.name, s.attr == 0x80 ? 0xFFFF : s.load, s.exec, s.bytes, s.attr);
          else
            w.add_file(s.name, s.attr, s.bytes);
        }
        image = w.build();
      } else {
        d88::LayoutDisk w(d.kind);
        w.disk_name = "RT" + std::to_string(seed);
        for (const RandomFile& s : files) w.add_file(s.name, s.attr, s.bytes);
        image = w.build();
      }
      const std::string tag = std::string(d.what) + " seed " + std::to_string(seed);
      const fs::path img = dir.path() / ("d" + std::to_string(++made) + ".d88");
      ASSERT_TRUE(d88::write_file(img, image));
      const auto want = catalogue(img);
      const auto want_bytes = stored(img, dir.path() / ("s" + std::to_string(made)));
      for (const char* form : forms) {
        const std::string n = std::to_string(made) + form;
        const fs::path out = dir.path() / ("x" + n), again = dir.path() / ("r" + n + ".d88");
        tool::Run r = toruvo({"extract", img.u8string(), form, "-d", out.u8string()});
        ASSERT_EQ(r.status, 0) << tag << " " << r.err;
        r = toruvo({"mkdisk", again.u8string(), "--from", out.u8string()});
        ASSERT_EQ(r.status, 0) << tag << " " << form << " " << r.err;
        EXPECT_EQ(catalogue(again), want) << tag << " " << form;
        EXPECT_EQ(stored(again, dir.path() / ("t" + n)), want_bytes) << tag << " " << form;
      }
      // Views (extract's default): the disk comes back sector for sector, or the rebuild is
      // refused naming --raw and no image is made; never other bytes.
      const fs::path views = dir.path() / ("v" + std::to_string(made)), back = dir.path() / ("w" + std::to_string(made) + ".d88");
      tool::Run r = toruvo({"extract", img.u8string(), "-d", views.u8string()});
      ASSERT_EQ(r.status, 0) << tag << " " << r.err;
      r = toruvo({"mkdisk", back.u8string(), "--from", views.u8string()});
      if (r.status == 0) {
        ++from_views;
        EXPECT_EQ(catalogue(back), want) << tag << " views";
        EXPECT_EQ(stored(back, dir.path() / ("u" + std::to_string(made))), want_bytes) << tag << " views";
      } else {
        ++refused;
        EXPECT_EQ(r.status, 1) << tag << " views: " << r.err;
        EXPECT_NE(r.err.find("this view does not give back"), std::string::npos) << tag << " views: " << r.err;
        EXPECT_NE(r.err.find("--raw"), std::string::npos) << tag << " views: " << r.err;
        EXPECT_FALSE(fs::exists(back)) << tag << " views";
      }
    }
  }
  // Disks of machine language and text only come back from their views.
  EXPECT_GT(from_views, 0u);
  EXPECT_GT(refused, 0u);
}

// What a user does with a folder: put its files (a shell's out/*, the index among them)
// onto a new disk; extract --raw writes each file's real length, and such a file goes back
// with --type and --raw; a file without an extension takes its type from --as.
TEST(CliRoundTrip, ExtractedFilesGoBackAsTheyCame) {
  d88::TempDir dir;
  d88::VolumeWriter w(d88::Dialect::N88);
  const Bytes prog = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00, 0x00, 0x00};
  w.add_file("PROG  BAS", 0x80, prog);
  w.add_file("HELLO", 0x01, d88::n88_machine_file(0xC000, Bytes(24, 0xC9)));
  Bytes memo(255, 'm');
  memo.push_back(0x1A);
  w.add_file("memo", 0x00, memo);
  const fs::path img = dir.path() / "a.d88";
  ASSERT_TRUE(d88::write_file(img, w.build()));
  const fs::path out = dir.path() / "out";
  tool::Run r = toruvo({"extract", img.string(), "--raw", "-d", out.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(out / "PROG.BAS"), prog.size());
  EXPECT_EQ(fs::file_size(out / "HELLO"), 28u);
  EXPECT_EQ(fs::file_size(out / "memo"), 256u);

  const fs::path made = dir.path() / "new.d88";
  ASSERT_EQ(toruvo({"mkdisk", made.string()}).status, 0);
  std::vector<std::string> args = {"put", made.string()};
  for (const auto& e : fs::directory_iterator(out)) args.push_back(e.path().string());
  std::sort(args.begin() + 2, args.end());
  r = toruvo(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toruvo({"ls", made.string()}).out, toruvo({"ls", img.string()}).out);
  for (const char* f : {"PROG.BAS", "HELLO", "memo"})
    EXPECT_EQ(toruvo({"export", made.string(), f}).out, toruvo({"export", img.string(), f}).out) << f;

  // Without the index: the type from --type or from --as, the header from the file.
  const fs::path loose = dir.path() / "loose";
  fs::create_directory(loose);
  fs::copy_file(out / "HELLO", loose / "HELLO");
  fs::copy_file(out / "memo", loose / "memo");
  const fs::path bare = dir.path() / "bare.d88";
  ASSERT_EQ(toruvo({"mkdisk", bare.string()}).status, 0);
  r = toruvo({"put", bare.string(), "--type", "M", "--raw", (loose / "HELLO").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  r = toruvo({"put", bare.string(), (loose / "memo").string(), "--as", "MEMO.TXT"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(toruvo({"export", bare.string(), "HELLO"}).out, toruvo({"export", img.string(), "HELLO"}).out);
  EXPECT_EQ(toruvo({"export", bare.string(), "MEMO.TXT"}).out, toruvo({"export", img.string(), "memo"}).out);

  // mkdisk --from needs an index, and leaves nothing when a file cannot go on the disk.
  r = toruvo({"mkdisk", (dir.path() / "none.d88").string(), "--from", loose.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("toruvo-index.tsv"), std::string::npos) << r.err;
  // An index names files of its own folder only.
  {
    const fs::path odd = dir.path() / "odd";
    fs::create_directory(odd);
    const std::string index = tool::slurp(out / "toruvo-index.tsv");
    const std::string bad = index.substr(0, index.find("\nfile\t") + 1) + "file\t../a.d88\t414141414141202020\tA\t00\t0000\t0000\traw\n";
    ASSERT_TRUE(d88::write_file(odd / "toruvo-index.tsv", Bytes(bad.begin(), bad.end())));
    r = toruvo({"mkdisk", (dir.path() / "odd.d88").string(), "--from", odd.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("line 5: '../a.d88' is no file of the index's own folder"), std::string::npos) << r.err;
    fs::remove_all(odd);
  }
  fs::remove(out / "HELLO");
  r = toruvo({"mkdisk", (dir.path() / "half.d88").string(), "--from", out.string()});
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.d88", "bare.d88", "loose", "new.d88", "out"}));
}
namespace {

// A program's text, in the machine's bytes, tokenized by the tool for a dialect ("--micro"
// or none): the bytes the machine would save.
Bytes tokenized(const d88::TempDir& dir, const std::string& text, bool micro) {
  const fs::path src = dir.path() / "prog.txt", out = dir.path() / "prog.tok";
  EXPECT_TRUE(d88::write_file(src, Bytes(text.begin(), text.end())));
  std::vector<std::string> args = {"tokenize", src.string(), "-o", out.string(), "--force", "--charset", "raw"};
  if (micro) args.push_back("--micro");
  const tool::Run r = toruvo(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return d88::read_file(out);
}

// Each file's real length as extract --raw writes it, by host name.
std::vector<std::pair<std::string, std::string>> real_bytes(const fs::path& img, const fs::path& where) {
  const tool::Run r = toruvo({"extract", img.string(), "--raw", "-d", where.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& f : tool::files_in(where, false)) out.emplace_back(f, slurp(where / f));
  return out;
}

}  // namespace

// extract (views, the default) then mkdisk --from: every file of every type and dialect
// comes back as the bytes the disk held, or the rebuild is refused, naming the file whose
// view cannot give them back and --raw, and no image is made. Never other bytes silently.
TEST(CliRoundTrip, ViewsGiveBackTheDisksBytesOrAreRefused) {
  d88::TempDir dir;
  struct File {
    std::string name;
    uint8_t attr;
    Bytes bytes;
    uint16_t load = 0xFFFF, exec = 0xFFFF;  // Micro Disk Basic's directory
  };
  const Bytes n88_prog = tokenized(dir, "10 PRINT \"HI\":A=1.5\r\n20 GOTO 10\r\n", false);
  const Bytes micro_prog = tokenized(dir, "10 PRINT \"HI\":A=1.5\r\n20 GOTO 10\r\n", true);
  Bytes text(300, 't');
  text.push_back(0x1A);
  Bytes text_tail = text;  // the rest of its last sector after the end mark
  text_tail.insert(text_tail.end(), {0x1A, 0x00, 0x55});
  Bytes code(300);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13 + 1);
  const struct Case {
    const char* what;
    bool micro;
    d88::DiskKind kind;
    std::vector<File> files;
    const char* refused;  // the host name refused, or nullptr: the disk comes back
    const char* refused_as_text = nullptr;  // the one refused only when written as UTF-8
  } cases[] = {
      {"N88 2D, one file of each type", false, d88::DiskKind::D2,
       {{"PROG", 0x80, n88_prog}, {"TEXT", 0x00, text_tail}, {"CODE", 0x01, d88::n88_machine_file(0xC000, code)},
        {"ODD", 0x82, code}},  // an attribute of no kind: "?"
       nullptr},
      {"N88 1D", false, d88::DiskKind::D1,
       {{"PROG", 0x80, n88_prog}, {"TEXT", 0x00, text}, {"CODE", 0x01, d88::n88_machine_file(0x9000, code)}},
       nullptr},
      {"N88 2DD", false, d88::DiskKind::DD,
       {{"PROG", 0x80, n88_prog}, {"TEXT", 0x00, text}, {"CODE", 0x01, d88::n88_machine_file(0x9000, code)}},
       nullptr},
      {"N88 2HD", false, d88::DiskKind::HD,
       {{"PROG", 0x80, n88_prog}, {"TEXT", 0x00, text}, {"CODE", 0x01, d88::n88_machine_file(0x9000, code)}},
       nullptr},
      // Micro Disk Basic's machine language holds no header: all of its bytes, the first 4 too.
      // (Its directory knows programs and machine language only: a load address of 0xFFFF or not.)
      {"Micro 2D", true, d88::DiskKind::D2,
       {{"PROG", 0x80, micro_prog}, {"CODE", 0x01, Bytes(code.begin(), code.begin() + 256), 0xC000, 0xC010}},
       nullptr},
      // What a view cannot carry.
      {"N88: a program whose listing tokenizes otherwise", false, d88::DiskKind::D2,
       {{"PROG", 0x80, tokenized(dir, "10 ?A\r\n", false)}}, "PROG"},
      {"Micro: a program whose listing tokenizes otherwise", true, d88::DiskKind::D2,
       {{"PROG", 0x80, tokenized(dir, "10 PRINTA\r\n", true)}}, "PROG"},
      {"N88: text without its end mark", false, d88::DiskKind::D2, {{"TEXT", 0x00, Bytes(256, 't')}}, "TEXT"},
      {"N88: a header whose end is before its start", false, d88::DiskKind::D2,
       {{"CODE", 0x01, d88::n88_machine_file(0xC000, code, 0xBF00)}}, "CODE"},
      {"N-BASIC program on an N88 disk", false, d88::DiskKind::D2, {{"PROG", 0x80, micro_prog}}, "PROG"},
      // The machine's own characters (katakana, graphics, the yen sign at 0x5C), which
      // --utf8 writes as UTF-8 and turns back.
      {"N88: katakana and graphics", false, d88::DiskKind::D2,
       {{"PROG", 0x80, tokenized(dir, "10 PRINT \"\xB6\xC5\x5C\xE0\x9A\":REM \xDD\r\n", false)},
        {"TEXT", 0x00, {0xB1, 0xB2, '\r', '\n', 0x5C, 0x87, '\r', '\n', 0x1A}}},
       nullptr},
      {"Micro: katakana and graphics", true, d88::DiskKind::D2,
       {{"PROG", 0x80, tokenized(dir, "10 PRINT \"\xB6\xC5\x5C\xE0\":REM \xDD\r\n", true)}}, nullptr},
      // A text whose bytes have no character is not carried by UTF-8: --utf8 marks it.
      {"N88: text with a line end alone", false, d88::DiskKind::D2, {{"TEXT", 0x00, {'a', '\n', 'b', 0x1A}}}, nullptr,
       "TEXT"},
  };
  unsigned n = 0;
  for (const Case& c : cases) {
    Bytes image;
    if (c.kind == d88::DiskKind::D2) {
      d88::VolumeWriter w(c.micro ? d88::Dialect::Micro : d88::Dialect::N88);
      for (const File& f : c.files) {
        if (c.micro)
          w.add_micro_file(f.name, f.attr == 0x80 ? 0xFFFF : f.load, f.exec, f.bytes, f.attr);
        else
          w.add_file(f.name, f.attr, f.bytes);
      }
      image = w.build();
    } else {
      d88::LayoutDisk w(c.kind);
      for (const File& f : c.files) w.add_file(f.name, f.attr, f.bytes);
      image = w.build();
    }
    const fs::path img = tool::write_image(dir, "v" + std::to_string(n + 1) + ".d88", image);
    // The views as the machine's bytes, and as UTF-8 text (extract --utf8): the same outcome.
    for (const char* form : {"", "--utf8"}) {
      const std::string k = std::to_string(++n);
      const std::string what = std::string(c.what) + (*form ? " (--utf8)" : "");
      const fs::path views = dir.path() / ("views" + k), again = dir.path() / ("again" + k + ".d88");
      std::vector<std::string> args = {"extract", img.string(), "-d", views.string()};
      if (*form) args.push_back(form);
      tool::Run r = toruvo(args);
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      r = toruvo({"mkdisk", again.string(), "--from", views.string()});
      const char* refused = c.refused || !*form ? c.refused : c.refused_as_text;
      if (refused) {
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_NE(r.err.find(std::string(refused) + ": this view does not give back"), std::string::npos)
            << what << ": " << r.err;
        EXPECT_NE(r.err.find("--raw"), std::string::npos) << what << ": " << r.err;
        EXPECT_FALSE(fs::exists(again)) << what;
        continue;
      }
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      EXPECT_EQ(catalogue(again), catalogue(img)) << what;
      EXPECT_EQ(real_bytes(again, dir.path() / ("b" + k)), real_bytes(img, dir.path() / ("a" + k))) << what;
    }
  }

  // The bundled Micro disk: HELLO's view is its every byte, as export gives them.
  // (Copied beside the test's files: the Windows build's option parser would take an
  // absolute POSIX path for a /option.)
  const fs::path micro = dir.path() / "micro.d88";
  fs::copy_file(fs::path(TORUVO_SOURCE_DIR) / "samples" / "micro.d88", micro);
  const fs::path out = dir.path() / "sample";
  ASSERT_EQ(toruvo({"extract", micro.string(), "-d", out.string()}).status, 0);
  EXPECT_EQ(slurp(out / "HELLO"), toruvo({"export", micro.string(), "HELLO"}).out);
}
#endif  // TORUVO_CLI_PATH
