// Writing disks in memory: blank disks of every layout, put, rm and rename, checked byte by
// byte against the layout facts and read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "host/bytes.h"
#include "volume/write.h"

using d88::Bytes;

namespace {

// The layouts as the facts of N88-DISK BASIC disks give them, written down here on their
// own so that the writer is checked against them and not against itself.
struct Facts {
  const char* name;
  uint8_t media;
  unsigned sides;        // track sides of the disk
  unsigned sectors;      // per track side
  unsigned cl_sectors;   // sectors per cluster
  unsigned clusters;
  unsigned system_side;
  unsigned dir_sectors;
  unsigned id_sector, fat_sector;
  std::vector<unsigned> reserved;
  unsigned table_step;   // track-table index of track side s: s * step
  // Clusters on the track sides where the other layouts keep their system track: 2DD and
  // 2HD disks leave them free, so that no file data can make the disk read as another.
  std::vector<unsigned> foreign;
};

const std::vector<Facts> kFacts = {
    {"2D", 0x00, 80, 16, 8, 160, 37, 12, 13, 14, {74, 75}, 1, {}},
    {"1D", 0x00, 35, 16, 8, 70, 18, 12, 13, 14, {36, 37}, 2, {}},
    {"2DD", 0x10, 160, 16, 16, 160, 80, 12, 13, 14, {80}, 1, {36, 37}},
    {"2HD", 0x20, 154, 26, 26, 154, 70, 22, 23, 24, {0, 1, 70}, 1, {36, 37, 80}},
};

// A disk laid out as mkdisk lays it out: tracks from 0x2B0 in order, sectors 1..n in
// order, 16-byte header and 256 bytes each. Reads its parts by offset alone.
struct FactDisk {
  const Facts& f;
  const Bytes& b;
  size_t sector_at(unsigned side, unsigned r) const { return 0x2B0 + (side * f.sectors + r - 1) * 272 + 16; }
  const uint8_t* sector(unsigned side, unsigned r) const { return &b[sector_at(side, r)]; }
  const uint8_t* fat(unsigned copy = 0) const { return sector(f.system_side, f.fat_sector + copy); }
  const uint8_t* entry(unsigned i) const { return sector(f.system_side, 1 + i / 16) + (i % 16) * 16; }
  // The clusters of the chain from `start`, in order.
  std::vector<unsigned> chain(unsigned start) const {
    std::vector<unsigned> out;
    for (unsigned c = start; out.size() <= f.clusters; c = fat()[c]) {
      out.push_back(c);
      if (fat()[c] >= 0xC0) break;
    }
    return out;
  }
  // The bytes of a file: its chain's sectors, the last cluster's used ones only.
  Bytes file(unsigned start) const {
    Bytes out;
    const std::vector<unsigned> ch = chain(start);
    const unsigned per = f.sectors / f.cl_sectors;
    for (size_t k = 0; k < ch.size(); ++k) {
      const unsigned c = ch[k];
      const unsigned n = k + 1 < ch.size() ? f.cl_sectors : fat()[c] - 0xC0u;
      for (unsigned s = 0; s < n; ++s) {
        const uint8_t* p = sector(c / per, (c % per) * f.cl_sectors + 1 + s);
        out.insert(out.end(), p, p + 256);
      }
    }
    return out;
  }
};

const DiskLayout& layout(const char* name) {
  const DiskLayout* lay = find_layout(name);
  EXPECT_NE(lay, nullptr) << name;
  return *lay;
}

Bytes blank(const char* name, bool micro = false, const char* disk_name = "") {
  const DiskLayout& lay = layout(name);
  Bytes b(blank_disk_size(lay));
  make_blank_disk(lay, micro, disk_name, b.data());
  return b;
}

// A disk opened for writing: its bytes, the reader's mount of them (in memory) and the
// write volume over it. `open` returns wv_open's result (-1 when the reader does not mount
// the disk); the messages are the reader's sink's.
struct Writable {
  Bytes& b;
  std::unique_ptr<d88::MemoryImage> img;
  std::unique_ptr<WriteVolume> v{new WriteVolume()};
  explicit Writable(Bytes& bytes) : b(bytes) {}
  int open(uint64_t base = 0, uint32_t size = 0) {
    img.reset(new d88::MemoryImage(b));
    if (b.size() < kHeaderSize) return -1;
    if (size != 0) img->select(base, size);
    if (img->mount() != 0 || img->catalog() != 0) return -1;
    return wv_open(*v, img->vol());
  }
  std::vector<std::string>& texts() { return img->messages(); }
  std::string last() { return texts().empty() ? "" : texts().back(); }
  WriteVolume& operator*() { return *v; }
};

std::array<uint8_t, 9> name9(const char* text) {
  std::array<uint8_t, 9> n{};
  Message why;
  EXPECT_EQ(disk_file_name(text, n.data(), &why), 0) << text << ": " << msg_text(why, MSG_EN);
  return n;
}

PutFile file(const char* name, uint8_t attr, const Bytes& data, uint16_t load = 0, uint16_t exec = 0) {
  PutFile f{};
  std::memcpy(f.name, name9(name).data(), 9);
  f.attr = attr;
  f.load = load;
  f.exec = exec;
  f.data = data.data();
  f.size = data.size();
  return f;
}

Bytes pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
  return b;
}

// Opens a disk for writing; the test fails when it is refused.
#define OPEN_OK(w) ASSERT_EQ((w).open(), 0) << (w).last()

