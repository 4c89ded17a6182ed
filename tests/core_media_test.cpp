// The one open of every kind of file (image/media.h): kinds told by content, raw sector
// images laid out as D88 disks and written back, ZIP and gzip members and their faults.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/media.h"
#include "image/raw.h"
#include "tests/builder/archive_builder.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "volume/volume.h"

using d88::Bytes;

namespace {

// A disk of the layout with one file, "F", whose bytes tell the disk apart.
Bytes layout_disk(d88::DiskKind kind, uint8_t fill) {
  d88::LayoutDisk d(kind);
  d.add_file("F", 0x00, Bytes{fill, fill, fill, 0x1A});
  return d.build();
}

struct Opened {
  Media m;
  HostFile* f = nullptr;
  MediaFault fault;
  int r = -1;
  Opened(const Bytes& b, const char* member = nullptr, uint64_t limit = kMemberLimit) {
    r = media_open_bytes(b.data(), b.size(), member, m, &f, &fault, limit);
  }
  ~Opened() {
    if (f) host_close(f);
  }
};

// The catalogue names and first file bytes of each disk, read through the ordinary mount.
std::vector<std::string> read_disks(Opened& o) {
  std::vector<std::string> out;
  for (size_t i = 0; i < o.m.disks.size(); ++i) {
    auto vol = std::make_unique<Volume>();
    vol->image.file = o.f;
    if (choose_disk(vol->image, o.m.disks, i) != DISK_FOUND || mount_disk(*vol) != 0 || load_catalog(*vol) != 0) {
      out.push_back("unmounted");
      continue;
    }
    std::string s = std::string(vol_layout(*vol).name) + ":";
    for (unsigned k = 0; k < vol->catalog_count; ++k) {
      const CatalogEntry& e = *vol->catalog[k];
      std::string data(e.size_bytes, '\0');
      read_chain(*vol, e.first_cluster, reinterpret_cast<uint8_t*>(&data[0]), e.size_bytes);
      s += std::string(e.clean_name) + "=" + data.substr(0, 3);
    }
    out.push_back(s);
  }
  return out;
}

Bytes raw_of(const Bytes& d88_bytes, uint8_t layout, std::vector<RawLoss>* losses_out = nullptr) {
  Opened o(d88_bytes);
  EXPECT_EQ(o.r, MEDIA_OPENED);
  auto vol = std::make_unique<Volume>();
  vol->image.file = o.f;
  choose_disk(vol->image, o.m.disks, 0);
  load_track_table(vol->image);
  std::string out;
  std::vector<RawLoss> losses;
  d88_to_raw(vol->image, o.m.disks[0].header, layout, out, losses);
  if (losses_out) *losses_out = losses;
  return Bytes(out.begin(), out.end());
}

}  // namespace

