// The D88 container through the real host layer: the header check, the track table and
// the sector search of read_cl.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "volume/volume.h"

using d88::Bytes;
using d88::Image;
using d88::OpenedImage;
using d88::SectorRecord;
using d88::Track;

namespace {

using Texts = std::vector<std::string>;

std::string not_found(unsigned c, unsigned t, unsigned r) {
  return "read_cl(): Sector not found CL=" + std::to_string(c) + " TR=" + std::to_string(t) +
         " R=" + std::to_string(r);
}

// Data of sector R of track t: every byte tells where it came from.
uint8_t pattern_byte(unsigned t, unsigned r, unsigned i) {
  return static_cast<uint8_t>(t * 31 + r * 17 + i);
}

SectorRecord pattern_sector(unsigned t, unsigned r) {
  SectorRecord rec = d88::sector(static_cast<uint8_t>(t >> 1), static_cast<uint8_t>(t & 1),
                                 static_cast<uint8_t>(r));
  for (unsigned i = 0; i < 256; ++i) rec.data[i] = pattern_byte(t, r, i);
  return rec;
}

Track pattern_track(unsigned t, const std::vector<unsigned>& order) {
  Track track;
  for (unsigned r : order) track.records.push_back(pattern_sector(t, r));
  return track;
}

std::vector<unsigned> ascending() {
  std::vector<unsigned> v;
  for (unsigned r = 1; r <= 16; ++r) v.push_back(r);
  return v;
}

// Sectors first_r .. first_r + n - 1 of track t as they belong in a cluster.
Bytes expected_sectors(unsigned t, unsigned first_r, unsigned n) {
  Bytes out;
  for (unsigned r = first_r; r < first_r + n; ++r)
    for (unsigned i = 0; i < 256; ++i) out.push_back(pattern_byte(t, r, i));
  return out;
}

Bytes head(const uint8_t* p, size_t n) { return Bytes(p, p + n); }

std::string hex(const Bytes& b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t v : b) {
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
  }
  return s;
}

// An image opened, checked and with its track table loaded, ready for read_cl.
struct Loaded {
  explicit Loaded(const Bytes& bytes) : img(bytes) {
    ok = img.opened() && img.check() == 0;
    if (ok) load_track_table(img.vol());
  }
  int read(unsigned c) {
    std::memset(dest, 0xAA, sizeof dest);
    return read_cl(img.vol(), c, dest);
  }
  OpenedImage img;
  bool ok = false;
  uint8_t dest[kClusterSize + 64];  // 64 bytes of guard after the cluster
};

bool guard_intact(const Loaded& l) {
  for (size_t i = kClusterSize; i < sizeof l.dest; ++i)
    if (l.dest[i] != 0xAA) return false;
  return true;
}

// ---------------------------------------------------------------------------------------
// check_d88_header

struct HeaderCase {
  const char* what;
  size_t file_size;
  uint8_t write_protect;
  uint8_t media;
  int64_t disk_size;  // kAuto: the file's size
  int expected;
};

Bytes header_file(const HeaderCase& hc) {
  Image img;
  img.write_protect = hc.write_protect;
  img.media = hc.media;
  img.disk_size = hc.disk_size;
  Bytes b = d88::build(img);  // header and empty table: 0x2B0 bytes
  b.resize(hc.file_size, 0);
  if (hc.disk_size == d88::kAuto && hc.file_size >= 0x20)
    d88::put_u32le(b, 0x1C, static_cast<uint32_t>(hc.file_size));
  return b;
}