// How many bytes of two images of one size differ.
size_t bytes_changed(const Bytes& before, const Bytes& after) {
  size_t n = 0;
  for (size_t i = 0; i < after.size(); ++i) n += after[i] != before[i];
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Blank disks

TEST(WriteMkdisk, EveryLayoutIsFormattedAsTheFactsSay) {
  for (const Facts& f : kFacts) {
    SCOPED_TRACE(f.name);
    const Bytes b = blank(f.name, false, "WORK DISK");
    const size_t size = 0x2B0 + static_cast<size_t>(f.sides) * f.sectors * 272;
    ASSERT_EQ(b.size(), size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "WORK DISK");
    EXPECT_EQ(b[0x1A], 0x00);
    EXPECT_EQ(b[0x1B], f.media);
    EXPECT_EQ(u32le(&b[0x1C]), size);
    FactDisk d{f, b};
    for (unsigned t = 0; t < 160; ++t) {
      const uint32_t want = t % f.table_step == 0 && t / f.table_step < f.sides
                                ? static_cast<uint32_t>(0x2B0 + (t / f.table_step) * f.sectors * 272)
                                : 0;
      ASSERT_EQ(u32le(&b[0x20 + 4 * t]), want) << "track table entry " << t;
    }
    for (unsigned s = 0; s < f.sides; ++s)
      for (unsigned r = 1; r <= f.sectors; ++r) {
        const uint8_t* h = d.sector(s, r) - 16;
        const bool one_sided = f.table_step == 2;
        const unsigned cyl = one_sided ? s : s >> 1, head = one_sided ? 0 : s & 1;
        ASSERT_EQ(std::vector<uint8_t>(h, h + 6), (std::vector<uint8_t>{static_cast<uint8_t>(cyl),
                                                                         static_cast<uint8_t>(head),
                                                                         static_cast<uint8_t>(r), 1,
                                                                         static_cast<uint8_t>(f.sectors), 0}));
        ASSERT_EQ(u16le(h + 14), 256u);
      }
    for (unsigned r = 1; r <= f.dir_sectors; ++r)
      EXPECT_EQ(Bytes(d.sector(f.system_side, r), d.sector(f.system_side, r) + 256), Bytes(256, 0xFF));
    EXPECT_EQ(Bytes(d.sector(f.system_side, f.id_sector), d.sector(f.system_side, f.id_sector) + 256),
              Bytes(256, 0x00));
    Bytes fat(256, 0xFF);
    for (unsigned c : f.reserved) fat[c] = 0xFE;
    for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(Bytes(d.fat(k), d.fat(k) + 256), fat) << "FAT copy " << k;
    // A data sector holds the format's fill byte.
    EXPECT_EQ(d.sector(1, 1)[0], 0xFF);
    // The reader mounts it in its layout, and it opens for writing without a finding.
    Bytes copy = b;
    Writable w(copy);
    ASSERT_EQ(w.open(), 0) << w.last();
    EXPECT_EQ(&vol_layout(w.img->vol()), &layout(f.name));
    EXPECT_EQ(w.img->vol().catalog_count, 0u);
    EXPECT_TRUE(w.texts().empty());
    WriteVolume& v = *w;
    EXPECT_EQ(v.os_type, OS_N88);
    EXPECT_EQ(wv_free_clusters(v), f.clusters - f.reserved.size() - (f.reserved[0] == 0 ? 0 : 1) - f.foreign.size());
  }
}

TEST(WriteMkdisk, A2DDiskMountsInBothDialectsWithAnEmptyCatalogue) {
  for (bool micro : {false, true}) {
    SCOPED_TRACE(micro);
    const Bytes b = blank("2D", micro);
    d88::OpenedImage img(b);
    ASSERT_EQ(img.check_and_mount(), 0);
    ASSERT_EQ(img.catalog(), 0);
    EXPECT_EQ(img.vol().os_type, micro ? OS_MICRO : OS_N88);
    EXPECT_EQ(img.vol().catalog_count, 0u);
    EXPECT_TRUE(img.messages().empty());
    if (micro) {
      FactDisk d{kFacts[0], b};
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.sector(0, 2)), 24), "PC-8001 Micro Disk Basic");
      EXPECT_EQ(d.fat()[0], 0xFE);  // the IPL and its signature are kept from files
      EXPECT_EQ(d.fat()[1], 0xFE);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Names

TEST(WriteNames, SixPlusThreeInTheCaseGivenAndRefusedCharacters) {
  struct Case {
    const char* text;
    const char* bytes;  // the 9 bytes, or nullptr when refused
    const char* why;
  };
  const Case cases[] = {
      {"HELLO", "HELLO    ", ""},
      {"hello.bas", "hello bas", ""},  // the case kept, as the machine's SAVE keeps it
      {"Mixed.Bas", "Mixed Bas", ""},
      {"A.B", "A     B  ", ""},
      {"ABCDEF.XYZ", "ABCDEFXYZ", ""},
      {"\xB6\xC5", "\xB6\xC5       ", ""},  // half-width katakana
      {"X-1_#$", "X-1_#$   ", ""},
      {"ABC.", "ABC      ", ""},
      {"ABCDEFG", nullptr, "name longer than 6+3"},
      {"A.BCDE", nullptr, "name longer than 6+3"},
      {"", nullptr, "a file name needs 1 to 6 characters before any extension"},
      {".BAS", nullptr, "a file name needs 1 to 6 characters before any extension"},
      {"A B", nullptr, "the byte 0x20 cannot stand in a file name"},
      {"A\"B", nullptr, "the character '\"' cannot stand in a file name"},
      {"A:B", nullptr, "the character ':' cannot stand in a file name"},
      {"A*", nullptr, "the character '*' cannot stand in a file name"},
      {"A.B.C", nullptr, "the character '.' cannot stand in a file name"},
      {"A/B", nullptr, "the character '/' cannot stand in a file name"},
      {"A\x01", nullptr, "the byte 0x01 cannot stand in a file name"},
      {"A\x7F", nullptr, "the byte 0x7F cannot stand in a file name"},
      {"A\x82\xA0", nullptr, "the byte 0x82 cannot stand in a file name"},
      {"A\xE0", nullptr, "the byte 0xE0 cannot stand in a file name"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    uint8_t out[9];
    Message why;
    const int r = disk_file_name(k.text, out, &why);
    if (k.bytes) {
      EXPECT_EQ(r, 0) << msg_text(why, MSG_EN);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 9), std::string(k.bytes, 9));
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(msg_text(why, MSG_EN), k.why);
    }
  }
}

// ---------------------------------------------------------------------------------------
// put, rm, rename