// Every kind is told by its bytes alone: the same disk as D88, raw, inside gzip and ZIP.
TEST(Media, KindsAreToldByContent) {
  const Bytes disk = layout_disk(d88::DiskKind::D2, 'a');
  const Bytes raw = raw_of(disk, LAYOUT_2D);
  Bytes t88(std::begin("PC-8801 Tape Image(T88)"), std::end("PC-8801 Tape Image(T88)"));
  t88.resize(64, 0);
  const Bytes cmt = {0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 0xD3, 'D', 'E', 'M', 'O', ' ', ' '};
  const struct {
    const char* what;
    Bytes bytes;
    ArchiveKind archive;
    MediaKind kind;
    size_t disks;
  } cases[] = {
      {"D88", disk, ARCHIVE_NONE, MEDIA_D88, 1},
      {"two D88 disks", d88::concat_disks({disk, disk}), ARCHIVE_NONE, MEDIA_D88, 2},
      {"raw 2D", raw, ARCHIVE_NONE, MEDIA_RAW, 1},
      {"gzip of D88", d88::make_gzip(disk, "x.d88"), ARCHIVE_GZIP, MEDIA_D88, 1},
      {"gzip of raw", d88::make_gzip(raw), ARCHIVE_GZIP, MEDIA_RAW, 1},
      {"ZIP of D88 and a text", d88::make_zip({{"readme.txt", Bytes(500, 'x')}, {"A.D88", disk}}), ARCHIVE_ZIP,
       MEDIA_D88, 1},
      {"ZIP of stored raw and D88", d88::make_zip({{"a.2d", raw, false}, {"b.d77", disk}}), ARCHIVE_ZIP, MEDIA_RAW, 2},
      {"T88 tape", t88, ARCHIVE_NONE, MEDIA_TAPE, 0},
      {"CMT tape", cmt, ARCHIVE_NONE, MEDIA_TAPE, 0},
      {"CMT tape in ZIP", d88::make_zip({{"t.cmt", cmt}}), ARCHIVE_ZIP, MEDIA_TAPE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o(c.bytes);
    ASSERT_EQ(o.r, MEDIA_OPENED) << o.fault.id;
    EXPECT_EQ(o.m.archive, c.archive);
    EXPECT_EQ(o.m.kind, c.kind);
    EXPECT_EQ(o.m.disks.size(), c.disks);
    EXPECT_EQ(o.m.tapes.size(), c.kind == MEDIA_TAPE ? 1u : 0u);
    EXPECT_EQ(o.f != nullptr, c.disks != 0);
    for (const std::string& s : read_disks(o)) EXPECT_EQ(s, "2D:F=aaa");
  }
}

// A file of no kind: the D88 header check's reason, and its size for the raw sizes.
TEST(Media, AFileOfNoKindIsRefusedWithTheHeaderReason) {
  Bytes junk(327680 + 256, 0x55);
  Opened o(junk);
  EXPECT_EQ(o.r, MEDIA_BAD);
  EXPECT_EQ(o.fault.id, MSG_BAD_FORMAT);
  EXPECT_EQ(o.fault.a, junk.size());
  EXPECT_EQ(o.fault.d88_why.id, MSG_BAD_PROTECT_BYTE);
  EXPECT_EQ(o.f, nullptr);
  MediaFault raw = o.fault;
  raw.id = MSG_NOT_RAW_SIZE;
  EXPECT_EQ(msg_text(media_message(raw), MSG_EN),
            "not a raw sector image: the file holds 327,936 bytes, and a raw image 143,360 (1D), 327,680 (2D), "
            "655,360 (2DD) or 1,025,024 (2HD)");
}

// A raw image holds each layout's sectors in the order cylinder 0 head 0 sectors 1..n,
// cylinder 0 head 1, ...; read back as a D88 disk it mounts with the same files, and
// written as raw again it is the same bytes.
TEST(Media, RawImagesOfEveryLayoutKeepTheirSectorsInOrder) {
  const struct {
    d88::DiskKind kind;
    uint8_t layout;
    size_t size;
    bool by_cylinder;  // 1D: cylinder C's track at table index C (else 2C)
  } cases[] = {
      {d88::DiskKind::D1, LAYOUT_1D, 143360, false},
      {d88::DiskKind::D1, LAYOUT_1D, 143360, true},
      {d88::DiskKind::D2, LAYOUT_2D, 327680, false},
      {d88::DiskKind::DD, LAYOUT_2DD, 655360, false},
      {d88::DiskKind::HD, LAYOUT_2HD, 1025024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kLayouts[c.layout].name) + (c.by_cylinder ? " by cylinder" : ""));
    d88::LayoutDisk d(c.kind);
    d.one_sided_by_cylinder = c.by_cylinder;
    d.add_file("F", 0x00, Bytes{'q', 'q', 'q', 0x1A});
    d.mark_sectors();  // every sector known before the build
    const d88::Geometry& g = d.geo();
    std::vector<RawLoss> losses;
    const Bytes raw = raw_of(d.build(), c.layout, &losses);
    EXPECT_TRUE(losses.empty());
    ASSERT_EQ(raw.size(), c.size);
    for (unsigned s = 0; s < g.sides_total(); ++s)
      for (unsigned r = 1; r <= g.sectors; ++r)
        ASSERT_EQ(0, std::memcmp(&raw[(s * g.sectors + r - 1) * 256], d.sector(s, r), 256)) << s << " " << r;
    Opened o(raw);
    ASSERT_EQ(o.r, MEDIA_OPENED);
    EXPECT_EQ(o.m.kind, MEDIA_RAW);
    ASSERT_EQ(o.m.disks.size(), 1u);
    EXPECT_TRUE(o.m.disks[0].raw);
    EXPECT_EQ(o.m.disks[0].header.name[0], '\0');
    EXPECT_EQ(o.m.disks[0].header.write_protect, 0);
    EXPECT_EQ(o.m.disks[0].header.media, kLayouts[c.layout].media);
    EXPECT_EQ(read_disks(o), std::vector<std::string>{std::string(kLayouts[c.layout].name) + ":F=qqq"});
    // Back to raw from the disk laid out in memory: the same bytes.
    Bytes laid(o.m.d88.begin(), o.m.d88.end());
    EXPECT_EQ(raw_of(laid, c.layout), raw);
  }
}