TEST(CheckD88Header, BoundariesOfSizeFlagsAndMedia) {
  const HeaderCase cases[] = {
      {"empty file", 0, 0x00, 0x00, d88::kAuto, 1},
      {"47 bytes", 47, 0x00, 0x00, d88::kAuto, 1},
      {"671 bytes, size 671", 671, 0x00, 0x00, d88::kAuto, 1},
      {"671 bytes, size 672", 671, 0x00, 0x00, 672, 1},
      {"672 bytes, size 672", 672, 0x00, 0x00, 672, 0},
      {"size equal to the file", 1000, 0x00, 0x00, 1000, 0},
      {"size one more than the file", 1000, 0x00, 0x00, 1001, 1},
      {"size 672 in a larger file", 1000, 0x00, 0x00, 672, 0},
      {"size 671", 1000, 0x00, 0x00, 671, 1},
      {"size 0", 1000, 0x00, 0x00, 0, 1},
      {"size 0xFFFFFFFF", 1000, 0x00, 0x00, 0xFFFFFFFF, 1},
      {"write-protected", 672, 0x10, 0x00, 672, 0},
      {"write-protect 0x01", 672, 0x01, 0x00, 672, 1},
      {"write-protect 0x11", 672, 0x11, 0x00, 672, 1},
      {"write-protect 0xFF", 672, 0xFF, 0x00, 672, 1},
      {"media 2DD", 672, 0x00, 0x10, 672, 0},
      {"media 2HD", 672, 0x00, 0x20, 672, 0},
      {"media 0x30", 672, 0x00, 0x30, 672, 1},
      {"media 0x01", 672, 0x00, 0x01, 672, 1},
      {"media 0x40", 672, 0x00, 0x40, 672, 1},
      {"protected 2HD", 672, 0x10, 0x20, 672, 0},
  };
  for (const HeaderCase& hc : cases) {
    SCOPED_TRACE(hc.what);
    OpenedImage img(header_file(hc));
    ASSERT_TRUE(img.opened());
    EXPECT_EQ(check_d88_header(img.file()), hc.expected);
    EXPECT_TRUE(img.messages().empty());
  }
}

TEST(CheckD88Header, AcceptsAFullVolumeAndIgnoresNameAndTrackTable) {
  d88::VolumeWriter disk;
  disk.disk_name = "\xff\xfe not a name";
  Image img = disk.to_image();
  img.track_offset[3] = 0xFFFFFFFF;  // nothing of the track table is checked
  img.track_offset[159] = 12345;
  OpenedImage opened(d88::build(img));
  EXPECT_EQ(opened.check(), 0);
}

TEST(HostLayer, OpenReadFailsForAMissingFile) {
  d88::TempDir dir;
  std::filesystem::path missing = dir.path() / "missing.d88";
  EXPECT_EQ(host_open_read(missing.c_str()), nullptr);
}

// ---------------------------------------------------------------------------------------
// load_track_table

TEST(LoadTrackTable, TakesAll160EntriesUnchecked) {
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  img.tracks[37] = pattern_track(37, ascending());
  img.track_offset[1] = 0xFFFFFFFF;
  img.track_offset[159] = 0x12345678;
  d88::Layout layout;
  Loaded l(d88::build(img, &layout));
  ASSERT_TRUE(l.ok);
  for (unsigned t = 0; t < kTrackCount; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(l.img.vol().image.track_table[t], layout.track_offset[t]);
  }
  EXPECT_EQ(l.img.vol().image.track_table[0], 0x2B0u);
  EXPECT_EQ(l.img.vol().image.track_table[2], 0u);  // left out
  EXPECT_EQ(l.img.vol().image.track_table[159], 0x12345678u);
}

// ---------------------------------------------------------------------------------------
// read_cl: the sector search

TEST(ReadCl, FindsSectorsInAnyOrderWithAFreshSearchPerCluster) {
  const std::vector<std::vector<unsigned>> orders = {
      ascending(),
      {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16},
      {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
      {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8},
  };
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    Image img;
    img.tracks[0] = pattern_track(0, order);
    img.tracks[37] = pattern_track(37, order);
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    // Cluster 75 after 74, and 74 after 75: each read searches from the track's start.
    for (unsigned c : {0u, 1u, 74u, 75u, 74u, 1u, 0u}) {
      SCOPED_TRACE(c);
      ASSERT_EQ(l.read(c), 0);
      EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(c >> 1, (c & 1) ? 9 : 1, 8));
      EXPECT_TRUE(guard_intact(l));
    }
    EXPECT_TRUE(l.img.messages().empty());
  }
}

