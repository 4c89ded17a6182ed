// The disks a D88 file holds: every N88-DISK BASIC layout, several disks in one file, and
// sector headers with N = 0.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/layout_disk.h"
#include "tests/builder/test_volume.h"
#include "image/disks.h"
#include "volume/volume.h"

using d88::Bytes;
using d88::DiskKind;
using d88::LayoutDisk;
using d88::OpenedImage;

namespace {

using Texts = std::vector<std::string>;

const std::string kNotDiskBasic =  // Disk-BASICフォーマットではありません
    "Disk-BASIC\x83\x74\x83\x48\x81\x5b\x83\x7d\x83\x62\x83\x67\x82\xc5\x82\xcd\x82\xa0"
    "\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
std::string out_of_range(const char* hex) {  // ｸﾗｽﾀ番号が領域外です CL=xx
  return std::string("\xb8\xd7\xbd\xc0\x94\xd4\x8d\x86\x82\xaa\x97\xcc\x88\xe6\x8a\x4f\x82\xc5\x82\xb7 CL=") +
         hex;
}

Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 8));
  return b;
}

// Reads a catalogue entry's whole chain.
Bytes content(OpenedImage& img, const CatalogEntry& e) {
  Bytes b(e.size_bytes);
  EXPECT_EQ(read_chain(img.vol(), e.first_cluster, b.data(), e.size_bytes), 0);
  return b;
}

struct LayoutCase {
  const char* what;
  DiskKind kind;
  bool by_cylinder;   // 1D: cylinder C at track-table index C
  uint8_t media;      // header media byte
  uint8_t layout;     // LayoutId it reads as
};

}  // namespace

// Each layout mounts in its own geometry: files of one and several clusters, the last one
// partly used, and the address header of a machine-language file, read back byte for byte.
TEST(Layouts, EveryLayoutMountsAndReadsItsFiles) {
  const LayoutCase cases[] = {
      {"1D, cylinder C at index 2C", DiskKind::D1, false, 0x00, LAYOUT_1D},
      {"1D, cylinder C at index C", DiskKind::D1, true, 0x00, LAYOUT_1D},
      {"2DD", DiskKind::DD, false, 0x10, LAYOUT_2DD},
      {"2DD labelled 2D", DiskKind::DD, false, 0x00, LAYOUT_2DD},
      {"2HD", DiskKind::HD, false, 0x20, LAYOUT_2HD},
      {"2HD labelled 2DD", DiskKind::HD, false, 0x10, LAYOUT_2HD},
      {"2D labelled 2HD", DiskKind::D2, false, 0x20, LAYOUT_2D},
  };
  for (const LayoutCase& k : cases) {
    SCOPED_TRACE(k.what);
    LayoutDisk disk(k.kind);
    disk.one_sided_by_cylinder = k.by_cylinder;
    disk.media = k.media;
    const unsigned csize = disk.geo().cluster_size();
    const Bytes big = pattern(2 * csize + 300, 1);  // three clusters, two sectors of the last
    const Bytes small = pattern(10, 2);
    const Bytes mc = d88::n88_machine_file(0xC000, pattern(40, 3));
    const d88::Placed pb = disk.add_file("BIG", 0x00, big);
    disk.add_file("SMALL", 0x80, small);
    disk.add_file("MC", 0x01, mc);
    OpenedImage img(disk.build());
    ASSERT_EQ(img.check(), 0);
    ASSERT_EQ(img.mount(), 0);
    ASSERT_EQ(img.catalog(), 0);
    EXPECT_EQ(img.messages(), Texts{});
    EXPECT_EQ(img.vol().image.layout, k.layout);
    EXPECT_EQ(img.vol().os_type, OS_N88);
    ASSERT_EQ(img.vol().catalog_count, 3u);
    const CatalogEntry& b = *img.row(0);
    EXPECT_EQ(b.cluster_count, 3u);
    EXPECT_EQ(b.size_bytes, 2 * csize + 512);
    EXPECT_EQ(b.first_cluster, pb.first_cluster);
    Bytes got = content(img, b);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + big.size()), big);
    EXPECT_EQ(img.row(1)->type, TYPE_BASIC);
    EXPECT_EQ(img.row(1)->size_bytes, 256u);
    const CatalogEntry& m = *img.row(2);
    EXPECT_EQ(m.type, TYPE_MACHINE);
    EXPECT_EQ(m.start_addr, 0xC000);
    EXPECT_EQ(m.end_addr, 0xC027);
  }
}