// What a raw image cannot carry is listed, one row per kind, with its count and first place.
TEST(Media, RawLossesAreListedKindByKind) {
  using Edit = void (*)(d88::Image&);
  const struct {
    const char* what;
    Edit edit;
    uint8_t kind;
    uint32_t count;
    uint8_t c, h, r;
    uint32_t value;
  } cases[] = {
      {"name", [](d88::Image& i) { i.name = "GAME"; }, LOSS_NAME, 1, 0, 0, 0, 0},
      {"protect", [](d88::Image& i) { i.write_protect = 0x10; }, LOSS_PROTECT, 1, 0, 0, 0, 0},
      {"missing", [](d88::Image& i) { d88::remove_sector(i.tracks[3], 5); d88::remove_sector(i.tracks[4], 1); },
       LOSS_MISSING, 2, 1, 1, 5, 0},
      {"128-byte sector",
       [](d88::Image& i) { i.tracks[2].records[0] = d88::sector_with(1, 0, 1, 0, Bytes(128, 1)); }, LOSS_SIZE, 1, 1,
       0, 1, 128},
      {"size code 0",
       [](d88::Image& i) { for (auto& rec : i.tracks[6].records) rec.n = 0; }, LOSS_SIZE_CODE, 16, 3, 0, 1, 0},
      {"duplicate", [](d88::Image& i) { i.tracks[5].records.push_back(d88::sector(2, 1, 7, 0xEE)); }, LOSS_DUPLICATE, 1,
       2, 1, 7, 0},
      {"deleted", [](d88::Image& i) { i.tracks[9].records[3].deleted = 0x10; }, LOSS_DELETED, 1, 4, 1, 4, 0x10},
      {"status", [](d88::Image& i) { i.tracks[9].records[2].status = 0xA0; }, LOSS_STATUS, 1, 4, 1, 3, 0xA0},
      {"outside", [](d88::Image& i) { i.tracks[1].records.push_back(d88::sector(0, 1, 17)); }, LOSS_OUTSIDE, 1, 0, 1,
       17, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    d88::Image img = d88::VolumeWriter().to_image();
    c.edit(img);
    std::vector<RawLoss> losses;
    const Bytes raw = raw_of(d88::build(img), LAYOUT_2D, &losses);
    ASSERT_EQ(losses.size(), c.kind == LOSS_SIZE ? 2u : 1u);  // the short sector is missing too
    const RawLoss& l = losses.back().kind == c.kind ? losses.back() : losses.front();
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.count, c.count);
    EXPECT_EQ(l.c, c.c);
    EXPECT_EQ(l.h, c.h);
    EXPECT_EQ(l.r, c.r);
    EXPECT_EQ(l.value, c.value);
  }
}

