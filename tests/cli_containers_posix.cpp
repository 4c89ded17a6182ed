// End-to-end tests of the kinds of file the tool opens besides a D88 file, and of moving
// disks between them: convert (D88 to raw and back), split and join, ZIP and gzip archives
// read where they lie and never written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/tool_run.h"

#ifdef TORUVO_CLI_PATH
namespace fs = std::filesystem;
using d88::Bytes;
using tool::slurp;
using tool::toruvo;

namespace {

// A disk of the layout with an ASCII and a machine-language file, every sector outside the system
// track marked with its place (side and R in its last two bytes), and the FAT written into
// its sectors as the build writes it, so that every sector's bytes are known here.
struct MarkedDisk {
  d88::LayoutDisk d;
  explicit MarkedDisk(d88::DiskKind kind) : d(kind) {
    d.add_file("MEMO", 0x00, Bytes{'m', 'e', 'm', 'o', 0x1A});
    d.add_file("CODE", 0x01, Bytes{0x00, 0xC0, 0x03, 0xC0, 0xC9, 0x00, 0x00, 0x00});
    d.mark_sectors();
  }
  // The raw image as the layout orders it: cylinder 0 head 0 sectors 1..n, head 1, ...
  Bytes raw() {
    Bytes out;
    const d88::Geometry& g = d.geo();
    for (unsigned s = 0; s < g.sides_total(); ++s)
      for (unsigned r = 1; r <= g.sectors; ++r) out.insert(out.end(), d.sector(s, r), d.sector(s, r) + 256);
    return out;
  }
};

Bytes cat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

}  // namespace