TEST(ReadCl, AddressesClustersByTrackHeadAndSector) {
  // Every cluster of a 2D disk is read from its own track and half.
  Image img;
  for (unsigned t = 0; t < 80; ++t) img.tracks[t] = pattern_track(t, ascending());
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  for (unsigned c = 0; c < 160; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(l.read(c), 0);
    EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(c >> 1, (c & 1) ? 9 : 1, 8));
  }
  EXPECT_TRUE(l.img.messages().empty());
}

TEST(ReadCl, MissingSectorIsNamedAndTheSectorsBeforeItStay) {
  struct Case {
    unsigned cluster;
    unsigned missing_r;
  };
  const Case cases[] = {{0, 5}, {2, 5}, {9, 13}, {75, 16}, {74, 1}, {159, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cluster);
    unsigned t = k.cluster >> 1;
    unsigned first = (k.cluster & 1) ? 9 : 1;
    Image img;
    img.tracks[t] = pattern_track(t, ascending());
    ASSERT_EQ(d88::remove_sector(img.tracks[t], static_cast<uint8_t>(k.missing_r)), 1);
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.read(k.cluster), 1);
    EXPECT_EQ(l.img.messages(), (Texts{not_found(k.cluster, t, k.missing_r)}));
    unsigned before = k.missing_r - first;
    EXPECT_EQ(head(l.dest, before * 256), expected_sectors(t, first, before));
    EXPECT_TRUE(guard_intact(l));
  }
}

TEST(ReadCl, OnlyTheFirstHeadersCountIsUsed) {
  struct Case {
    const char* what;
    int64_t first_count;   // sector-count field of the track's first record
    int64_t other_counts;  // of every other record
    unsigned cluster;
    int expected;
    unsigned missing_r;  // for the message
  };
  const Case cases[] = {
      {"count 8 reaches sectors 1..8", 8, d88::kAuto, 0, 0, 0},
      {"count 8 does not reach sector 9", 8, d88::kAuto, 1, 1, 9},
      {"count 15 stops before sector 16", 15, d88::kAuto, 1, 1, 16},
      {"count 16 with zero counts after it", 16, 0, 1, 0, 0},
      {"count 0 finds nothing", 0, d88::kAuto, 0, 1, 1},
      {"count 1 finds only the first record", 1, d88::kAuto, 0, 1, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Image img;
    img.tracks[0] = pattern_track(0, ascending());
    for (size_t i = 0; i < img.tracks[0].records.size(); ++i)
      img.tracks[0].records[i].count = i == 0 ? k.first_count : k.other_counts;
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.read(k.cluster), k.expected);
    if (k.expected == 0) {
      EXPECT_TRUE(l.img.messages().empty());
      EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(0, (k.cluster & 1) ? 9 : 1, 8));
    } else {
      EXPECT_EQ(l.img.messages(), (Texts{not_found(k.cluster, 0, k.missing_r)}));
    }
  }
}

TEST(ReadCl, SectorRecordedAfterTheCountIsNotFound) {
  // Sector 3 stands after the 16 records the first header counts.
  Image img;
  img.tracks[0] = pattern_track(0, {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 3});
  for (SectorRecord& rec : img.tracks[0].records) rec.count = 16;
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.read(0), 1);
  EXPECT_EQ(l.img.messages(), (Texts{not_found(0, 0, 3)}));
  EXPECT_EQ(head(l.dest, 512), expected_sectors(0, 1, 2));
  EXPECT_EQ(l.read(1), 0);  // sectors 9..16 all lie within the count
}

TEST(ReadCl, RecordsThatDoNotMatchAreSkippedByTheirOwnDataSize) {
  // Before the real sectors: a record with the wanted C, H, R but N = 2 and 512 bytes, a run
  // of 128-byte sectors (N = 0, data size 0x0080), and records of another cylinder and head.
  Image img;
  Track& t0 = img.tracks[0];
  t0.records.push_back(d88::sector_with(0, 0, 1, 2, Bytes(512, 0xEE)));
  for (uint8_t r = 1; r <= 16; ++r) t0.records.push_back(d88::sector_with(0, 0, r, 0, Bytes(128, 0xDD)));
  t0.records.push_back(d88::sector(1, 0, 2, 0xCC));
  t0.records.push_back(d88::sector(0, 1, 2, 0xCC));
  for (unsigned r = 1; r <= 8; ++r) t0.records.push_back(pattern_sector(0, r));
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.read(0), 0);
  EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(0, 1, 8));
  EXPECT_TRUE(l.img.messages().empty());
}