// Faults of members: each a note naming the member, the good disk beside it still opens;
// alone, the member's fault is the archive's.
TEST(Media, ArchiveFaultsAreNotesAndTheOtherMembersOpen) {
  const Bytes disk = layout_disk(d88::DiskKind::D2, 'g');
  Bytes big = disk;
  big.resize(3 << 20, 0);  // a disk with 3 MB after it: more than the limit below
  d88::ZipMember encrypted{"enc.d88", disk, true, 1};
  d88::ZipMember bzip2{"bz.d88", disk, false, 0, 12};
  d88::ZipMember lies{"lies.d88", disk};
  lies.stated_size = 1000;
  d88::ZipMember crc{"crc.d88", disk};
  crc.stated_crc = 1234;
  const struct {
    const char* what;
    d88::ZipMember member;
    uint16_t id;
  } cases[] = {
      {"encrypted", encrypted, MSG_MEMBER_ENCRYPTED},
      {"another method", bzip2, MSG_MEMBER_METHOD},
      {"too large", {"big.d88", big}, MSG_MEMBER_TOO_LARGE},
      {"a size that lies", lies, MSG_MEMBER_LIES},
      {"a wrong CRC", crc, MSG_MEMBER_CRC},
      {"a name out of the folder", {"../up.d88", disk}, MSG_MEMBER_UNSAFE_NAME},
      {"an absolute name", {"/etc/x.d88", disk}, MSG_MEMBER_UNSAFE_NAME},
      {"a drive letter", {"C:\\x.d88", disk}, MSG_MEMBER_UNSAFE_NAME},
      {"an archive inside", {"in.zip", d88::make_zip({{"a.d88", disk}})}, MSG_MEMBER_NESTED},
  };
  const uint64_t limit = 1 << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Opened both(d88::make_zip({c.member, {"good.d88", disk}}), nullptr, limit);
    ASSERT_EQ(both.r, MEDIA_OPENED);
    ASSERT_EQ(both.m.notes.size(), 1u);
    EXPECT_EQ(both.m.notes[0].id, c.id);
    EXPECT_EQ(both.m.notes[0].member, c.member.name);
    ASSERT_EQ(both.m.disks.size(), 1u);
    EXPECT_EQ(both.m.disks[0].member, "good.d88");
    EXPECT_EQ(read_disks(both), std::vector<std::string>{"2D:F=ggg"});
    Opened alone(d88::make_zip({c.member}), nullptr, limit);
    EXPECT_EQ(alone.r, MEDIA_BAD);
    EXPECT_EQ(alone.fault.id, c.id);
    EXPECT_EQ(alone.f, nullptr);
  }
}

// A member that unpacks to far more than any disk (a "ZIP bomb") is refused from the size
// the archive states, before anything is inflated; one that states a small size is cut
// off at it.
TEST(Media, AZipBombIsRefusedNotUnpacked) {
  // A disk's header first, so that the member is taken for a disk by its first bytes.
  Bytes huge = layout_disk(d88::DiskKind::D2, 'b');
  huge.resize(size_t(200) << 20, 0);
  d88::ZipMember bomb{"bomb.d88", huge};
  Opened stated(d88::make_zip({bomb}));
  EXPECT_EQ(stated.r, MEDIA_BAD);
  EXPECT_EQ(stated.fault.id, MSG_MEMBER_TOO_LARGE);
  EXPECT_EQ(stated.fault.a, size_t(200) << 20);
  EXPECT_EQ(stated.fault.b, kMemberLimit);
  bomb.stated_size = 700000;
  Opened lying(d88::make_zip({bomb}), "bomb.d88");
  EXPECT_EQ(lying.r, MEDIA_BAD);
  EXPECT_EQ(lying.fault.id, MSG_MEMBER_LIES);
  EXPECT_EQ(lying.fault.a, 700000u);
  Opened gz(d88::make_gzip(Bytes(size_t(80) << 20, 0)));
  EXPECT_EQ(gz.r, MEDIA_BAD);
  EXPECT_EQ(gz.fault.id, MSG_MEMBER_TOO_LARGE_UNPACKED);
}