TEST(WritePut, EntriesAndFatAreTheMachinesBytesAndReadBack) {
  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  const Bytes prog = {0x10, 0x80, 0x0A, 0x00, 0x91, 0x22, 'H', 'I', 0x22, 0x00, 0x00, 0x00};
  const Bytes text = pattern(4096 + 700, 1);  // three clusters, the last with 3 sectors
  const Bytes mc = d88::n88_machine_file(0xC000, pattern(300, 2));
  ASSERT_EQ(wv_put(v, file("PROG", 0x80, prog), false), 0);
  ASSERT_EQ(wv_put(v, file("TEXT.DAT", 0x00, text), false), 0);
  ASSERT_EQ(wv_put(v, file("MC", 0x01, mc), false), 0);
  wv_commit(v);
  EXPECT_TRUE(w_v.texts().empty());

  FactDisk d{kFacts[0], b};
  // Entries: name 6+3, attribute, first cluster, then bytes 11..15 as formatted (0xFF) as the
  // machine's SAVE leaves them; the end mark after them.
  const Bytes e0(d.entry(0), d.entry(0) + 16), e1(d.entry(1), d.entry(1) + 16), e2(d.entry(2), d.entry(2) + 16);
  EXPECT_EQ(e0, (Bytes{'P', 'R', 'O', 'G', ' ', ' ', ' ', ' ', ' ', 0x80, 72, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(e1, (Bytes{'T', 'E', 'X', 'T', ' ', ' ', 'D', 'A', 'T', 0x00, 73, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(e2, (Bytes{'M', 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0x01, 70, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(d.entry(3)[0], 0xFF);
  // Nearest the directory track first: side 36 (72, 73), side 38 (76, 77), side 35 (70, 71).
  const uint8_t* fat = d.fat();
  EXPECT_EQ(fat[72], 0xC1);
  EXPECT_EQ(fat[73], 76);
  EXPECT_EQ(fat[76], 77);
  EXPECT_EQ(fat[77], 0xC3);
  EXPECT_EQ(fat[70], 0xC2);
  for (unsigned k = 1; k < 3; ++k) EXPECT_EQ(Bytes(d.fat(k), d.fat(k) + 256), Bytes(fat, fat + 256));
  // The last used sector is padded with zeros.
  EXPECT_EQ(d.file(72), [&] { Bytes p = prog; p.resize(256, 0); return p; }());

  d88::OpenedImage img(b);
  ASSERT_EQ(img.check_and_mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  ASSERT_EQ(img.vol().catalog_count, 3u);
  const Bytes* contents[] = {&prog, &text, &mc};
  const uint8_t types[] = {TYPE_BASIC, TYPE_ASCII, TYPE_MACHINE};
  for (unsigned i = 0; i < 3; ++i) {
    const CatalogEntry& e = *img.row(i);
    EXPECT_EQ(e.type, types[i]);
    Bytes got(e.size_bytes);
    ASSERT_EQ(read_chain(img.vol(), e.first_cluster, got.data(), e.size_bytes), 0);
    got.resize(contents[i]->size());
    EXPECT_EQ(got, *contents[i]) << i;
  }
  EXPECT_EQ(img.row(2)->start_addr, 0xC000);
  EXPECT_EQ(img.row(2)->end_addr, 0xC000 + 300 - 1);
  EXPECT_TRUE(img.messages().empty());
}

TEST(WritePut, MicroEntriesCarryTheAddresses) {
  Bytes b = blank("2D", true);
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  ASSERT_EQ(v.os_type, OS_MICRO);
  const Bytes prog = {0x2B, 0x80, 0x0A, 0x00, 0x81, 0x00, 0x20, 0x80};
  const Bytes code = pattern(512, 3);
  ASSERT_EQ(wv_put(v, file("GAME", 0x80, prog, 0xFFFF, 0xFFFF), false), 0);
  ASSERT_EQ(wv_put(v, file("CODE", 0x01, code, 0xC000, 0xC010), false), 0);
  wv_commit(v);
  FactDisk d{kFacts[0], b};
  EXPECT_EQ(Bytes(d.entry(0), d.entry(0) + 16),
            (Bytes{'G', 'A', 'M', 'E', ' ', ' ', ' ', ' ', ' ', 0x80, 72, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(Bytes(d.entry(1), d.entry(1) + 16),
            (Bytes{'C', 'O', 'D', 'E', ' ', ' ', ' ', ' ', ' ', 0x01, 73, 0x00, 0xC0, 0x10, 0xC0, 0}));
  d88::OpenedImage img(b);
  ASSERT_EQ(img.check_and_mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  EXPECT_EQ(img.row(0)->type, TYPE_BASIC);
  EXPECT_EQ(img.row(1)->type, TYPE_MACHINE);
  EXPECT_EQ(img.row(1)->start_addr, 0xC000);
  EXPECT_EQ(img.row(1)->end_addr, 0xC1FF);
  EXPECT_EQ(img.row(1)->exec_addr, 0xC010);
}

// What the machine's own SAVE "hello.bas" leaves on a freshly formatted 2D data disk: its
// directory sector holds the entry `hello bas` (the case as typed), attribute 0x80, the
// first cluster and bytes 11..15 still 0xFF as formatted, then 0xFF to the end; its FAT
// sector holds 0xFE at 74 and 75, 0xC1 (the last cluster, one sector used) at the file's
// cluster and 0xFF everywhere else; its data sector holds the file's 256 bytes: a one-line
// program (link 0x0016 from the text base 0x0001, the end mark at 0x15) and then what the
// machine's buffer held, lines of another program. A put of that file onto a blank disk
// writes those three sectors byte for byte (the cluster is the writer's first choice).
TEST(WritePut, AProgramPutAsTheMachineSavesIt) {
  Bytes hello = {0x16, 0x00, 0x0A, 0x00, 0x91, 0x20, 0x22, 'H', 'e', 'l', 'l', 'o', ',',
                 ' ',  'W',  'o',  'r',  'l',  'd',  0x22, 0x00, 0x00, 0x00};
  const Bytes leftover = {0x2E, 0x00, 0xF2, 0x03, 0x20, 0x92, 0x20, 0x2C, 0x0C, 0xFF, 0xE5, 0x20, 0x3A, 0x8F, 0xE9,
                          0x20, 'c',  'h',  'e',  'c',  'k',  0x00, 0x40, 0x00, 0xFC, 0x03, 0x8E, 0x00};
  while (hello.size() < 256) hello.push_back(leftover[hello.size() % leftover.size()]);
  Bytes b = blank("2D");
  Writable w(b);
  OPEN_OK(w);
  NewFile made{};
  Message why;
  ASSERT_EQ(disk_file_name("hello.bas", made.name, &why), 0) << msg_text(why, MSG_EN);
  made.type = TYPE_BASIC;
  made.body = hello.data();
  made.size = hello.size();
  std::vector<uint8_t> stored;
  PutFile f{};
  ASSERT_EQ(make_file(OS_N88, made, stored, f), FILE_MADE);
  ASSERT_EQ(wv_put(*w, f, false), WRITE_OK);
  ASSERT_EQ(wv_commit(*w), WRITE_OK);

  FactDisk d{kFacts[0], b};
  const unsigned cluster = d.entry(0)[10];
  Bytes dir(256, 0xFF);
  const Bytes entry = {'h', 'e', 'l', 'l', 'o', ' ', 'b', 'a', 's', 0x80, static_cast<uint8_t>(cluster),
                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(entry.begin(), entry.end(), dir.begin());
  EXPECT_EQ(Bytes(d.sector(37, 1), d.sector(37, 1) + 256), dir);
  Bytes fat(256, 0xFF);
  fat[74] = fat[75] = 0xFE;
  fat[cluster] = 0xC1;
  for (unsigned copy = 0; copy < 3; ++copy) EXPECT_EQ(Bytes(d.fat(copy), d.fat(copy) + 256), fat) << copy;
  EXPECT_EQ(d.file(cluster), hello);

  // The reader lists it as the machine's: `hello bas`, a BASIC program of one sector.
  d88::MemoryImage again(b);
  ASSERT_EQ(again.mount(), CORE_OK);
  ASSERT_EQ(again.catalog(), CORE_OK);
  ASSERT_EQ(again.vol().catalog_count, 1u);
  EXPECT_STREQ(again.row(0)->name, "hello bas");
  EXPECT_EQ(again.row(0)->type, TYPE_BASIC);
  EXPECT_EQ(again.row(0)->size_bytes, 256u);
}

// The disk's rules for a file given by its type and addresses: the bytes it is stored as
// and its directory fields, per dialect; and what neither dialect can hold.
TEST(WritePut, FilesAreMadeByTheDialectsRules) {
  const Bytes body = {1, 2, 3};
  struct Case {
    const char* what;
    uint8_t os;
    uint8_t type;
    bool has_exec;
    uint16_t load;
    FileFault fault;
    Bytes stored;
    uint8_t attr;
    uint16_t entry_load, entry_exec;
  };
  const Case cases[] = {
      {"N88 BASIC", OS_N88, TYPE_BASIC, false, 0, FILE_MADE, body, 0x80, 0, 0},
      {"Micro BASIC", OS_MICRO, TYPE_BASIC, false, 0, FILE_MADE, body, 0x80, 0xFFFF, 0xFFFF},
      {"N88 ASCII gets its end mark", OS_N88, TYPE_ASCII, false, 0, FILE_MADE, {1, 2, 3, 0x1A}, 0x00, 0, 0},
      {"Micro has no ASCII type", OS_MICRO, TYPE_ASCII, false, 0, FILE_NO_ASCII_TYPE, {}, 0, 0, 0},
      {"N88 machine code with its header", OS_N88, TYPE_MACHINE, false, 0xC000, FILE_MADE,
       {0x00, 0xC0, 0x03, 0xC0, 1, 2, 3}, 0x01, 0, 0},
      {"Micro machine code, addresses in the entry", OS_MICRO, TYPE_MACHINE, true, 0x9000, FILE_MADE, body, 0x01,
       0x9000, 0x9005},
      {"N88 keeps no execution address", OS_N88, TYPE_MACHINE, true, 0xC000, FILE_NO_EXEC, {}, 0, 0, 0},
      {"past FFFF", OS_MICRO, TYPE_MACHINE, false, 0xFFFE, FILE_PAST_FFFF, {}, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    NewFile s{};
    std::memcpy(s.name, "NAME     ", 9);
    s.type = k.type;
    s.load = k.load;
    s.has_exec = k.has_exec;
    s.exec = 0x9005;
    s.body = body.data();
    s.size = body.size();
    std::vector<uint8_t> stored;
    PutFile f{};
    ASSERT_EQ(make_file(k.os, s, stored, f), k.fault);
    if (k.fault != FILE_MADE) continue;
    EXPECT_EQ(Bytes(f.data, f.data + f.size), k.stored);
    EXPECT_EQ(f.attr, k.attr);
    EXPECT_EQ(f.load, k.entry_load);
    EXPECT_EQ(f.exec, k.entry_exec);
  }
  NewFile empty{};
  empty.type = TYPE_BASIC;
  std::vector<uint8_t> stored;
  PutFile f{};
  EXPECT_EQ(make_file(OS_N88, empty, stored, f), FILE_EMPTY);
}

TEST(WritePut, EveryLayoutTakesFilesByItsOwnGeometry) {
  for (const Facts& f : kFacts) {
    SCOPED_TRACE(f.name);
    Bytes b = blank(f.name);
    Writable w_v(b);
    OPEN_OK(w_v);
    WriteVolume& v = *w_v;
    const size_t cluster_bytes = f.cl_sectors * 256;
    const Bytes big = pattern(cluster_bytes * 2 + 300, 4);  // 3 clusters, the last 2 sectors
    const Bytes small = pattern(10, 5);
    ASSERT_EQ(wv_put(v, file("BIG", 0x00, big), false), 0);
    ASSERT_EQ(wv_put(v, file("SMALL", 0x00, small), false), 0);
    wv_commit(v);
    FactDisk d{f, b};
    const std::vector<unsigned> ch = d.chain(d.entry(0)[10]);
    ASSERT_EQ(ch.size(), 3u);
    EXPECT_EQ(d.fat()[ch[2]], 0xC2);
    Bytes got = d.file(ch[0]);
    got.resize(big.size());
    EXPECT_EQ(got, big);
    for (unsigned c : ch) {
      EXPECT_EQ(std::count(f.reserved.begin(), f.reserved.end(), c), 0);
      EXPECT_EQ(std::count(f.foreign.begin(), f.foreign.end(), c), 0);
      EXPECT_NE(c, 0u);
      EXPECT_LT(c, f.clusters);
    }
    EXPECT_EQ(d.fat()[d.entry(1)[10]], 0xC1);
    for (unsigned k = 1; k < 3; ++k) EXPECT_EQ(Bytes(d.fat(k), d.fat(k) + 256), Bytes(d.fat(), d.fat() + 256));
    // The reader mounts the result in its layout and reads the files back; the writer
    // opens it again without a finding.
    Writable again(b);
    ASSERT_EQ(again.open(), 0) << again.last();
    EXPECT_EQ(&vol_layout(again.img->vol()), &layout(f.name));
    ASSERT_EQ(again.img->vol().catalog_count, 2u);
    const CatalogEntry& e = *again.img->row(0);
    Bytes back(e.size_bytes);
    ASSERT_EQ(read_chain(again.img->vol(), e.first_cluster, back.data(), e.size_bytes), 0);
    back.resize(big.size());
    EXPECT_EQ(back, big);
    EXPECT_TRUE(again.texts().empty());
  }
}

TEST(WritePut, AFullDiskOfAnyLayoutStillReadsInItsLayout) {
  // Files of nothing but 0xFE and 0xFF bytes, the FAT's own marks, fill every cluster a
  // file may take; the disk still mounts in its own layout, with every file there.
  for (const Facts& f : kFacts) {
    SCOPED_TRACE(f.name);
    Bytes b = blank(f.name);
    Writable w(b);
    OPEN_OK(w);
    const unsigned n = wv_free_clusters(*w);
    const Bytes marks(f.cl_sectors * 256, 0xFE);
    for (unsigned i = 0; i < n; ++i) {
      const std::string name = "M" + std::to_string(i);
      ASSERT_EQ(wv_put(*w, file(name.c_str(), 0x00, marks), false), 0) << i << " " << w.last();
    }
    EXPECT_EQ(wv_free_clusters(*w), 0u);
    EXPECT_EQ(wv_put(*w, file("MORE", 0x00, Bytes{1}), false), WRITE_FAILED);
    wv_commit(*w);
    Writable again(b);
    ASSERT_EQ(again.open(), 0) << again.last();
    EXPECT_EQ(&vol_layout(again.img->vol()), &layout(f.name));
    EXPECT_EQ(again.img->vol().catalog_count, std::min<unsigned>(n, f.dir_sectors * 16));
  }
}

TEST(WritePut, TheFreeFigureOfTheCatalogueIsWhatPutFills) {
  // A fresh disk's free clusters: all its FAT marks free but cluster 0 (the IPL) and, on
  // 2DD and 2HD, those holding a sector where 2D's or 1D's mount looks for its FAT.
  const struct {
    const char* layout;
    unsigned free;
  } cases[] = {{"1D", 70 - 2 - 1}, {"2D", 160 - 2 - 1}, {"2DD", 160 - 1 - 3}, {"2HD", 154 - 3 - 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Bytes b = blank(c.layout);
    Writable w(b);
    OPEN_OK(w);
    Volume& vol = w.img->vol();
    EXPECT_EQ(free_clusters(vol.image, vol.fat), c.free);
    EXPECT_EQ(wv_free_clusters(*w), c.free);
    unsigned put = 0;
    while (wv_put(*w, file(("F" + std::to_string(put)).c_str(), 0x00, Bytes(100, 'x')), false) == 0) ++put;
    EXPECT_EQ(put, c.free) << w.last();
    ASSERT_EQ(wv_commit(*w), 0);
    Writable again(b);
    ASSERT_EQ(again.open(), 0) << again.last();
    EXPECT_EQ(free_clusters(again.img->vol().image, again.img->vol().fat), 0u);
  }
}

TEST(WritePut, DiskFullAndDirectoryFullAreRefusedWithTheirMessages) {
  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  // 160 clusters less 74, 75 and the IPL's cluster 0: 157 free.
  EXPECT_EQ(wv_free_clusters(v), 157u);
  const Bytes huge = pattern(158 * 2048, 6);
  EXPECT_EQ(wv_put(v, file("HUGE", 0x00, huge), false), WRITE_FAILED);
  EXPECT_EQ(w_v.texts().back(), "disk full: HUGE needs 158 clusters, 157 free");
  const Bytes fits = pattern(157 * 2048, 6);
  EXPECT_EQ(wv_put(v, file("FITS", 0x00, fits), false), 0);
  EXPECT_EQ(wv_put(v, file("ONE", 0x00, Bytes{1}), false), WRITE_FAILED);
  EXPECT_EQ(w_v.texts().back(), "disk full: ONE needs 1 clusters, 0 free");
  // Replacing a file counts its own clusters as free.
  EXPECT_EQ(wv_put(v, file("FITS", 0x00, Bytes{1}), true), 0);
  EXPECT_EQ(wv_free_clusters(v), 156u);

  Bytes b2 = blank("2D");
  Writable w2(b2);
  OPEN_OK(w2);
  WriteVolume& v2 = *w2;
  for (unsigned i = 0; i < 156; ++i) {
    const std::string n = "F" + std::to_string(i);
    ASSERT_EQ(wv_put(v2, file(n.c_str(), 0x00, Bytes{1}), false), 0) << i;
  }
  // A deleted entry is taken before the end mark.
  ASSERT_EQ(wv_remove(v2, 5), 0);
  ASSERT_EQ(wv_put(v2, file("LAST", 0x00, Bytes{1}), false), 0);
  EXPECT_EQ(wv_find(v2, name9("LAST").data()), 5);
  // One cluster left, but no entry: every one used up to the last, no end mark.
  for (unsigned i = 156; i < 192; ++i) std::memset(wv_entry(v2, i), 'Z', 16);
  ASSERT_EQ(wv_remove(v2, 7), 0);
  ASSERT_EQ(wv_put(v2, file("SEVEN", 0x00, Bytes{1, 2}), false), 0);
  EXPECT_EQ(wv_find(v2, name9("SEVEN").data()), 7);
  ASSERT_EQ(wv_free_clusters(v2), 1u);
  EXPECT_EQ(wv_put(v2, file("MORE", 0x00, Bytes{1}), false), WRITE_FAILED);
  EXPECT_EQ(w2.last(), "directory full: no room for MORE");
}

TEST(WritePut, ANameOnTheDiskIsRefusedUnlessReplaced) {
  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  ASSERT_EQ(wv_put(v, file("A", 0x00, pattern(3000, 1)), false), 0);
  const Bytes before(b);
  EXPECT_EQ(wv_put(v, file("A", 0x00, Bytes{7}), false), WRITE_EXISTS);
  EXPECT_EQ(b, before);
  ASSERT_EQ(wv_put(v, file("A", 0x00, Bytes{7}), true), 0);
  wv_commit(v);
  FactDisk d{kFacts[0], b};
  EXPECT_EQ(d.entry(1)[0], 0xFF);  // the entry was reused, not doubled
  EXPECT_EQ(d.chain(d.entry(0)[10]).size(), 1u);
  EXPECT_EQ(wv_free_clusters(v), 156u);
}

TEST(WritePut, AnEntryTakingTheEndMarkLeavesNoStaleEntryBehindIt) {
  d88::VolumeWriter w;
  w.add_file("KEEP", 0x00, Bytes{1, 0x1A});
  // Behind the end mark: an old entry the reader never shows.
  w.set_dir_raw(2, Bytes{'O', 'L', 'D', ' ', ' ', ' ', ' ', ' ', ' ', 0x00, 10});
  Bytes b = w.build();
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  ASSERT_EQ(wv_put(v, file("NEW", 0x00, Bytes{2}), false), 0);
  wv_commit(v);
  d88::OpenedImage img(b);
  ASSERT_EQ(img.check_and_mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  ASSERT_EQ(img.vol().catalog_count, 2u);
  EXPECT_STREQ(img.row(1)->clean_name, "NEW");
  EXPECT_EQ(wv_entry(v, 2)[0], 0xFF);
}

TEST(WriteRm, FreesTheChainInEveryCopyAndMarksTheEntry) {
  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  ASSERT_EQ(wv_put(v, file("A", 0x00, pattern(5000, 1)), false), 0);
  ASSERT_EQ(wv_put(v, file("B", 0x00, pattern(10, 2)), false), 0);
  wv_commit(v);
  const Bytes before(b);
  ASSERT_EQ(wv_remove(v, 0), 0);
  wv_commit(v);
  FactDisk d{kFacts[0], b};
  for (unsigned k = 0; k < 3; ++k) {
    EXPECT_EQ(d.fat(k)[72], 0xFF);
    EXPECT_EQ(d.fat(k)[73], 0xFF);
    EXPECT_EQ(d.fat(k)[76], 0xFF);
    EXPECT_EQ(d.fat(k)[77], 0xC1);  // B stays
  }
  // Only the first byte of the entry changes; the data stays where it was.
  const size_t changed = bytes_changed(before, b);
  EXPECT_EQ(d.entry(0)[0], 0x00);
  EXPECT_EQ(Bytes(d.entry(0) + 1, d.entry(0) + 16), Bytes(before.begin() + static_cast<long>(d.sector_at(37, 1)) + 1,
                                                        before.begin() + static_cast<long>(d.sector_at(37, 1)) + 16));
  EXPECT_EQ(changed, 1u + 3u * 3u);
  d88::OpenedImage img(b);
  ASSERT_EQ(img.check_and_mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  ASSERT_EQ(img.vol().catalog_count, 1u);
  EXPECT_STREQ(img.row(0)->clean_name, "B");
}

TEST(WriteRename, OnlyTheNameChanges) {
  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  ASSERT_EQ(wv_put(v, file("OLD", 0x80, Bytes{0, 0}), false), 0);
  ASSERT_EQ(wv_put(v, file("OTHER", 0x80, Bytes{0, 0}), false), 0);
  wv_commit(v);
  const Bytes before(b);
  EXPECT_EQ(wv_rename(v, 0, name9("OTHER").data()), WRITE_EXISTS);
  EXPECT_EQ(b, before);
  ASSERT_EQ(wv_rename(v, 0, name9("NEW.BAS").data()), 0);
  wv_commit(v);
  FactDisk d{kFacts[0], b};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.entry(0)), 9), "NEW   BAS");
  const size_t changed = bytes_changed(before, b);
  EXPECT_EQ(changed, 6u);  // "OLD   " -> "NEW BAS": N E W and the 3 extension bytes
}

// ---------------------------------------------------------------------------------------
// Damaged disks are refused, never made worse

TEST(WriteOpen, DamagedDisksAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    void (*damage)(d88::VolumeWriter&);
    const char* message;
  };
  const Case cases[] = {
      {"FAT copies differ", [](d88::VolumeWriter& w) { w.fat_copies = false; w.set_fat(10, 0xC1); },
       "damaged disk, not written: the three copies of the FAT differ"},
      {"FAT value past the disk", [](d88::VolumeWriter& w) { w.set_fat(10, 0xA5); },
       "damaged disk, not written: the FAT entry of cluster 10 is 0xA5"},
      {"end code past the cluster", [](d88::VolumeWriter& w) { w.set_fat(10, 0xC9); },
       "damaged disk, not written: the FAT entry of cluster 10 is 0xC9"},
      {"chain loops",
       [](d88::VolumeWriter& w) {
         w.add_file_at("LOOP", 0x00, {10, 11}, Bytes(3000, 1));
         w.set_fat(11, 10);
       },
       "damaged disk, not written: LOOP: its chain loops (cluster 10)"},
      {"shared cluster",
       [](d88::VolumeWriter& w) {
         w.add_file_at("ONE", 0x00, {10, 11}, Bytes(3000, 1));
         w.add_entry("TWO", 0x00, 11);
       },
       "damaged disk, not written: TWO: its chain shares a cluster with another file (cluster 11)"},
      {"chain into a free cluster", [](d88::VolumeWriter& w) { w.add_entry("LOST", 0x00, 20); },
       "damaged disk, not written: LOST: its chain runs into a cluster that is not the file's (cluster 20)"},
      // What `toruvo check` reports is refused too, so that every disk written passes it.
      {"a lost cluster", [](d88::VolumeWriter& w) { w.set_fat(60, 0xC1); },
       "damaged disk, not written: cluster 60 is marked used (0xC1) but no file reaches it"},
      {"a last cluster without data",
       [](d88::VolumeWriter& w) {
         w.add_file_at("EMPTY", 0x00, {10, 11}, Bytes(2048, 1));
         w.set_fat(11, 0xC0);
       },
       "damaged disk, not written: the FAT entry of cluster 11 is 0xC0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    d88::VolumeWriter w;
    k.damage(w);
    Bytes b = w.build();
    Writable wr(b);
    EXPECT_EQ(wr.open(), WRITE_FAILED);
    EXPECT_EQ(wr.texts(), (std::vector<std::string>{k.message}));
  }
  // A FAT copy whose record holds fewer than 256 bytes: the reader reads on into the next
  // record, a write would overwrite it.
  d88::Image img = d88::VolumeWriter().to_image();
  img.tracks[37].records[15].data.resize(128);
  Bytes b = d88::build(img);
  Writable wr(b);
  EXPECT_EQ(wr.open(), WRITE_FAILED);
  EXPECT_EQ(wr.texts(),
            (std::vector<std::string>{"sector R=16 of track side 37 is missing or short; the disk is not written"}));
}

TEST(WriteOpen, AChangeThatWouldRunIntoSectorHeadersIsRefused) {
  // Track 40's table entry points into the data of track 36's first sector, where the
  // first file goes: writing it would change how track 40's headers read.
  d88::Image img = d88::VolumeWriter().to_image();
  d88::Layout where;
  d88::build(img, &where);
  img.track_offset[40] = where.record_offset[36][0] + 16;
  Bytes b = d88::build(img);
  Writable w(b);
  OPEN_OK(w);
  ASSERT_EQ(wv_put(*w, file("F", 0x00, pattern(100, 1)), false), 0);
  EXPECT_EQ(wv_commit(*w), WRITE_FAILED);
  EXPECT_EQ(w.last(), "damaged disk, not written: its tracks overlap, and the change would run into their sector headers");
}

TEST(WriteSectors, AClusterMissingASectorTakesNoFile) {
  // The reader reads clusters whole: cluster 72 without its sector 6 cannot hold even a
  // one-sector file (a fuzzing finding). It is skipped, and not counted free.
  d88::Image img = d88::VolumeWriter().to_image();
  d88::remove_sector(img.tracks[36], 6);
  Bytes b = d88::build(img);
  Writable w(b);
  OPEN_OK(w);
  EXPECT_EQ(wv_free_clusters(*w), 156u);
  ASSERT_EQ(wv_put(*w, file("F", 0x00, Bytes{7}), false), 0);
  ASSERT_EQ(wv_commit(*w), 0);
  EXPECT_EQ(wv_entry(*w, 0)[10], 73);
  Writable again(b);
  ASSERT_EQ(again.open(), 0) << again.last();
  const CatalogEntry& e = *again.img->row(0);
  Bytes got(e.size_bytes);
  ASSERT_EQ(read_chain(again.img->vol(), e.first_cluster, got.data(), e.size_bytes), 0);
  EXPECT_EQ(got[0], 7);
}

TEST(WriteSectors, FoundThroughTheirHeadersInAnyOrderAndWithSizeCodeZero) {
  d88::Image img = d88::VolumeWriter().to_image();
  // Track 36 (clusters 72 and 73) in reverse order, every header with N = 0.
  std::reverse(img.tracks[36].records.begin(), img.tracks[36].records.end());
  for (auto& rec : img.tracks[36].records) rec.n = 0;
  Bytes b = d88::build(img);
  Writable w_v(b);
  OPEN_OK(w_v);
  WriteVolume& v = *w_v;
  const Bytes data = pattern(2048, 9);
  ASSERT_EQ(wv_put(v, file("X", 0x00, data), false), 0);
  wv_commit(v);
  // Sector R of track 36 is record 16 - R of the track.
  d88::Layout where;
  d88::build(img, &where);
  for (unsigned r = 1; r <= 8; ++r) {
    const size_t at = where.record_offset[36][16 - r] + 16;
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 256),
              Bytes(data.begin() + (r - 1) * 256, data.begin() + r * 256))
        << r;
  }
}

TEST(WriteDisks, DiskTwoOfAFileIsWrittenAndDiskOneLeftAlone) {
  Bytes one = blank("2D", false, "ONE"), two = blank("2D", false, "TWO");
  Bytes file_bytes = one;
  file_bytes.insert(file_bytes.end(), two.begin(), two.end());
  file_bytes.push_back(0x1A);  // a stray byte after the last disk is no disk
  const size_t off = one.size();
  Writable w(file_bytes);
  ASSERT_EQ(w.open(off, static_cast<uint32_t>(two.size())), 0) << w.last();
  WriteVolume& v = *w;
  ASSERT_EQ(wv_put(v, file("F", 0x00, Bytes{1}), false), 0);
  wv_commit(v);
  EXPECT_EQ(Bytes(file_bytes.begin(), file_bytes.begin() + static_cast<long>(one.size())), one);
  EXPECT_NE(Bytes(file_bytes.begin() + static_cast<long>(off), file_bytes.end() - 1), two);
  EXPECT_EQ(file_bytes.back(), 0x1A);
}

// ---------------------------------------------------------------------------------------
// Random sequences of put, rm and rename against a model of the directory

TEST(WriteModel, RandomPutRmRenameAgreeWithTheModelAfterEveryStep) {
  for (bool micro : {false, true}) {
    SCOPED_TRACE(micro);
    std::mt19937 rng(micro ? 2027 : 88);
    Bytes b = blank("2D", micro);
    std::map<std::string, Bytes> model;  // name as the catalogue shows it -> content
    std::vector<std::string> order;      // the model's names, to pick from
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    unsigned done[4] = {};  // puts, removals, renames, refusals for a full disk
    for (int step = 0; step < 300; ++step) {
      Writable w_v(b);
      OPEN_OK(w_v);
      WriteVolume& v = *w_v;
      const unsigned roll = pick(4);  // half of the steps put a file
      const unsigned op = model.empty() || roll < 2 ? 0 : roll - 1;
      if (op == 0) {
        const std::string name = "F" + std::to_string(pick(40));
        const size_t size = 1 + pick(pick(3) == 0 ? 120000 : 3000);
        const Bytes data = pattern(size, static_cast<unsigned>(step));
        const bool exists = model.count(name) != 0;
        const int r = wv_put(v, file(name.c_str(), micro ? 0x01 : 0x00, data, 0x9000, 0x9000), exists);
        const unsigned need = static_cast<unsigned>((size + 2047) / 2048);
        if (r != 0) {
          ASSERT_EQ(r, WRITE_FAILED);
          ASSERT_NE(w_v.texts().back().find("disk full: " + name + " needs " + std::to_string(need)), std::string::npos);
          ++done[3];
          continue;
        }
        if (!exists) order.push_back(name);
        model[name] = data;
        ++done[0];
      } else if (op == 1) {
        const std::string name = order[pick(static_cast<unsigned>(order.size()))];
        ASSERT_EQ(wv_remove(v, static_cast<unsigned>(wv_find(v, name9(name.c_str()).data()))), 0);
        model.erase(name);
        order.erase(std::find(order.begin(), order.end(), name));
        ++done[1];
      } else {
        const std::string from = order[pick(static_cast<unsigned>(order.size()))];
        const std::string to = "R" + std::to_string(pick(40));
        const int r = wv_rename(v, static_cast<unsigned>(wv_find(v, name9(from.c_str()).data())), name9(to.c_str()).data());
        if (model.count(to) && to != from) {
          ASSERT_EQ(r, WRITE_EXISTS);
          continue;
        }
        ASSERT_EQ(r, 0);
        Bytes data = model[from];
        model.erase(from);
        model[to] = data;
        *std::find(order.begin(), order.end(), from) = to;
        ++done[2];
      }
      wv_commit(v);

      // The reader sees exactly the model: names, types and contents.
      d88::OpenedImage img(b);
      ASSERT_EQ(img.check_and_mount(), 0) << step;
      ASSERT_EQ(img.catalog(), 0) << step;
      ASSERT_EQ(img.vol().catalog_count, model.size()) << step;
      for (unsigned i = 0; i < img.vol().catalog_count; ++i) {
        const CatalogEntry& e = *img.row(i);
        ASSERT_EQ(model.count(e.clean_name), 1u) << step << " " << e.clean_name;
        const Bytes& want = model[e.clean_name];
        Bytes got(e.size_bytes);
        ASSERT_EQ(read_chain(img.vol(), e.first_cluster, got.data(), e.size_bytes), 0);
        ASSERT_GE(got.size(), want.size());
        got.resize(want.size());
        ASSERT_EQ(got, want) << step << " " << e.clean_name;
        EXPECT_EQ(e.type, micro ? TYPE_MACHINE : TYPE_ASCII);
      }
      EXPECT_TRUE(img.messages().empty());
      // The writer's own health checks find nothing, and the FAT copies agree.
      Writable again(b);
      ASSERT_EQ(again.open(), 0) << again.last();
      FactDisk d{kFacts[0], b};
      ASSERT_EQ(Bytes(d.fat(1), d.fat(1) + 256), Bytes(d.fat(0), d.fat(0) + 256));
      ASSERT_EQ(Bytes(d.fat(2), d.fat(2) + 256), Bytes(d.fat(0), d.fat(0) + 256));
    }
    for (unsigned k = 0; k < 4; ++k) EXPECT_GE(done[k], 5u) << k;
  }
}

// What each operation on a disk gives back when it ends each way: every failure but one has
// a value of its own, so a caller told a result tells which failure it was. The one shared
// value is a read failing: cluster 0 not read by mount_disk is CORE_FAILED, as any other.
TEST(CoreResults, EachOutcomeReachesTheCallerWithItsOwnValue) {
  using d88::Image;
  using d88::OpenedImage;
  using d88::VolumeWriter;
  auto mount_of = [](const Image& image) {
    OpenedImage img(d88::build(image));
    EXPECT_EQ(img.check(), 0);
    return img.mount();
  };
  auto catalog_of = [](const Image& image) {
    OpenedImage img(d88::build(image));
    EXPECT_EQ(img.check(), 0);
    EXPECT_EQ(img.mount(), CORE_OK);
    return img.catalog();
  };
  struct Outcome {
    const char* what;
    int got;
    int expected;
  };
  std::vector<Outcome> outcomes;

  Image ipl = VolumeWriter().to_image();
  d88::remove_sector(ipl.tracks[0], 3);
  outcomes.push_back({"IPL unreadable", mount_of(ipl), MOUNT_IPL_UNREADABLE});
  Image fat = VolumeWriter().to_image();
  d88::remove_sector(fat.tracks[37], 14);
  outcomes.push_back({"FAT unreadable", mount_of(fat), FAT_UNREADABLE});
  VolumeWriter unmarked;
  unmarked.set_fat(74, 0x00);
  outcomes.push_back({"not Disk BASIC", mount_of(unmarked.to_image()), FAT_NOT_DISK_BASIC});

  VolumeWriter listed;
  listed.add_file("FIRST", 0x00, Bytes(10, 'x'));
  Image directory = listed.to_image();
  d88::remove_sector(directory.tracks[37], 2);
  outcomes.push_back({"directory unreadable", catalog_of(directory), CATALOG_UNREADABLE});
  VolumeWriter machine;
  d88::Placed ml = machine.add_file("MACH", 0x01, d88::n88_machine_file(0xC000, Bytes(10, 0)));
  Image header = machine.to_image();
  d88::remove_sector(header.tracks[ml.first_cluster >> 1], static_cast<uint8_t>(d88::cluster_first_r(ml.first_cluster)));
  outcomes.push_back({"machine header unreadable", catalog_of(header), CATALOG_MACHINE_HEADER});

  {
    OpenedImage img(VolumeWriter().build());
    ASSERT_EQ(img.check(), 0);
    ASSERT_EQ(img.mount(), CORE_OK);
    uint8_t buf[2048];
    outcomes.push_back({"cluster past the disk", read_chain(img.vol(), 0xF0, buf, sizeof buf), CORE_FAILED});
  }

  Bytes b = blank("2D");
  Writable w_v(b);
  OPEN_OK(w_v);
  outcomes.push_back({"disk full", wv_put(*w_v, file("HUGE", 0x00, pattern(158 * 2048, 6)), false), WRITE_FAILED});
  ASSERT_EQ(wv_put(*w_v, file("A", 0x00, Bytes{1}), false), WRITE_OK);
  outcomes.push_back({"name taken", wv_put(*w_v, file("A", 0x00, Bytes{2}), false), WRITE_EXISTS});

  std::set<int> values{CORE_OK};
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.what);
    EXPECT_EQ(o.got, o.expected);
    if (o.expected != CORE_FAILED) {
      EXPECT_TRUE(values.insert(o.got).second) << o.got << " stands for another outcome too";
    }
  }
  EXPECT_EQ(values.size(), outcomes.size() - 1);  // the two read failures share CORE_FAILED
}