TEST(ReadCl, SizeCodeOtherThanOneNeverMatches) {
  for (int size_code : {0, 2, 3, 0xFF}) {
    uint8_t n = static_cast<uint8_t>(size_code);
    SCOPED_TRACE(static_cast<int>(n));
    Image img;
    img.tracks[0] = pattern_track(0, ascending());
    img.tracks[0].records[3].n = n;  // sector 4, still 256 bytes of data
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.read(0), 1);
    EXPECT_EQ(l.img.messages(), (Texts{not_found(0, 0, 4)}));
  }
}

TEST(ReadCl, TheDataSizeFieldDecidesWhereTheNextHeaderIs) {
  // A record whose data-size field claims 272 bytes but which has none: the search steps
  // over the next record (a first copy of sector 1) and finds the second one.
  Image img;
  Track& t0 = img.tracks[0];
  SectorRecord stride = d88::sector_with(9, 9, 99, 1, Bytes());
  stride.data_size = 16 + 256;
  t0.records.push_back(stride);
  t0.records.push_back(d88::sector(0, 0, 1, 0x11));
  for (unsigned r = 1; r <= 8; ++r) t0.records.push_back(pattern_sector(0, r));
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.read(0), 0);
  EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(0, 1, 8));
}

TEST(ReadCl, ReadsExactly256BytesWhateverTheFoundRecordsDataSize) {
  // Sector 8, the last of the cluster, has 300 bytes of data (and says so): the read takes
  // 256 of them and nothing lands after the cluster.
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  SectorRecord& r8 = img.tracks[0].records[7];
  r8.data.resize(300, 0x77);
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.read(0), 0);
  EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(0, 1, 8));
  EXPECT_TRUE(guard_intact(l));
}

TEST(ReadCl, FirstOfTwoEqualIdsWins) {
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  SectorRecord dup = d88::sector(0, 0, 3, 0x5A);
  img.tracks[0].records.insert(img.tracks[0].records.begin() + 1, dup);  // before the real 3
  SectorRecord late = d88::sector(0, 0, 4, 0xA5);
  img.tracks[0].records.push_back(late);  // after the real 4
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.read(0), 0);
  EXPECT_EQ(head(l.dest + 512, 256), Bytes(256, 0x5A));
  EXPECT_EQ(head(l.dest + 768, 256), expected_sectors(0, 4, 1));
}

// The reading of clusters 4 and 5 (track 2) by read_cl: per cluster its result, its bytes
// up to the first sector missing, and the messages.
std::string cluster_reading(Volume& vol, const d88::MessageRecorder& said) {
  std::string out;
  for (unsigned c : {4u, 5u, 4u}) {
    uint8_t dest[kClusterSize];
    std::memset(dest, 0xAA, sizeof dest);
    const int r = read_cl(vol, c, dest);
    out += "cluster " + std::to_string(c) + " " + std::to_string(r) + " " + hex(Bytes(dest, dest + sizeof dest)) + "\n";
  }
  for (const std::string& m : said.texts) out += m + "\n";
  return out;
}