// A disk of each layout converted to raw gives exactly its sectors in the documented order;
// the raw image lists and views as the D88 file does, and converted back to D88 it holds
// the same sectors (its raw image is the same bytes again).
TEST(CliConvert, RawImagesOfEveryLayoutRoundTrip) {
  const struct {
    d88::DiskKind kind;
    const char* ext;
    size_t size;
  } cases[] = {
      {d88::DiskKind::D1, "1d", 143360},
      {d88::DiskKind::D2, "2d", 327680},
      {d88::DiskKind::DD, "2dd", 655360},
      {d88::DiskKind::HD, "2hd", 1025024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    d88::TempDir dir;
    MarkedDisk m(c.kind);
    const fs::path d88_path = tool::write_image(dir, "disk.d88", m.d.build());
    const fs::path raw_path = dir.path() / (std::string("disk.") + c.ext);
    const tool::Run conv = toruvo({"convert", d88_path.string(), raw_path.string()});
    ASSERT_EQ(conv.status, 0) << conv.err;
    EXPECT_EQ(conv.err, "");  // no name, no write protection: nothing lost
    const Bytes raw = d88::read_file(raw_path);
    ASSERT_EQ(raw.size(), c.size);
    EXPECT_TRUE(raw == m.raw());
    for (const char* what : {"MEMO", "CODE"}) {
      const tool::Run a = toruvo({"view", d88_path.string(), what});
      const tool::Run b = toruvo({"view", raw_path.string(), what});
      EXPECT_EQ(a.status, 0);
      EXPECT_EQ(b.status, 0) << b.err;
      EXPECT_EQ(a.out, b.out);
    }
    EXPECT_EQ(toruvo({"ls", raw_path.string()}).out, toruvo({"ls", d88_path.string()}).out);
    const fs::path back = dir.path() / "back.d88", again = dir.path() / "again.img";
    ASSERT_EQ(toruvo({"convert", raw_path.string(), back.string()}).status, 0);
    const tool::Run r = toruvo({"convert", back.string(), again.string(), "--to", "raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(d88::read_file(again) == raw);
    EXPECT_EQ(toruvo({"ls", "-l", back.string()}).out, toruvo({"ls", "-l", raw_path.string()}).out);
  }
}

// The bundled sample disks (an N88-DISK BASIC one and a Micro Disk Basic one) converted
// to raw and back: the same catalogue and listings from the raw image, the same sectors
// in the D88 file made from it; and inside a ZIP and a gzip file, the same listings with
// no file written.
TEST(CliConvert, TheSampleDisksGoThroughRawAndArchives) {
  for (const char* name : {"n88.d88", "micro.d88"}) {
    SCOPED_TRACE(name);
    d88::TempDir dir;
    const fs::path sample = fs::path(TORUVO_SOURCE_DIR) / "samples" / name;
    const Bytes bytes = d88::read_file(sample);
    ASSERT_FALSE(bytes.empty());
    const fs::path raw = dir.path() / "s.2d", back = dir.path() / "back.d88", again = dir.path() / "again.2d";
    ASSERT_EQ(toruvo({"convert", sample.string(), raw.string()}).status, 0);
    ASSERT_EQ(toruvo({"convert", raw.string(), back.string()}).status, 0);
    ASSERT_EQ(toruvo({"convert", back.string(), again.string()}).status, 0);
    EXPECT_TRUE(d88::read_file(again) == d88::read_file(raw));
    const fs::path zip = tool::write_image(dir, "s.zip", d88::make_zip({{name, bytes}}));
    const fs::path gz = tool::write_image(dir, "s.gz", d88::make_gzip(bytes, name));
    const auto before = tool::files_in(dir.path());
    const tool::Run ls = toruvo({"ls", "-b", sample.string()});
    ASSERT_EQ(ls.status, 0);
    for (const fs::path& p : {raw, back, gz}) EXPECT_EQ(toruvo({"ls", "-b", p.string()}).out, ls.out) << p;
    std::istringstream names(ls.out);
    for (std::string entry; std::getline(names, entry);) {
      const std::string want = toruvo({"view", sample.string(), entry}).out;
      for (const std::string& p : {raw.string(), back.string(), zip.string(), zip.string() + "/" + name, gz.string()})
        EXPECT_EQ(toruvo({"view", p, entry}).out, want) << p << " " << entry;
    }
    EXPECT_EQ(tool::files_in(dir.path()), before);
  }
}

// What a raw image cannot carry is told; what loses sectors' data is refused (nothing
// written) unless --force; the name alone is told and written.
TEST(CliConvert, LossesAreToldAndDataLostIsRefused) {
  using Edit = void (*)(d88::Image&);
  const struct {
    const char* what;
    Edit edit;
    bool refused;
    const char* says;
  } cases[] = {
      {"name", [](d88::Image& i) { i.name = "GAME"; }, false, "disk 1: its name \"GAME\" is not kept"},
      {"deleted mark", [](d88::Image& i) { i.tracks[9].records[3].deleted = 0x10; }, true, "deleted"},
      {"missing sector", [](d88::Image& i) { d88::remove_sector(i.tracks[3], 5); }, true, "missing"},
      {"duplicate", [](d88::Image& i) { i.tracks[5].records.push_back(d88::sector(2, 1, 7, 0xEE)); }, true, "cylinder 2 head 1 sector 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88::TempDir dir;
    d88::Image img = d88::VolumeWriter().to_image();
    c.edit(img);
    const fs::path in = tool::write_image(dir, "in.d88", d88::build(img));
    const fs::path out = dir.path() / "out.2d";
    const tool::Run r = toruvo({"convert", in.string(), out.string()});
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.err;
    EXPECT_EQ(fs::exists(out), !c.refused);
    EXPECT_EQ(tool::files_in(dir.path()).size(), c.refused ? 1u : 2u);  // no temporary left
    if (!c.refused) continue;
    EXPECT_NE(r.err.find("out.2d"), std::string::npos) << r.err;
    const tool::Run forced = toruvo({"convert", in.string(), out.string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(d88::read_file(out).size(), 327680u);
  }
  // A file of two disks: the second is lost unless one is chosen.
  d88::TempDir dir;
  const Bytes one = d88::VolumeWriter().build();
  const fs::path two = tool::write_image(dir, "two.d88", d88::concat_disks({one, one}));
  const fs::path out = dir.path() / "one.2d";
  EXPECT_EQ(toruvo({"convert", two.string(), out.string()}).status, 1);
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(toruvo({"convert", two.string(), out.string(), "--disk", "2"}).status, 0);
  EXPECT_TRUE(fs::exists(out));
}

// join writes its inputs' disks one after another; split gives them back byte for byte;
// --disk picks disks in the order given; a D77 file keeps its extension.
TEST(CliSplitJoin, JoinIsConcatenationAndSplitGivesItBack) {
  d88::TempDir dir;
  d88::VolumeWriter a, b;
  a.disk_name = "A";
  a.add_file("AA", 0x00, Bytes{'a', 0x1A});
  b.disk_name = "B";
  b.add_file("BB", 0x00, Bytes{'b', 0x1A});
  d88::LayoutDisk hd(d88::DiskKind::HD);
  hd.add_file("HH", 0x00, Bytes{'h', 0x1A});
  const Bytes da = a.build(), db = b.build(), dh = hd.build();
  const fs::path pa = tool::write_image(dir, "a.d88", da), pb = tool::write_image(dir, "b.d77", db);
  const fs::path ph = tool::write_image(dir, "h.d88", dh);
  const fs::path joined = dir.path() / "set.d77";
  tool::Run r = toruvo({"join", joined.string(), pa.string(), pb.string(), ph.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(d88::read_file(joined) == cat(cat(da, db), dh));

  r = toruvo({"split", joined.string(), "-d", (dir.path() / "parts").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tool::files_in(dir.path() / "parts"), (std::vector<std::string>{"set-1.d77", "set-2.d77", "set-3.d77"}));
  EXPECT_TRUE(d88::read_file(dir.path() / "parts/set-1.d77") == da);
  EXPECT_TRUE(d88::read_file(dir.path() / "parts/set-2.d77") == db);
  EXPECT_TRUE(d88::read_file(dir.path() / "parts/set-3.d77") == dh);
  // Again into the same folder: nothing replaced without --force.
  r = toruvo({"split", joined.string(), "-d", (dir.path() / "parts").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(toruvo({"split", joined.string(), "-d", (dir.path() / "parts").string(), "--force", "-q"}).out, "");

  const fs::path picked = dir.path() / "picked.d88";
  r = toruvo({"join", picked.string(), joined.string(), "--disk", "3", "--disk", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(d88::read_file(picked) == cat(dh, da));
  // A disk an input does not hold: refused, nothing written.
  const fs::path none = dir.path() / "none.d88";
  r = toruvo({"join", none.string(), pa.string(), joined.string(), "--disk", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no disk 2"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(none));
  // An input that is no image: its header's fault named, nothing written.
  const fs::path junk = tool::write_image(dir, "junk.d88", Bytes(1000, 0x07));
  r = toruvo({"join", none.string(), pa.string(), junk.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("junk.d88"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(none));
}

// Disks inside ZIP and gzip files list, view, check and convert where they lie: the same
// output as from the D88 file, and no file written anywhere.
TEST(CliArchives, DisksInsideArchivesReadWithoutAFileWritten) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.disk_name = "INSIDE";
  w.add_file("NOTE", 0x00, Bytes{'h', 'i', 0x1A});
  const Bytes disk = w.build();
  MarkedDisk m(d88::DiskKind::D2);
  const fs::path plain = tool::write_image(dir, "plain.d88", disk);
  const Bytes zip = d88::make_zip({{"docs/readme.txt", Bytes(40, 'x')}, {"disks/A.D88", disk}, {"disks/b.2d", m.raw(), false}});
  const fs::path zp = tool::write_image(dir, "set.zip", zip);
  const fs::path gz = tool::write_image(dir, "one.d88.gz", d88::make_gzip(disk, "one.d88"));
  const auto before = tool::files_in(dir.path());

  tool::Run r = toruvo({"ls", zp.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Disk 1 (disks/A.D88): INSIDE"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Disk 2 (disks/b.2d)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MEMO"), std::string::npos) << r.out;
  const std::string view = toruvo({"view", plain.string(), "NOTE"}).out;
  EXPECT_EQ(view, "hi");
  for (const std::string& image : {zp.string() + "/disks/A.D88", zp.string() + "/disks/a.d88", gz.string()}) {
    SCOPED_TRACE(image);
    r = toruvo({"view", image, "NOTE"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, view);
    EXPECT_EQ(toruvo({"check", "-q", image}).status, 0);
  }
  EXPECT_EQ(toruvo({"ls", gz.string()}).out, toruvo({"ls", plain.string()}).out);
  EXPECT_EQ(toruvo({"view", zp.string(), "NOTE", "--disk", "1"}).out, view);
  r = toruvo({"info", zp.string() + "/disks/b.2d"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tool::files_in(dir.path()), before);  // nothing unpacked beside them
  // A member converted out of the archive is the raw image it holds.
  const fs::path out = dir.path() / "b.2d";
  r = toruvo({"convert", zp.string() + "/disks/b.2d", out.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(d88::read_file(out) == m.raw());
  // A member that is not there, and a file that is no archive asked for a member.
  r = toruvo({"ls", zp.string() + "/disks/C.D88"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("C.D88"), std::string::npos) << r.err;
  r = toruvo({"ls", plain.string() + "/X.D88"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err, "");
}

// A path that names a file is that file, even through a folder named like an archive; only
// a path that names none is taken as ARCHIVE/MEMBER, and one that names neither says why.
TEST(CliArchives, APathIsAFileBeforeAMemberOfAnArchive) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.add_file("NOTE", 0x00, Bytes{'h', 'i', 0x1A});
  const Bytes disk = w.build();
  const fs::path plain = tool::write_image(dir, "plain.d88", disk);
  fs::create_directories(dir.path() / "box.zip" / "in");
  tool::write_image(dir, "box.zip/in/A.D88", disk);
  const fs::path zp = tool::write_image(dir, "set.zip", d88::make_zip({{"in/A.D88", disk}}));
  const std::string listed = toruvo({"ls", plain.string()}).out;
  ASSERT_NE(listed.find("NOTE"), std::string::npos) << listed;
  const std::string box = (dir.path() / "box.zip").string();
  struct Case {
    std::string path;
    int status;
    const char* err;  // a part of the message, or "" for none
  } cases[] = {
      {box + "/in/A.D88", 0, ""},              // a file in a folder named like an archive
      {zp.string() + "/in/A.D88", 0, ""},      // a member of an archive
      {zp.string() + "/in/a.d88", 0, ""},      // the same, its name in another case
      {box + "/in/B.D88", 1, "cannot open"},   // nothing there, and no archive on the way
      {box, 1, "is a folder"},                 // the folder itself
      {plain.string() + "/A.D88", 1, "A.D88"}, // a member of a file that is no archive
      {zp.string() + "/in/B.D88", 1, "B.D88"}, // a member that is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const tool::Run r = toruvo({"ls", c.path});
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(r.out.find('\n')), listed.substr(listed.find('\n')));
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
}

// A gzip file stores no name for its one member unless it was made from a named file: its
// faults name the gzip file then, never an empty name.
TEST(CliArchives, AFaultOfANamelessGzipMemberNamesTheFile) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  Bytes gz = d88::make_gzip(w.build());
  gz[gz.size() - 12] ^= 0xFF;  // a byte of the deflated data
  const fs::path bad = tool::write_image(dir, "bad.d88.gz", gz);
  const tool::Run r = toruvo({"ls", bad.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("toruvo: bad.d88.gz: ", 0), 0u) << r.err;
}

// Every writing command refuses an archive and a member of one, saying so, and the
// archive is left byte for byte as it was.
TEST(CliArchives, WritingCommandsRefuseArchivesAndTheirMembers) {
  d88::TempDir dir;
  d88::VolumeWriter w;
  w.add_file("NOTE", 0x00, Bytes{'h', 'i', 0x1A});
  const Bytes zip = d88::make_zip({{"A.D88", w.build()}});
  const fs::path zp = tool::write_image(dir, "set.zip", zip);
  const fs::path gz = tool::write_image(dir, "one.gz", d88::make_gzip(w.build()));
  const fs::path file = tool::write_image(dir, "new.txt", Bytes{'x', 0x1A});
  const std::string member = zp.string() + "/A.D88";
  const std::vector<std::vector<std::string>> cases = {
      {"put", zp.string(), file.string()},
      {"put", member, file.string()},
      {"rm", member, "NOTE"},
      {"rename", gz.string(), "NOTE", "OTHER"},
      {"rename", member, "NOTE", "OTHER"},
      {"mkdisk", zp.string() + "/B.D88"},
      {"export", member, "NOTE", "-o", zp.string() + "/NOTE"},
      {"convert", member, zp.string() + "/A.2d"},
      {"join", zp.string() + "/J.D88", member},
      {"split", member, "-d", zp.string() + "/parts"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const tool::Run r = toruvo(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("archive is only read, never written"), std::string::npos) << r.err;
    EXPECT_TRUE(d88::read_file(zp) == zip);
  }
  EXPECT_EQ(tool::files_in(dir.path()), (std::vector<std::string>{"new.txt", "one.gz", "set.zip"}));
}

// A tape's machine-language file views as its load image, as a disk's does; its address
// header only with --keep-header (the Windows program views it so too).
TEST(CliTapeViews, MachineLanguageViewsAsItsLoadImage) {
  d88::TempDir dir;
  const fs::path bin = tool::write_image(dir, "mc.bin", Bytes(16, 0xC9));
  const fs::path tape = dir.path() / "t.cmt";
  tool::Run r = toruvo({"put", tape.string(), bin.string(), "--as", "MC", "--type", "M", "--load", "C000"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = toruvo({"view", tape.string(), "MC", "--binary"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(16, '\xC9'));
  r = toruvo({"view", tape.string(), "MC", "--binary", "--keep-header"});
  EXPECT_EQ(r.out, std::string("\x00\xC0\x10\xC0", 4) + std::string(16, '\xC9'));
}

// A file of whole sectors that no layout has is refused, naming the sizes accepted.
TEST(CliConvert, ARawImageOfNoLayoutsSizeIsRefused) {
  d88::TempDir dir;
  const fs::path p = tool::write_image(dir, "odd.2d", Bytes(327680 - 256, 0xE5));
  const tool::Run r = toruvo({"ls", p.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("327,424 bytes, and a raw image 143,360 (1D), 327,680 (2D), 655,360 (2DD) or 1,025,024 (2HD)"),
            std::string::npos)
      << r.err;
}
#endif