// A full 2HD directory is 352 entries; a 2DD file's last cluster uses up to 16 sectors
// (0xD0), a 2HD one's up to 26 (0xDA).
TEST(Layouts, LargerDirectoriesAndEndCodes) {
  LayoutDisk hd(DiskKind::HD);
  hd.hd_track0_128 = true;  // as on real 2HD disks: no IPL of 256-byte sectors
  d88::Placed full = hd.add_file("FULL", 0x00, pattern(26 * 256, 4));
  for (unsigned i = 1; i < 352; ++i) {  // more entries than clusters: all of the same file
    uint8_t* e = hd.dir_entry(i);
    std::memcpy(e, hd.dir_entry(full.dir_index), 16);
    const auto name = d88::dir_name("F" + std::to_string(i));
    std::memcpy(e, name.data(), 9);
  }
  OpenedImage img(hd.build());
  ASSERT_EQ(img.check(), 0);
  ASSERT_EQ(img.mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  EXPECT_EQ(img.messages(), Texts{});
  ASSERT_EQ(img.vol().catalog_count, 352u);
  EXPECT_EQ(img.vol().catalog[352], nullptr);
  EXPECT_EQ(std::string(img.row(351)->clean_name), "F351");
  EXPECT_EQ(img.row(0)->size_bytes, 26u * 256);
  EXPECT_EQ(content(img, *img.row(0)), pattern(26 * 256, 4));

  LayoutDisk dd(DiskKind::DD);
  dd.add_file("D", 0x00, pattern(4096, 5));
  OpenedImage d(dd.build());
  ASSERT_EQ(d.check(), 0);
  ASSERT_EQ(d.mount(), 0);
  ASSERT_EQ(d.catalog(), 0);
  EXPECT_EQ(d.vol().fat[2], 0xD0);
  EXPECT_EQ(d.row(0)->size_bytes, 4096u);
  EXPECT_EQ(content(d, *d.row(0)), pattern(4096, 5));
}

// A disk that none of the layouts fits gets the 2D messages it gets today; a layout whose
// FAT copies disagree, or whose reserved clusters are not marked, does not fit.
TEST(Layouts, ADiskNoLayoutFitsGetsThe2DMessages) {
  struct Case {
    const char* what;
    DiskKind kind;
    void (*damage)(LayoutDisk&);
  };
  const Case cases[] = {
      {"2DD without its 0xFE mark", DiskKind::DD, [](LayoutDisk& d) { d.set_fat(80, 0xFF); }},
      {"2HD with cluster 1 free", DiskKind::HD, [](LayoutDisk& d) { d.set_fat(1, 0xFF); }},
      {"1D without FAT copies", DiskKind::D1, [](LayoutDisk& d) { d.fat_copies = false; }},
      {"2D without its marks", DiskKind::D2, [](LayoutDisk& d) { d.set_fat(75, 0xFF); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    LayoutDisk disk(k.kind);
    disk.add_file("A", 0x00, Bytes(10, 1));
    k.damage(disk);
    OpenedImage img(disk.build());
    ASSERT_EQ(img.check(), 0);
    const int r = img.mount();
    EXPECT_NE(r, 0);
    EXPECT_EQ(img.vol().image.layout, LAYOUT_2D);
    if (k.kind == DiskKind::D2) {
      EXPECT_EQ(r, 4);
      EXPECT_EQ(img.messages(), Texts{kNotDiskBasic});
    }
    EXPECT_FALSE(img.messages().empty());
  }
}

// A FAT that names a cluster past the layout's last: the measures give 0 and reading the
// chain fails with the out-of-range message, in the layout's own numbers.
TEST(Layouts, AChainPastTheDisksEndIsRefused) {
  LayoutDisk disk(DiskKind::D1);
  d88::Placed p = disk.add_file("LONG", 0x00, Bytes(3000, 1));
  disk.set_fat(p.clusters[0], 100);  // 1D has clusters 0..69
  d88::Placed q = disk.add_file("HIGH", 0x00, Bytes(10, 1));
  disk.dir_entry(q.dir_index)[10] = 75;
  OpenedImage img(disk.build());
  ASSERT_EQ(img.check(), 0);
  ASSERT_EQ(img.mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  EXPECT_EQ(img.row(0)->cluster_count, 0u);
  EXPECT_EQ(img.row(0)->size_bytes, 0u);
  uint8_t buf[4096];
  EXPECT_EQ(read_chain(img.vol(), p.first_cluster, buf, sizeof buf), 1);
  EXPECT_EQ(read_chain(img.vol(), 75, buf, sizeof buf), 1);
  EXPECT_EQ(read_cl(img.vol(), 70, buf), 1);
  EXPECT_EQ(img.messages(), (Texts{out_of_range("64"), out_of_range("4b"), out_of_range("46")}));
}

// Headers with N = 0 over 256 bytes of data, on every track: read as if N were 1. A track
// that has N = 1 headers keeps to them (a lone N = 0 sector is still missing), and a
// record of another size never serves.
TEST(LenientHeaders, TracksWrittenWithNZeroRead) {
  for (DiskKind kind : {DiskKind::D2, DiskKind::HD}) {
    LayoutDisk disk(kind);
    disk.size_code = 0;
    const Bytes data = pattern(5000, 6);
    disk.add_file("DATA", 0x00, data);
    OpenedImage img(disk.build());
    ASSERT_EQ(img.check(), 0);
    ASSERT_EQ(img.mount(), 0);
    ASSERT_EQ(img.catalog(), 0);
    EXPECT_EQ(img.messages(), Texts{});
    Bytes got = content(img, *img.row(0));
    EXPECT_EQ(Bytes(got.begin(), got.begin() + data.size()), data);
  }
  d88::VolumeWriter w;
  d88::Image mixed = w.to_image();
  mixed.tracks[0].records[2].n = 0;  // sector 3: N = 0 among N = 1
  for (auto& rec : mixed.tracks[1].records) {
    rec.n = 0;
    rec.data.resize(128);  // N = 0 with its 128 bytes: never 256
  }
  OpenedImage img(d88::build(mixed));
  ASSERT_EQ(img.check(), 0);
  EXPECT_EQ(img.mount(), MOUNT_IPL_UNREADABLE);
  EXPECT_EQ(img.messages().front(), "read_cl(): Sector not found CL=0 TR=0 R=3");
  load_track_table(img.vol());
  uint8_t buf[2048];
  img.messages().clear();
  EXPECT_EQ(read_cl(img.vol(), 2, buf), 1);
  EXPECT_EQ(img.messages(), Texts{"read_cl(): Sector not found CL=2 TR=1 R=1"});
}

// The disks of a file: each header where the previous disk's size ends, until the end of
// the file or bytes that are not a disk.
TEST(SeveralDisks, NextDiskFindsEachHeader) {
  const Bytes a = d88::VolumeWriter().build();
  LayoutDisk hd(DiskKind::HD);
  hd.disk_name = "SECOND";
  hd.write_protect = 0x10;
  const Bytes b = hd.build();
  Bytes bad_header = a;
  bad_header[0x1A] = 0x05;  // a write-protect value no disk has
  Bytes long_header(a.begin(), a.begin() + 2000);  // its size runs past the file
  struct Case {
    const char* what;
    Bytes file;
    std::vector<int> expect;  // next_disk's results in turn, ending with DISK_END / PAST_END
  };
  const Case cases[] = {
      {"one disk", a, {DISK_FOUND, DISK_END}},
      {"two disks", d88::concat_disks({a, b}), {DISK_FOUND, DISK_FOUND, DISK_END}},
      {"three disks", d88::concat_disks({b, a, a}), {DISK_FOUND, DISK_FOUND, DISK_FOUND, DISK_END}},
      {"padding after the last", d88::concat_disks({a, a}, Bytes(4096, 0x1A)), {DISK_FOUND, DISK_FOUND, DISK_END}},
      {"a stray byte", d88::concat_disks({a}, Bytes(1, 0)), {DISK_FOUND, DISK_END}},
      {"a second header that fails the check", d88::concat_disks({a, bad_header}), {DISK_FOUND, DISK_END}},
      {"a second disk cut short", d88::concat_disks({a, long_header}), {DISK_FOUND, DISK_PAST_END}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OpenedImage img(k.file);
    ASSERT_EQ(img.check(), 0);
    uint64_t at = 0;
    for (size_t i = 0; i < k.expect.size(); ++i) {
      DiskHeader h;
      const int r = next_disk(img.file(), at, &h);
      ASSERT_EQ(r, k.expect[i]) << "disk " << i + 1;
      if (r != DISK_FOUND) break;
      at += h.disk_size;
    }
  }
  OpenedImage two(d88::concat_disks({a, b}));
  DiskHeader h;
  ASSERT_EQ(next_disk(two.file(), a.size(), &h), DISK_FOUND);
  EXPECT_STREQ(h.name, "SECOND");
  EXPECT_EQ(h.write_protect, 0x10);
  EXPECT_EQ(h.media, 0x20);
  EXPECT_EQ(h.disk_size, b.size());
}

// Opening a file lists its disks; choosing one bounds its reads to its own bytes, except in
// a file of one disk, which reads to the end of the file as it always has.
TEST(SeveralDisks, OpenListsTheDisksAndChoosingOneBoundsItsReads) {
  const Bytes a = d88::VolumeWriter().build();
  LayoutDisk hd(DiskKind::HD);
  const Bytes b = hd.build();
  Bytes long_header(a.begin(), a.begin() + 2000);  // its size runs past the file
  struct Case {
    const char* what;
    Bytes file;
    int opened;                   // open_d88's result
    std::vector<uint64_t> bases;  // of the disks listed
    bool last_past_end;
  };
  const Case cases[] = {
      {"empty file", Bytes(), D88_BAD_FORMAT, {}, false},
      {"one disk and padding", d88::concat_disks({a}, Bytes(100, 0x1A)), D88_OPENED, {0}, false},
      {"three disks", d88::concat_disks({a, b, a}), D88_OPENED, {0, a.size(), a.size() + b.size()}, false},
      {"a second disk cut short", d88::concat_disks({a, long_header}), D88_OPENED, {0, a.size()}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88::TempFile file(k.file);
    HostFile* f = reinterpret_cast<HostFile*>(1);
    std::vector<DiskSlot> disks(3);
    ASSERT_EQ(open_d88(file.host_path(), &f, disks), k.opened);
    if (k.opened != D88_OPENED) {
      EXPECT_EQ(f, nullptr);
      EXPECT_TRUE(disks.empty());
      continue;
    }
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(disks.size(), k.bases.size());
    const size_t n = disks.size();
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("disk " + std::to_string(i + 1));
      EXPECT_EQ(disks[i].base, k.bases[i]);
      const bool past_end = k.last_past_end && i + 1 == n;
      EXPECT_EQ(disks[i].past_end, past_end);
      DiskImage img{};
      img.file = f;
      img.limit = 12345;  // left as it is by a refused choice
      ASSERT_EQ(choose_disk(img, disks, i), past_end ? DISK_PAST_END : DISK_FOUND);
      if (past_end) {
        EXPECT_EQ(img.limit, 12345u);
        continue;
      }
      EXPECT_EQ(img.base, k.bases[i]);
      EXPECT_EQ(img.limit, n == 1 ? 0 : k.bases[i] + disks[i].header.disk_size);
    }
    DiskImage img{};
    EXPECT_EQ(choose_disk(img, disks, n), DISK_END);
    host_close(f);
  }
  d88::TempDir dir;
  HostFile* f = nullptr;
  std::vector<DiskSlot> disks;
  EXPECT_EQ(open_d88((dir.path() / "none.d88").c_str(), &f, disks), D88_CANNOT_OPEN);
  EXPECT_EQ(f, nullptr);
}

// Disk 2 of a file mounts from its own header; its reads stay inside its own bytes, so a
// track offset past its size finds nothing of the disk after it.
TEST(SeveralDisks, EachDiskReadsItsOwnBytes) {
  d88::VolumeWriter first;
  first.add_file("ONE", 0x00, Bytes(10, 0x11));
  LayoutDisk second(DiskKind::DD);
  second.add_file("TWO", 0x00, Bytes(10, 0x22));
  const Bytes a = first.build(), b = second.build();
  const Bytes file = d88::concat_disks({a, b, a});
  OpenedImage img(file);
  ASSERT_EQ(img.check(), 0);
  select_disk(img.vol().image, a.size(), static_cast<uint32_t>(b.size()), true);
  ASSERT_EQ(img.mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  EXPECT_EQ(img.vol().image.layout, LAYOUT_2DD);
  EXPECT_EQ(std::string(img.row(0)->clean_name), "TWO");
  EXPECT_EQ(content(img, *img.row(0))[0], 0x22);

  // Disk 2 of the same bytes, with its size cut so that its last track lies past it.
  Bytes cut = file;
  const uint32_t short_size = static_cast<uint32_t>(b.size() - 300);
  cut[a.size() + 0x1C] = static_cast<uint8_t>(short_size);
  cut[a.size() + 0x1D] = static_cast<uint8_t>(short_size >> 8);
  cut[a.size() + 0x1E] = static_cast<uint8_t>(short_size >> 16);
  OpenedImage c(cut);
  ASSERT_EQ(c.check(), 0);
  select_disk(c.vol().image, a.size(), short_size, true);
  load_track_table(c.vol());
  select_layout(c.vol().image, LAYOUT_2DD, 0);
  uint8_t buf[kMaxClusterSize];
  EXPECT_EQ(read_cl(c.vol(), 159, buf), 1);  // the last track, cut by the disk's end
  EXPECT_EQ(read_cl(c.vol(), 158, buf), 0);
}