TEST(ReadCl, ARegularRunThenOtherRecordsReadAlikeFromTheFileHeldWholeAndInMemory) {
  // Track 2 (C 1, H 0) holds records 1, 2, ... in order up to some record, then others:
  // the sectors found, their bytes and the messages are the same whether the disk is read
  // from its file, held whole in a buffer (at any alignment) or read from bytes in memory.
  struct Rec {
    uint8_t r;
    uint8_t n = 1;
    uint8_t h = 0;
    size_t size = 256;
  };
  struct Case {
    const char* what;
    std::vector<Rec> recs;
    int64_t count;        // the first header's sector count (kAuto: the records)
    std::vector<int> at;  // for R 1..16, the record (in file order) read; -1: none
  };
  auto regular = [](unsigned from, unsigned to) {
    std::vector<Rec> v;
    for (unsigned r = from; r <= to; ++r) v.push_back(Rec{static_cast<uint8_t>(r)});
    return v;
  };
  auto join = [](std::vector<Rec> a, const std::vector<Rec>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto upto = [](int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  };
  const Case cases[] = {
      {"sixteen in order", regular(1, 16), d88::kAuto, upto(16)},
      {"5 before 4", join(join(regular(1, 3), {Rec{5}, Rec{4}}), regular(6, 16)), d88::kAuto,
       {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"a second 3 after 8", join(join(regular(1, 8), {Rec{3}}), regular(9, 16)), d88::kAuto,
       {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"4 of 512 bytes", join(join(regular(1, 3), {Rec{4, 2, 0, 512}}), regular(5, 16)), d88::kAuto,
       {0, 1, 2, -1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"6 with N = 0, then an N = 1 copy at the end", join(join(join(regular(1, 5), {Rec{6, 0}}), regular(7, 16)), {Rec{6}}),
       d88::kAuto, {0, 1, 2, 3, 4, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"3 of the other head", join(join(regular(1, 2), {Rec{3, 1, 1}}), regular(4, 16)), d88::kAuto,
       {0, 1, -1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"a count of 10", regular(1, 16), 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1}},
      {"9 missing", join(regular(1, 8), regular(10, 16)), d88::kAuto,
       {0, 1, 2, 3, 4, 5, 6, 7, -1, 8, 9, 10, 11, 12, 13, 14}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Image img;
    img.tracks[0] = pattern_track(0, ascending());
    img.tracks[37] = pattern_track(37, ascending());
    Track& t2 = img.tracks[2];
    for (size_t i = 0; i < k.recs.size(); ++i) {
      const Rec& rec = k.recs[i];
      Bytes data(rec.size);
      for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>(i * 37 + b * 3 + 5);
      d88::SectorRecord sr = d88::sector_with(1, rec.h, rec.r, rec.n, data);
      if (i == 0) sr.count = k.count;
      t2.records.push_back(sr);
    }
    const Bytes bytes = d88::build(img);

    // What the reading must be, from the table.
    std::string expected;
    for (unsigned c : {4u, 5u, 4u}) {
      Bytes dest(kClusterSize, 0xAA);
      int result = 0;
      const unsigned first = (c & 1) ? 9 : 1;
      for (unsigned r = first; r < first + 8 && result == 0; ++r) {
        const int i = k.at[r - 1];
        if (i < 0) {
          result = 1;
          break;
        }
        for (unsigned b = 0; b < 256; ++b) dest[(r - first) * 256 + b] = static_cast<uint8_t>(i * 37 + b * 3 + 5);
      }
      expected += "cluster " + std::to_string(c) + " " + std::to_string(result) + " " + hex(dest) + "\n";
    }
    for (unsigned c : {4u, 5u, 4u}) {
      const unsigned first = (c & 1) ? 9 : 1;
      for (unsigned r = first; r < first + 8; ++r)
        if (k.at[r - 1] < 0) {
          expected += "read_cl(): Sector not found CL=" + std::to_string(c) + " TR=2 R=" + std::to_string(r) + "\n";
          break;
        }
    }

    Loaded file(bytes);
    ASSERT_TRUE(file.ok);
    d88::MessageRecorder file_said;
    file.img.vol().sink = file_said.sink();
    EXPECT_EQ(cluster_reading(file.img.vol(), file_said), expected) << "from the file";

    std::vector<uint8_t> buf(bytes.size() + 64 + 64);
    for (size_t shift : {0u, 1u, 16u, 48u}) {
      SCOPED_TRACE(shift);
      Loaded held(bytes);
      ASSERT_TRUE(held.ok);
      d88::MessageRecorder held_said;
      held.img.vol().sink = held_said.sink();
      ASSERT_TRUE(image_hold(held.img.vol().image, buf.data() + shift, buf.size() - shift));
      EXPECT_EQ(cluster_reading(held.img.vol(), held_said), expected) << "held whole";
    }

    Bytes copy = bytes;
    d88::MemoryImage memory(copy);
    d88::MessageRecorder memory_said;
    memory.vol().sink = memory_said.sink();
    load_track_table(memory.vol());
    EXPECT_EQ(cluster_reading(memory.vol(), memory_said), expected) << "in memory";
  }
}

// The file ends inside sector 5 of track 0 (the count of 16 sends the search there): cut
// in (or right at) its header, the read fails without a message; cut in its data, it is a
// file read error. Either way what was read before stays and nothing is written past the
// cluster.
TEST(ReadCl, AFileCutShortInsideASectorFails) {
  const struct {
    unsigned into;  // bytes of sector 5's record left
    Texts messages;
  } cases[] = {
      {0, {}},  {1, {}},  {8, {}},  {15, {}},  // in the header
      {16, {"File Read error"}}, {17, {"File Read error"}}, {200, {"File Read error"}}, {271, {"File Read error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.into);
    Image img;
    img.tracks[0] = pattern_track(0, ascending());
    d88::Layout layout;
    d88::build(img, &layout);
    img.truncate_at = layout.record_offset[0][4] + c.into;
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.read(0), 1);
    EXPECT_EQ(l.img.messages(), c.messages);
    EXPECT_EQ(head(l.dest, 1024), expected_sectors(0, 1, 4));
    EXPECT_TRUE(guard_intact(l));
  }
}

TEST(ReadCl, TrackOffsetAtOrNearTheEndOfTheFileFailsWithTheMissingSectorMessage) {
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  img.tracks[1] = pattern_track(1, ascending());
  d88::Layout layout;
  size_t size = d88::build(img, &layout).size();
  const int64_t offsets[] = {static_cast<int64_t>(size),      static_cast<int64_t>(size) - 1,
                             static_cast<int64_t>(size) - 15, static_cast<int64_t>(size) + 1,
                             static_cast<int64_t>(size) + 100000, 0x7FFFFFFF, 0xFFFFFFFF};
  for (int64_t off : offsets) {
    SCOPED_TRACE(off);
    img.track_offset[1] = off;
    Loaded l(d88::build(img));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.read(2), 1);
    EXPECT_EQ(l.img.messages(), (Texts{not_found(2, 1, 1)}));
    EXPECT_TRUE(guard_intact(l));
    // The image stays usable.
    l.img.messages().clear();
    EXPECT_EQ(l.read(0), 0);
    EXPECT_EQ(head(l.dest, kClusterSize), expected_sectors(0, 1, 8));
    EXPECT_TRUE(l.img.messages().empty());
  }
}

TEST(ReadCl, TrackLeftOutIsSearchedFromTheFileStart) {
  // Offset 0: the first "header" is the disk name; an empty name gives a count of 0.
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.read(5), 1);
  EXPECT_EQ(l.img.messages(), (Texts{not_found(5, 2, 9)}));
  l.img.messages().clear();
  EXPECT_EQ(l.read(200), 1);  // beyond a 2D disk: track 100, also left out
  EXPECT_EQ(l.img.messages(), (Texts{not_found(200, 100, 1)}));
}

TEST(ReadCl, HugeCountWalksToTheEndOfTheFileAndStops) {
  // Count 65535 and sector 7 missing: the search runs over every record to the end of the
  // file and fails there, without a message, having read sectors 1..6.
  Image img;
  img.tracks[0] = pattern_track(0, ascending());
  img.tracks[0].records[0].count = 65535;
  d88::remove_sector(img.tracks[0], 7);
  img.tracks[1] = pattern_track(1, ascending());
  Loaded l(d88::build(img));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(l.read(0), 1);
  EXPECT_TRUE(l.img.messages().empty());
  EXPECT_EQ(head(l.dest, 6 * 256), expected_sectors(0, 1, 6));
}

}  // namespace