// A gzip file: several members unpack as one; other bytes after them are refused.
TEST(Media, GzipTrailingBytesAreRefusedAndMembersJoin) {
  const Bytes disk = layout_disk(d88::DiskKind::D2, 'z');
  const Bytes half1(disk.begin(), disk.begin() + 1000), half2(disk.begin() + 1000, disk.end());
  Bytes joined = d88::make_gzip(half1);
  const Bytes second = d88::make_gzip(half2);
  joined.insert(joined.end(), second.begin(), second.end());
  Opened o(joined);
  ASSERT_EQ(o.r, MEDIA_OPENED) << o.fault.id;
  EXPECT_EQ(read_disks(o), std::vector<std::string>{"2D:F=zzz"});

  const Bytes gz = d88::make_gzip(disk, "", Bytes{'j', 'u', 'n', 'k'});
  Opened bad(gz);
  EXPECT_EQ(bad.r, MEDIA_BAD);
  EXPECT_EQ(bad.fault.id, MSG_GZIP_TRAILING);
  EXPECT_EQ(bad.fault.a, gz.size() - 4);
  EXPECT_EQ(bad.fault.b, 4u);

  Bytes cut = d88::make_gzip(disk);
  cut.resize(cut.size() - 20);
  Opened short_one(cut);
  EXPECT_EQ(short_one.r, MEDIA_BAD);
  EXPECT_EQ(short_one.fault.id, MSG_MEMBER_CUT);
}

// Damaged ZIP containers: clear faults, nothing read past the file.
TEST(Media, DamagedZipDirectoriesAreRefused) {
  const Bytes disk = layout_disk(d88::DiskKind::D2, 'd');
  const Bytes zip = d88::make_zip({{"a.d88", disk}});
  const size_t end = zip.size() - 22;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    unsigned bytes;
    uint16_t id;
  } cases[] = {
      {"directory past the file", end + 16, 0x7FFFFFF0, 4, MSG_ZIP_DIRECTORY_CUT},
      {"more entries than the directory holds", end + 10, 5, 2, MSG_ZIP_DIRECTORY_CUT},
      {"ZIP64", end + 10, 0xFFFF, 2, MSG_ZIP64},
      {"no end record", end, 0, 4, MSG_ZIP_NO_DIRECTORY},
      {"local header gone", 0, 0x01020304, 4, MSG_MEMBER_CUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes z = zip;
    for (unsigned i = 0; i < c.bytes; ++i) z[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    if (c.at == 0) {
      z[0] = 'P', z[1] = 'K', z[2] = 5, z[3] = 6;  // still a ZIP by its signature
    }
    Opened o(z, c.at == 0 ? "a.d88" : nullptr);
    EXPECT_EQ(o.r, MEDIA_BAD);
    EXPECT_EQ(o.fault.id, c.id);
  }
}

// A member is named exactly, else without case when one name matches; a name that is not
// there, or a member asked of a file that is no archive, is refused.
TEST(Media, MembersAreNamedExactlyOrWithoutCase) {
  const Bytes a = layout_disk(d88::DiskKind::D2, 'a'), b = layout_disk(d88::DiskKind::D2, 'b');
  const Bytes zip = d88::make_zip({{"dir/Game.d88", a}, {"dir/game.D88", b}, {"Other.d88", b}});
  const struct {
    const char* member;
    int r;
    const char* disk;
  } cases[] = {
      {"dir/Game.d88", MEDIA_OPENED, "2D:F=aaa"},
      {"dir/game.D88", MEDIA_OPENED, "2D:F=bbb"},
      {"dir/GAME.D88", MEDIA_BAD, nullptr},  // matches two without case
      {"other.D88", MEDIA_OPENED, "2D:F=bbb"},
      {"dir\\Game.d88", MEDIA_OPENED, "2D:F=aaa"},
      {"none.d88", MEDIA_BAD, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    Opened o(zip, c.member);
    ASSERT_EQ(o.r, c.r);
    if (c.disk) {
      EXPECT_EQ(read_disks(o), std::vector<std::string>{c.disk});
    } else {
      EXPECT_EQ(o.fault.id, MSG_ARCHIVE_NO_MEMBER);
      EXPECT_EQ(o.fault.member, c.member);
    }
  }
  Opened plain(a, "x.d88");
  EXPECT_EQ(plain.r, MEDIA_BAD);
  EXPECT_EQ(plain.fault.id, MSG_NOT_ARCHIVE);
  Opened texts(d88::make_zip({{"a.txt", Bytes(100, 'x')}, {"b.txt", Bytes(10, 'y')}}));
  EXPECT_EQ(texts.r, MEDIA_BAD);
  EXPECT_EQ(texts.fault.id, MSG_ARCHIVE_NO_IMAGE);
  EXPECT_EQ(texts.fault.a, 2u);
}
