// The Disk-BASIC volume through the real host layer: FAT and chains, mount, dialect
// recognition, the catalogue of both dialects and display names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "volume/names.h"
#include "volume/volume.h"

using d88::Bytes;
using d88::Dialect;
using d88::Image;
using d88::OpenedImage;
using d88::VolumeWriter;

namespace {

using Texts = std::vector<std::string>;

// The system's texts (Shift-JIS).
const std::string kFatUnreadable =  // FATが読み込めません
    "FAT\x82\xaa\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
const std::string kNotDiskBasic =  // Disk-BASICフォーマットではありません
    "Disk-BASIC\x83\x74\x83\x48\x81\x5b\x83\x7d\x83\x62\x83\x67\x82\xc5\x82\xcd\x82\xa0"
    "\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
const std::string kIplUnreadable =  // IPLが読めません
    "IPL\x82\xaa\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
const std::string kOsTypeError =  // OS_TYPEエラー
    "OS_TYPE\x83\x47\x83\x89\x81\x5b";

// ｸﾗｽﾀ番号が領域外です CL=xx
std::string out_of_range(const char* hex) {
  // The caller passes the cluster number as two lowercase hex digits, such as "c0" for 192, since
  // the expected message shows it that way.
  return std::string("\xb8\xd7\xbd\xc0\x94\xd4\x8d\x86\x82\xaa\x97\xcc\x88\xe6\x8a\x4f\x82\xc5\x82\xb7 CL=") +
         hex;
}

// All three numbers are decimal here, unlike the CL= of the range and loop messages. Two clusters
// share a track, so TR is c / 2; R is 1 to 8 for an even cluster and 9 to 16 for an odd one.
// Cluster 11 without its fourth sector gives CL=11 TR=5 R=12.
std::string not_found(unsigned c, unsigned t, unsigned r) {
  return "read_cl(): Sector not found CL=" + std::to_string(c) + " TR=" + std::to_string(t) +
         " R=" + std::to_string(r);
}

// The i * 7 part repeats every 256 bytes, so i >> 8 is added to make the eight sectors of a
// cluster differ too; a copy from the wrong sector then shows. Clusters 10 and 11 start with 0x22
// and 0x3F (290 and 319 cut to eight bits).
uint8_t pattern_byte(unsigned c, unsigned i) { return static_cast<uint8_t>(c * 29 + i * 7 + (i >> 8)); }

void fill_pattern(VolumeWriter& disk, unsigned c) {
  for (unsigned i = 0; i < kClusterSize; ++i) disk.cluster(c)[i] = pattern_byte(c, i);
}

// Reads the writer's memory and not the built image, so it still gives the intended content after
// a test has removed a sector from the Image. n may be less than a cluster when only some sectors
// are expected in the output.
Bytes cluster_bytes(const VolumeWriter& disk, unsigned c, size_t n = kClusterSize) {
  return Bytes(disk.cluster(c), disk.cluster(c) + n);
}

// A 32-bit xorshift generator, so a seed gives the same bytes on every run and a failure can be
// repeated. A state of zero would stay zero for ever; the + 1 keeps seed 0 away from that.
Bytes pseudo_random(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x);
  }
  return b;
}

std::unique_ptr<OpenedImage> open_bytes(const Bytes& bytes) {
  return std::make_unique<OpenedImage>(bytes);
}

// Opened, checked and mounted; the test fails when any of it does not succeed.
std::unique_ptr<OpenedImage> mounted(const Bytes& bytes) {
  // EXPECT is used because ASSERT needs a function that returns void. A failure here is recorded
  // but the caller still gets the image and runs on. The message list is checked as empty, so
  // whatever a test finds in it later comes from the call under test.
  auto img = open_bytes(bytes);
  EXPECT_TRUE(img->opened());
  EXPECT_EQ(img->check(), 0);
  EXPECT_EQ(img->mount(), 0);
  EXPECT_EQ(img->messages(), Texts{});
  return img;
}

// A destination with a guard of 0xAA after `capacity` bytes.
struct Dest {
  // The 64 guard bytes also make data() point at real memory when the capacity is 0. The usable
  // part is filled with 0xAA as well, so a test can tell bytes that were never written from bytes
  // set to zero.
  explicit Dest(uint32_t capacity) : cap(capacity), bytes(capacity + 64, 0xAA) {}
  uint8_t* data() { return bytes.data(); }
  Bytes first(size_t n) const { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }
  bool guard_intact() const {
    // Starts at cap, so it says nothing about unused room inside the capacity; a test that cares
    // about that must look at bytes itself.
    for (size_t i = cap; i < bytes.size(); ++i)
      if (bytes[i] != 0xAA) return false;
    return true;
  }
  uint32_t cap;
  Bytes bytes;
};

// ---------------------------------------------------------------------------------------
// chain_clusters, chain_bytes

struct ChainCase {
  const char* what;
  // Pairs of cluster number and FAT value, set on top of a fresh volume. A value up to 191 is the
  // next cluster; a higher one ends the chain, and its low four bits count the sectors used in the
  // last cluster.
  std::vector<std::pair<unsigned, uint8_t>> fat;
  unsigned start;
  // Both expected results are 0 for a loop or a start above 191. For other chains bytes is
  // (clusters - 1) * 2048 plus the last cluster's sectors * 256, so 50 -> 51 -> 0xC9 gives 2048 +
  // 2304 = 4352.
  uint32_t clusters;
  uint32_t bytes;
};

TEST(ChainMeasures, CountClustersAndBytesOfEveryKindOfChain) {
  std::vector<ChainCase> cases = {
      {"one cluster, three sectors", {{10, 0xC3}}, 10, 1, 768},
      {"two full clusters", {{10, 11}, {11, 0xC8}}, 10, 2, 4096},
      {"last cluster adds nothing", {{20, 21}, {21, 0xC0}}, 20, 2, 2048},
      {"single cluster ending 0xC0", {{30, 0xC0}}, 30, 1, 0},
      {"loop of two", {{5, 6}, {6, 5}}, 5, 0, 0},
      {"loop of two from its other end", {{5, 6}, {6, 5}}, 6, 0, 0},
      {"cluster pointing at itself", {{7, 7}}, 7, 0, 0},
      {"loop after a tail", {{40, 41}, {41, 42}, {42, 41}}, 40, 0, 0},
      {"start 191", {{191, 0xC1}}, 191, 1, 256},
      {"chain into 191", {{100, 191}, {191, 0xC2}}, 100, 2, 2048 + 512},
      {"start 192", {{192, 0xC1}}, 192, 0, 0},
      {"start 255", {{255, 0xC1}}, 255, 0, 0},
      {"end value 0xCF counts fifteen sectors", {{31, 0xCF}}, 31, 1, 15 * 256},
      {"free cluster 0xFF ends like 0xCF", {}, 33, 1, 15 * 256},
      {"running into the directory mark 0xFE", {{60, 74}}, 60, 2, 2048 + 14 * 256},
      {"0xC9 after a full cluster", {{50, 51}, {51, 0xC9}}, 50, 2, 2048 + 9 * 256},
  };
  // The longest chain a mountable volume can hold: every cluster but 74 and 75.
  ChainCase longest{"190 clusters", {}, 0, 190, 190 * 2048};
  // Links the clusters in rising order, with 73 pointing to 76 because 74 and 75 hold the
  // directory and FAT and their marks must survive for the mount to succeed. 191 ends the chain
  // with 0xC8, eight sectors, giving 190 * 2048 = 389120 bytes.
  for (unsigned c = 0; c <= 191; ++c) {
    if (c == 74 || c == 75) continue;
    unsigned next = c == 73 ? 76 : c + 1;
    longest.fat.push_back({c, c == 191 ? uint8_t{0xC8} : static_cast<uint8_t>(next)});
  }
  cases.push_back(longest);
  ChainCase longest_loop = longest;
  longest_loop.what = "190 clusters, the last back to the first";
  // The last pair belongs to cluster 191, which now points back to cluster 0. Together the two
  // cases pin the loop limit: 190 clusters is still a valid chain, while a loop through all 190
  // must be recognised.
  longest_loop.fat.back().second = 0;
  longest_loop.clusters = 0;
  longest_loop.bytes = 0;
  cases.push_back(longest_loop);

  for (const ChainCase& k : cases) {
    SCOPED_TRACE(k.what);
    VolumeWriter disk;
    for (auto [c, v] : k.fat) disk.set_fat(c, v);
    auto img = mounted(disk.build());
    EXPECT_EQ(chain_clusters(img->vol(), k.start), k.clusters);
    EXPECT_EQ(chain_bytes(img->vol(), k.start), k.bytes);
  }
}

TEST(ChainMeasures, AllocatedFilesMeasureTheirSectors) {
  VolumeWriter disk;
  // The sizes lie on both sides of the sector and cluster borders, where rounding up changes the
  // sector count or adds a cluster.
  const size_t sizes[] = {0, 1, 255, 256, 257, 2047, 2048, 2049, 5000, 40000};
  std::vector<d88::Placed> files;
  for (size_t n : sizes) files.push_back(disk.add_file("F" + std::to_string(n), 0x00, Bytes(n, 1)));
  auto img = mounted(disk.build());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    uint32_t clusters = static_cast<uint32_t>(files[i].clusters.size());
    // Rounds the bytes left for the last cluster up to whole sectors. For 5000 bytes in three
    // clusters, 5000 - 4096 = 904 and (904 + 255) / 256 = 4, so the chain measures 4096 + 1024 =
    // 5120 bytes.
    uint32_t last = static_cast<uint32_t>((sizes[i] - (clusters - 1) * 2048 + 255) / 256);
    if (sizes[i] == 0) last = 0;
    EXPECT_EQ(chain_clusters(img->vol(), files[i].first_cluster), clusters);
    EXPECT_EQ(chain_bytes(img->vol(), files[i].first_cluster), (clusters - 1) * 2048 + last * 256);
  }
}

// ---------------------------------------------------------------------------------------
// read_chain

TEST(ReadChain, CopiesWholeFilesAndNothingBeyondTheirSize) {
  const size_t sizes[] = {1, 255, 256, 2048, 2049, 5000, 16384, 30001};
  VolumeWriter disk;
  std::vector<d88::Placed> files;
  std::vector<Bytes> contents;
  for (size_t n : sizes) {
    // The length doubles as the seed, so each file has different content and a chain that strays
    // into another file's cluster fails the comparison.
    contents.push_back(pseudo_random(n, static_cast<uint32_t>(n)));
    files.push_back(disk.add_file("F" + std::to_string(n), 0x00, contents.back()));
  }
  auto img = mounted(disk.build());
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    // The measured size is in whole sectors and is used as the capacity, the smallest one that
    // read_chain accepts. Only the first sizes[i] bytes are compared below, as the rest of the
    // last sector is not part of the content.
    uint32_t size = chain_bytes(img->vol(), files[i].first_cluster);
    Dest d(size);
    ASSERT_EQ(read_chain(img->vol(), files[i].first_cluster, d.data(), size), 0);
    EXPECT_EQ(d.first(sizes[i]), contents[i]);
    EXPECT_TRUE(d.guard_intact());
    // The cluster buffer holds the last cluster read.
    EXPECT_EQ(Bytes(img->vol().cluster, img->vol().cluster + kClusterSize),
              cluster_bytes(disk, files[i].clusters.back()));
  }
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(ReadChain, EndValuesDecideHowMuchOfTheLastClusterIsCopied) {
  VolumeWriter disk;
  // Every cluster gets its own pattern, so the comparisons show which cluster was copied as well
  // as how much of it.
  for (unsigned c : {10u, 11u, 20u, 21u, 30u}) fill_pattern(disk, c);
  disk.set_fat(30, 0xC3);
  disk.set_fat(10, 11);
  disk.set_fat(11, 0xC8);
  disk.set_fat(20, 21);
  disk.set_fat(21, 0xC0);
  auto img = mounted(disk.build());

  Dest one(768);
  // The end value 0xC3 stands for three sectors, so only 768 of the 2048 bytes in cluster 30 reach
  // the destination.
  ASSERT_EQ(read_chain(img->vol(), 30, one.data(), 768), 0);
  EXPECT_EQ(one.first(768), cluster_bytes(disk, 30, 768));
  EXPECT_TRUE(one.guard_intact());

  Dest two(4096);
  ASSERT_EQ(read_chain(img->vol(), 10, two.data(), 4096), 0);
  // Builds the expected result in chain order, cluster 10 and then all of cluster 11, because 0xC8
  // means all eight sectors.
  Bytes want = cluster_bytes(disk, 10);
  Bytes second = cluster_bytes(disk, 11);
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(two.first(4096), want);
  EXPECT_TRUE(two.guard_intact());

  // 20 -> 21 -> 0xC0: cluster 21 is read but adds nothing.
  Dest empty_last(2048);
  ASSERT_EQ(read_chain(img->vol(), 20, empty_last.data(), 2048), 0);
  EXPECT_EQ(empty_last.first(2048), cluster_bytes(disk, 20));
  EXPECT_TRUE(empty_last.guard_intact());
  // The measured size leaves cluster 21 out, yet the volume's cluster buffer must hold it: the
  // reader still fetches a last cluster that contributes no bytes.
  EXPECT_EQ(Bytes(img->vol().cluster, img->vol().cluster + kClusterSize), cluster_bytes(disk, 21));
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(ReadChain, EndValueBeyondEightSectorsIsZeroFilledPastTheCluster) {
  VolumeWriter disk;
  for (unsigned c : {31u, 40u, 41u}) fill_pattern(disk, c);
  disk.set_fat(31, 0xCF);
  disk.set_fat(40, 41);
  disk.set_fat(41, 0xCF);
  auto img = mounted(disk.build());

  uint32_t size = chain_bytes(img->vol(), 31);
  // Checked with ASSERT because this size also sets the destination and the expected length below;
  // going on with a wrong one would only give misleading failures.
  ASSERT_EQ(size, 15u * 256);
  Dest d(size);
  ASSERT_EQ(read_chain(img->vol(), 31, d.data(), size), 0);
  Bytes want = cluster_bytes(disk, 31);
  // 0xCF claims 15 sectors, 3840 bytes, but a cluster has only eight. The remaining 1792 bytes
  // must be written as zeros; since the destination starts as 0xAA, bytes merely left alone would
  // fail.
  want.resize(size, 0x00);
  EXPECT_EQ(d.first(size), want);
  EXPECT_TRUE(d.guard_intact());

  size = chain_bytes(img->vol(), 40);
  ASSERT_EQ(size, 2048u + 15 * 256);
  Dest d2(size);
  ASSERT_EQ(read_chain(img->vol(), 40, d2.data(), size), 0);
  want = cluster_bytes(disk, 40);
  Bytes last = cluster_bytes(disk, 41);
  want.insert(want.end(), last.begin(), last.end());
  // The same rule after a full cluster: 2048 + 3840 = 5888 bytes, of which the first 4096 are data
  // and the last 1792 zeros.
  want.resize(size, 0x00);
  EXPECT_EQ(d2.first(size), want);
  EXPECT_TRUE(d2.guard_intact());
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(ReadChain, StartAbove191IsOutOfRange) {
  struct Case {
    unsigned start;
    const char* hex;
  };
  for (const Case& k : {Case{192, "c0"}, Case{0xC3, "c3"}, Case{0xFE, "fe"}, Case{255, "ff"}}) {
    SCOPED_TRACE(k.start);
    VolumeWriter disk;
    auto img = mounted(disk.build());
    Dest d(4096);
    // The capacity has room for two clusters, so the failure can only come from the start number.
    // The destination must stay untouched: the range is checked before anything is copied.
    EXPECT_EQ(read_chain(img->vol(), k.start, d.data(), 4096), 1);
    EXPECT_EQ(img->messages(), (Texts{out_of_range(k.hex)}));
    EXPECT_EQ(d.first(4096), Bytes(4096, 0xAA));
  }
}

TEST(ReadChain, LoopEndsWithAMessageAndNothingPastTheCapacity) {
  struct Case {
    const char* what;
    std::vector<std::pair<unsigned, uint8_t>> fat;
    unsigned start;
    uint32_t capacity;
    std::string message;  // empty: any one message naming a cluster
  };
  const Case cases[] = {
      // chain_bytes gives 0 for a loop: the caller's buffer is empty.
      {"5 -> 6 -> 5, measured capacity", {{5, 6}, {6, 5}}, 5, 0, "read_chain(): Cluster chain loops CL=06"},
      {"7 -> 7, measured capacity", {{7, 7}}, 7, 0, "read_chain(): Cluster chain loops CL=07"},
      {"5 -> 6 -> 5, room to spare", {{5, 6}, {6, 5}}, 5, 1 << 20, "read_chain(): Cluster chain loops CL=06"},
      {"7 -> 7, room to spare", {{7, 7}}, 7, 1 << 20, "read_chain(): Cluster chain loops CL=07"},
      {"tail into a loop", {{40, 41}, {41, 42}, {42, 41}}, 40, 1 << 20,
       "read_chain(): Cluster chain loops CL=2a"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VolumeWriter disk;
    for (auto [c, v] : k.fat) disk.set_fat(c, v);
    auto img = mounted(disk.build());
    EXPECT_EQ(chain_bytes(img->vol(), k.start), 0u);
    // The larger capacity, 1 << 20, exceeds the 389120 bytes of the longest possible chain, so in
    // those cases it is the loop and not the size of the buffer that ends the read.
    Dest d(k.capacity);
    EXPECT_EQ(read_chain(img->vol(), k.start, d.data(), k.capacity), 1);
    ASSERT_EQ(img->messages().size(), 1u);
    if (k.message.empty())
      EXPECT_NE(img->messages()[0].find("CL="), std::string::npos) << img->messages()[0];
    else
      EXPECT_EQ(img->messages()[0], k.message);
    EXPECT_TRUE(d.guard_intact());
  }
}

TEST(ReadChain, ChainNeedingMoreThanTheCapacityFails) {
  // A 5000-byte file: three clusters, 5120 bytes by its end value 0xC4.
  VolumeWriter disk;
  d88::Placed f = disk.add_file("BIG", 0x00, pseudo_random(5000, 7));
  auto img = mounted(disk.build());
  ASSERT_EQ(chain_bytes(img->vol(), f.first_cluster), 5120u);
  // Capacities of zero, just below and exactly at the two cluster borders, and one byte short of
  // the 5120 needed. Each must fail without touching the guard, whether the shortage appears in
  // the first, second or third cluster.
  for (uint32_t cap : {0u, 1u, 2047u, 2048u, 4095u, 4096u, 5119u}) {
    SCOPED_TRACE(cap);
    // One mounted image serves all capacities, so the messages of the previous round have to go
    // before the count is checked.
    img->messages().clear();
    Dest d(cap);
    EXPECT_EQ(read_chain(img->vol(), f.first_cluster, d.data(), cap), 1);
    ASSERT_EQ(img->messages().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the wording open.
    EXPECT_EQ(img->messages()[0].rfind("read_chain(): ", 0), 0u) << img->messages()[0];
    EXPECT_TRUE(d.guard_intact());
  }
  for (uint32_t cap : {5120u, 9000u}) {
    SCOPED_TRACE(cap);
    img->messages().clear();
    Dest d(cap);
    EXPECT_EQ(read_chain(img->vol(), f.first_cluster, d.data(), cap), 0);
    EXPECT_EQ(img->messages(), Texts{});
    EXPECT_TRUE(d.guard_intact());
    // With capacity 5120 this is the first guard byte. With 9000 it lies inside the usable room,
    // which guard_intact does not look at.
    EXPECT_EQ(d.bytes[5120], 0xAA);  // nothing written after the chain's own bytes
  }
}

TEST(ReadChain, EmptyChainCopiesNothing) {
  VolumeWriter disk;
  disk.set_fat(30, 0xC0);
  auto img = mounted(disk.build());
  Dest d(0);
  // A chain of zero bytes succeeds with capacity 0. A loop also measures 0 bytes but returns 1, so
  // callers cannot tell the two apart by the size alone.
  EXPECT_EQ(read_chain(img->vol(), 30, d.data(), 0), 0);
  EXPECT_TRUE(d.guard_intact());
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(ReadChain, UnreadableSecondClusterStopsAfterTheFirst) {
  VolumeWriter disk;
  fill_pattern(disk, 10);
  fill_pattern(disk, 11);
  disk.set_fat(10, 11);
  disk.set_fat(11, 0xC8);
  Image image = disk.to_image();
  // Cluster 11 is the odd cluster of track 5 and covers sectors 9 to 16, so sector 12 is its
  // fourth. Cluster 10 on the same track, sectors 1 to 8, stays readable.
  d88::remove_sector(image.tracks[5], 12);
  auto img = mounted(d88::build(image));
  Dest d(4096);
  EXPECT_EQ(read_chain(img->vol(), 10, d.data(), 4096), 1);
  EXPECT_EQ(img->messages(), (Texts{not_found(11, 5, 12)}));
  // A result of 1 does not mean an untouched destination: the clusters read before the error have
  // already been copied.
  EXPECT_EQ(d.first(2048), cluster_bytes(disk, 10));
  EXPECT_TRUE(d.guard_intact());
}

// ---------------------------------------------------------------------------------------
// load_fat and mount_disk

struct MountCase {
  const char* what;
  // Runs on the writer before the image is made, for changes to disk content. image_change runs on
  // the finished Image, for damage to the sector structure.
  std::function<void(VolumeWriter&)> disk_change;
  std::function<void(Image&)> image_change;
  int expected;
  Texts messages;
};

// The result tells which step failed: 1 for cluster 0, 3 for cluster 75 with the FAT, 4 when the
// marks in FAT[74] and FAT[75] are not both there. When a sector is missing, the message of
// read_cl comes first and the system's text second.
TEST(MountDisk, FailuresGiveTheirCodeAndMessagesInOrder) {
  auto none_d = [](VolumeWriter&) {};
  auto none_i = [](Image&) {};
  const MountCase cases[] = {
      {"IPL sector 3 missing", none_d, [](Image& i) { d88::remove_sector(i.tracks[0], 3); }, 1,
       {not_found(0, 0, 3), kIplUnreadable}},
      {"IPL sector search runs off the file (no read_cl message)", none_d,
       [](Image& i) {
         // The inflated sector count lets the search for the missing sector 3 run on past the real
         // records to the end of the file. Mounting still gives 1, but only the system's own text
         // is reported.
         i.tracks[0].records[0].count = 65535;
         d88::remove_sector(i.tracks[0], 3);
       },
       1, {kIplUnreadable}},
      {"track 0 left out", none_d, [](Image& i) { i.tracks[0].records.clear(); }, 1,
       {not_found(0, 0, 1), kIplUnreadable}},
      {"FAT sector 14 missing", none_d, [](Image& i) { d88::remove_sector(i.tracks[37], 14); }, 3,
       {not_found(75, 37, 14), kFatUnreadable}},
      {"directory sector 9 missing", none_d, [](Image& i) { d88::remove_sector(i.tracks[37], 9); },
       3, {not_found(75, 37, 9), kFatUnreadable}},
      {"sector 16 of track 37 missing", none_d,
       [](Image& i) { d88::remove_sector(i.tracks[37], 16); }, 3,
       {not_found(75, 37, 16), kFatUnreadable}},
      {"track 37 beyond the end of the file", none_d,
       [](Image& i) { i.track_offset[37] = 0x7FFFFFF0; }, 3, {not_found(75, 37, 9), kFatUnreadable}},
      {"FAT[75] free", [](VolumeWriter& d) { d.set_fat(75, 0xFF); }, none_i, 4, {kNotDiskBasic}},
      {"FAT[74] zero", [](VolumeWriter& d) { d.set_fat(74, 0x00); }, none_i, 4, {kNotDiskBasic}},
      {"both marks 0xFF",
       [](VolumeWriter& d) {
         d.set_fat(74, 0xFF);
         d.set_fat(75, 0xFF);
       },
       none_i, 4, {kNotDiskBasic}},
      {"marks 0xFD", [](VolumeWriter& d) { d.set_fat(74, 0xFD); }, none_i, 4, {kNotDiskBasic}},
      {"only sector 14 counts, not its copies",
       [](VolumeWriter& d) {
         d.fat_copies = false;
         // Cluster 75 begins at sector 9 and 1536 / 256 = 6, so the 512 zero bytes cover sectors
         // 15 and 16. The mount must still succeed from sector 14 alone.
         std::memset(d.cluster(75) + 1536, 0x00, 512);
       },
       none_i, 0, {}},
      {"sound volume", none_d, none_i, 0, {}},
  };
  for (const MountCase& k : cases) {
    SCOPED_TRACE(k.what);
    VolumeWriter disk;
    k.disk_change(disk);
    Image image = disk.to_image();
    k.image_change(image);
    // Opened by hand and not through mounted(), which would fail the test whenever mounting gives
    // anything but 0. check() must still accept the image, so that the result comes from the mount
    // itself.
    OpenedImage img(d88::build(image));
    ASSERT_EQ(img.check(), 0);
    EXPECT_EQ(img.mount(), k.expected);
    EXPECT_EQ(img.messages(), k.messages);
  }
}

TEST(MountDisk, FatBytesAreCopiedEvenWhenTheMarksAreMissing) {
  VolumeWriter disk(Dialect::Micro);
  disk.set_fat(75, 0xFF);
  disk.set_fat(3, 0x44);
  // 255 lies beyond the last cluster, 191. It is set to show that the whole 256-byte table is
  // copied and not only the entries that belong to clusters.
  disk.set_fat(255, 0x12);
  OpenedImage img(disk.build());
  ASSERT_EQ(img.check(), 0);
  // Although the mount fails, the volume record is already changed: it holds the new FAT and
  // dialect and not the values from before.
  EXPECT_EQ(img.mount(), FAT_NOT_DISK_BASIC);
  EXPECT_EQ(img.vol().fat[74], 0xFE);
  EXPECT_EQ(img.vol().fat[75], 0xFF);
  EXPECT_EQ(img.vol().fat[3], 0x44);
  EXPECT_EQ(img.vol().fat[255], 0x12);
  EXPECT_EQ(img.vol().os_type, OS_MICRO);  // set before the FAT was loaded
}

TEST(MountDisk, SoundVolumeLoadsTheWholeFat) {
  VolumeWriter disk;
  disk.add_file("A", 0x00, Bytes(5000, 1));
  disk.set_fat(200, 0x77);
  auto img = mounted(disk.build());
  for (unsigned c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(img->vol().fat[c], disk.fat(c));
  }
  EXPECT_EQ(img->vol().os_type, OS_N88);
}

// ---------------------------------------------------------------------------------------
// detect_os

const char kSignature[] = "PC-8001 Micro Disk Basic";

TEST(DetectOs, SignatureIsLookedForFromByte256To511) {
  struct Case {
    const char* what;
    // Applied in order to a zeroed cluster, so a later text may overwrite part of an earlier one.
    std::vector<std::pair<size_t, std::string>> writes;  // offset, text
    uint8_t expected;
  };
  // The signature is 24 characters long. It must start within 256 to 511, but may run on into the
  // next sector. A 'P' that does not begin the signature costs all 24 bytes: after a 'P' at 300
  // the search goes on at 324, so a signature at 323 is missed and one at 324 is found.
  const Case cases[] = {
      {"nothing", {}, OS_N88},
      {"at 256", {{256, kSignature}}, OS_MICRO},
      {"at 300", {{300, kSignature}}, OS_MICRO},
      {"at 488, ending in sector 2", {{488, kSignature}}, OS_MICRO},
      {"at 511, running into sector 3", {{511, kSignature}}, OS_MICRO},
      {"at 512", {{512, kSignature}}, OS_N88},
      {"at 255", {{255, kSignature}}, OS_N88},
      {"at 0", {{0, kSignature}}, OS_N88},
      {"at 1000", {{1000, kSignature}}, OS_N88},
      {"upper-case BASIC", {{256, "PC-8001 Micro Disk BASIC"}}, OS_N88},
      {"a 'P' at 300 hides the signature at 310", {{300, "P"}, {310, kSignature}}, OS_N88},
      {"a 'P' at 300 hides the signature at 323", {{300, "P"}, {323, kSignature}}, OS_N88},
      {"a 'P' at 300 does not hide 324", {{300, "P"}, {324, kSignature}}, OS_MICRO},
      {"a 'P' at 255 is not examined", {{255, "P"}, {256, kSignature}}, OS_MICRO},
      {"a broken signature hides the next", {{256, "PC-8001 Micro"}, {270, kSignature}}, OS_N88},
      {"a broken signature at 256, the real one at 280", {{256, "PC-8001 X"}, {280, kSignature}},
       OS_MICRO},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    uint8_t c0[kClusterSize] = {};
    for (const auto& [off, text] : k.writes) std::memcpy(c0 + off, text.data(), text.size());
    EXPECT_EQ(detect_os(c0), k.expected);
  }
}

TEST(DetectOs, MountSetsTheDialectFromCluster0) {
  struct Case {
    int signature_at;
    uint8_t expected;
  };
  for (const Case& k : {Case{256, OS_MICRO}, Case{511, OS_MICRO}, Case{512, OS_N88},
                        Case{d88::kNoSignature, OS_N88}}) {
    SCOPED_TRACE(k.signature_at);
    // The volume is always built as Micro and only the signature moves, so the result must follow
    // from the bytes of cluster 0 and not from how the rest of the disk is laid out.
    VolumeWriter disk(Dialect::Micro);
    disk.set_signature(k.signature_at);
    auto img = mounted(disk.build());
    EXPECT_EQ(img->vol().os_type, k.expected);
  }
  VolumeWriter hidden(Dialect::Micro);
  hidden.set_signature(310);
  // The search skips 24 bytes from this 'P' to 324 and so passes over the signature at 310; the
  // mount must show the same skipping as detect_os on its own.
  hidden.cluster(0)[300] = 'P';
  auto img = mounted(hidden.build());
  EXPECT_EQ(img->vol().os_type, OS_N88);
}

// ---------------------------------------------------------------------------------------
// Catalogue

std::string name_of(const CatalogEntry& e) { return std::string(e.name); }
std::string clean_of(const CatalogEntry& e) { return std::string(e.clean_name); }

// Checks that the catalogue is rows 0..count-1 of the records in order, ended by nullptr.
void expect_catalog_shape(const Volume& vol, unsigned count) {
  // ASSERT leaves only this helper, and the calling test goes on to read its rows. The closing
  // nullptr takes one slot more than the entries, so a full directory of 192 needs 193.
  ASSERT_EQ(vol.catalog_count, count);
  for (unsigned i = 0; i < count; ++i) EXPECT_EQ(vol.catalog[i], &vol.records[i]) << i;
  EXPECT_EQ(vol.catalog[count], nullptr);
}

// Messages are left to the caller, because a partial catalogue (result 2) rightly leaves one.
std::unique_ptr<OpenedImage> catalogued(const Bytes& bytes, int expected = 0) {
  auto img = mounted(bytes);
  EXPECT_EQ(img->catalog(), expected);
  return img;
}

TEST(CatalogN88, EmptyDirectory) {
  VolumeWriter disk;
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 0);
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogN88, TypesSizesAndAddressesByAttribute) {
  struct Want {
    const char* name;
    uint8_t attr;
    Bytes content;
    uint8_t type;
    uint16_t start, end, exec;
  };
  const Bytes body(100, 0x3E);
  // For machine language the end address is the file's third builder argument minus one, in 16
  // bits: 0xD000 gives 0xCFFF and 0x0000 wraps to 0xFFFF. The body has only 100 bytes, so the end
  // clearly does not come from the length. The exec address is 0xFFFF here, which the address
  // column leaves out.
  const std::vector<Want> files = {
      {"LETTERTXT", 0x00, Bytes(3000, 'a'), TYPE_ASCII, 0, 0, 0},
      {"GAME  BAS", 0x80, Bytes(300, 0x81), TYPE_BASIC, 0, 0, 0},
      {"MONI", 0x01, d88::n88_machine_file(0xC000, body, 0xD000), TYPE_MACHINE, 0xC000, 0xCFFF, 0xFFFF},
      {"TOP", 0x01, d88::n88_machine_file(0xF000, body, 0x0000), TYPE_MACHINE, 0xF000, 0xFFFF, 0xFFFF},
      {"ZERO", 0x01, d88::n88_machine_file(0x0000, body, 0x0001), TYPE_MACHINE, 0x0000, 0x0000, 0xFFFF},
      {"ODD90", 0x90, Bytes(10, 1), TYPE_UNKNOWN, 0, 0, 0},
      {"ODD81", 0x81, Bytes(10, 1), TYPE_UNKNOWN, 0, 0, 0},
      {"ODD02", 0x02, Bytes(10, 1), TYPE_UNKNOWN, 0, 0, 0},
      {"ODDFF", 0xFF, Bytes(10, 1), TYPE_UNKNOWN, 0, 0, 0},
  };
  VolumeWriter disk;
  std::vector<d88::Placed> placed;
  for (const Want& w : files) placed.push_back(disk.add_file(w.name, w.attr, w.content));
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), static_cast<unsigned>(files.size()));
  for (unsigned i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    const CatalogEntry& e = *img->row(i);
    // The expected name goes through the same padding to nine characters as the entry on disk,
    // since the catalogue keeps trailing spaces in name and drops them only in clean_name.
    auto raw = d88::dir_name(files[i].name);
    EXPECT_EQ(name_of(e), std::string(raw.begin(), raw.end()));
    EXPECT_EQ(e.name[9], '\0');
    EXPECT_EQ(e.attr, files[i].attr);
    EXPECT_EQ(e.first_cluster, placed[i].first_cluster);
    EXPECT_EQ(e.type, files[i].type);
    EXPECT_EQ(e.cluster_count, placed[i].clusters.size());
    EXPECT_EQ(e.size_bytes, chain_bytes(img->vol(), e.first_cluster));
    EXPECT_EQ(e.start_addr, files[i].start);
    EXPECT_EQ(e.end_addr, files[i].end);
    EXPECT_EQ(e.exec_addr, files[i].exec);
  }
  // 3000 - 2048 leaves 952 bytes, which take four sectors, so the size is 3072 and not 3000: the
  // catalogue knows whole sectors only.
  EXPECT_EQ(img->row(0)->size_bytes, 2048u + 4 * 256);  // 3000 bytes: 0xC4
  EXPECT_EQ(img->row(1)->size_bytes, 512u);
  EXPECT_EQ(clean_of(*img->row(1)), "GAME  BAS");
  EXPECT_EQ(clean_of(*img->row(2)), "MONI");
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogN88, OtherAttributesDoNotReadTheFirstCluster) {
  // Attribute 0x90 with a first cluster that cannot be read: not read, no message.
  VolumeWriter disk;
  d88::Placed f = disk.add_file("ODD", 0x90, Bytes(100, 1));
  Image image = disk.to_image();
  // Removes the first sector of the file's first cluster. Only attribute 0x01 needs the addresses
  // stored there, so the entry must be listed as if nothing were wrong.
  d88::remove_sector(image.tracks[f.first_cluster >> 1], d88::cluster_first_r(f.first_cluster));
  auto img = catalogued(d88::build(image));
  expect_catalog_shape(img->vol(), 1);
  EXPECT_EQ(img->row(0)->type, TYPE_UNKNOWN);
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogN88, UnreadableMachineLanguageHeaderEndsAPartialCatalogue) {
  VolumeWriter disk;
  disk.add_file("FIRST", 0x00, Bytes(10, 'x'));
  d88::Placed ml = disk.add_file("MACH", 0x01, d88::n88_machine_file(0xC000, Bytes(10, 0)));
  disk.add_file("AFTER", 0x80, Bytes(10, 0));
  Image image = disk.to_image();
  unsigned t = ml.first_cluster >> 1;
  // The third sector of the cluster. The whole cluster is read for the header, so a missing sector
  // further on is enough to make it fail.
  uint8_t r = static_cast<uint8_t>(d88::cluster_first_r(ml.first_cluster) + 2);
  d88::remove_sector(image.tracks[t], r);
  auto img = catalogued(d88::build(image), 2);
  EXPECT_EQ(img->messages(), (Texts{not_found(ml.first_cluster, t, r)}));
  // The failing entry stays as the last row, with its type and cluster count but zero addresses;
  // AFTER is not listed although its own entry is sound.
  expect_catalog_shape(img->vol(), 2);
  EXPECT_EQ(clean_of(*img->row(0)), "FIRST");
  const CatalogEntry& e = *img->row(1);
  EXPECT_EQ(clean_of(e), "MACH");
  EXPECT_EQ(e.type, TYPE_MACHINE);
  EXPECT_EQ(e.start_addr, 0);
  EXPECT_EQ(e.end_addr, 0);
  EXPECT_EQ(e.exec_addr, 0);
  EXPECT_EQ(e.cluster_count, 1u);
}

TEST(CatalogN88, DeletedEntriesAreLeftOutAndTheEndMarkStops) {
  VolumeWriter disk;
  disk.add_file("A", 0x00, Bytes(10, 1));
  // A first byte of 0x00 marks a deleted entry and 0xFF ends the directory. Bytes 0 to 8 are the
  // name, byte 9 the attribute and byte 10 the first cluster.
  disk.set_dir_raw(1, Bytes{0x00, 'D', 'E', 'L'});
  disk.dir_entry(1)[9] = 0x80;
  disk.add_file("B", 0x80, Bytes(10, 1));  // entry 2
  disk.set_dir_raw(3, Bytes{0xFF});
  disk.set_dir_raw(4, Bytes{'L', 'A', 'T', 'E', ' ', ' ', ' ', ' ', ' ', 0x00, 2});  // after the end
  auto img = catalogued(disk.build());
  // Rows are closed up: B is directory entry 2 but catalogue row 1, so a row number is not a
  // directory index.
  expect_catalog_shape(img->vol(), 2);
  EXPECT_EQ(clean_of(*img->row(0)), "A");
  EXPECT_EQ(clean_of(*img->row(1)), "B");
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogN88, FullDirectoryOf192EntriesWithoutEndMark) {
  VolumeWriter disk;
  // All 192 entries share cluster 2, whose end value 0xC1 gives each of them one sector, 256
  // bytes. Separate files would not fit, as the volume has fewer free clusters than that.
  disk.set_fat(2, 0xC1);
  for (unsigned i = 0; i < 192; ++i) {
    char name[10];
    std::snprintf(name, sizeof name, "F%03u", i);
    disk.add_entry(name, 0x00, 2);
  }
  // Confirms that no slot is left, so the catalogue has to stop by count and not at an end mark.
  // With 16 entries to a sector, 0 to 127 fill sectors 1 to 8 and 128 to 191 fill sectors 9 to 12.
  ASSERT_THROW(disk.free_dir_index(), std::length_error);
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 192);
  EXPECT_EQ(clean_of(*img->row(0)), "F000");
  EXPECT_EQ(clean_of(*img->row(127)), "F127");
  EXPECT_EQ(clean_of(*img->row(128)), "F128");  // sector 9 of track 37
  EXPECT_EQ(clean_of(*img->row(191)), "F191");  // sector 12
  EXPECT_EQ(img->row(191)->size_bytes, 256u);
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogN88, SectorThirteenIsNotPartOfTheDirectory) {
  // Entries 128..191 fill sectors 9..12; whatever follows in sector 13 is not read.
  VolumeWriter disk;
  for (unsigned i = 0; i < 192; ++i) disk.add_entry("X", 0x00, 0xC0);
  // Offset 1024 is the fifth sector of cluster 75, sector 13. Bytes of 'Z' are neither deleted nor
  // an end mark, so if they were read they would show up as entries beyond 192.
  std::memset(disk.cluster(75) + 1024, 'Z', 256);
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 192);
}

TEST(CatalogN88, NamesAreKeptRawAndCleanedSeparately) {
  struct Case {
    // Needs an explicit length where the name contains a zero byte. The literals are split after
    // \x01 because the hex escape would otherwise swallow the C and D that follow.
    std::string raw;  // 9 bytes
    std::string name;
    std::string clean;
  };
  const Case cases[] = {
      {"AB       ", "AB       ", "AB"},
      {"         ", "         ", "         "},
      {std::string("AB\x01" "CD    ", 9), std::string("AB\x01" "CD    ", 9), "AB_CD"},
      {std::string("AB\0CDEFG", 9), "AB", "AB"},
      {"\xb1\xb2\xb3 \x82\xa0   ", "\xb1\xb2\xb3 \x82\xa0   ", "\xb1\xb2\xb3 __"},
      {"A B C D E", "A B C D E", "A B C D E"},
  };
  VolumeWriter disk;
  for (const Case& k : cases) disk.add_entry(k.raw, 0x00, 0xC0);
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 6);
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Reading name as a C string stops at an embedded zero byte, which is why "AB\0CDEFG" is
    // expected as "AB" here.
    EXPECT_EQ(name_of(*img->row(i)), cases[i].name);
    EXPECT_EQ(clean_of(*img->row(i)), cases[i].clean);
  }
}

TEST(CatalogN88, FirstClusterIsUsedUnchecked) {
  // First clusters above 191 measure 0 and are still listed.
  VolumeWriter disk;
  disk.add_entry("HIGH", 0x00, 0xC5);
  disk.add_entry("TOP", 0x80, 0xFF);
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 2);
  EXPECT_EQ(img->row(0)->first_cluster, 0xC5);
  EXPECT_EQ(img->row(0)->size_bytes, 0u);
  EXPECT_EQ(img->row(0)->cluster_count, 0u);
  EXPECT_EQ(img->row(1)->size_bytes, 0u);
}

TEST(Catalog, UnreadableDirectoryLeavesTheCatalogueAsItWas) {
  VolumeWriter good;
  good.add_file("KEEP", 0x00, Bytes(10, 1));
  auto img = catalogued(good.build());
  ASSERT_EQ(img->vol().catalog_count, 1u);

  VolumeWriter bad_disk;
  bad_disk.add_file("OTHER", 0x00, Bytes(10, 1));
  Image bad_image = bad_disk.to_image();
  d88::remove_sector(bad_image.tracks[37], 2);
  OpenedImage bad(d88::build(bad_image));
  ASSERT_EQ(bad.check(), 0);

  // The same volume record, now on the other image (as after Close and Open).
  HostFile* kept = img->vol().image.file;
  img->vol().image.file = bad.file();
  // Mounting succeeds because it reads clusters 0 and 75 only. The missing sector 2 is in cluster
  // 74, which is first needed by the catalogue.
  ASSERT_EQ(img->mount(), 0);
  EXPECT_EQ(img->catalog(), CATALOG_UNREADABLE);
  // bad is declared after img and so is destroyed first; without this line the volume would be
  // left pointing at that image's file.
  img->vol().image.file = kept;
  EXPECT_EQ(img->messages(), (Texts{not_found(74, 37, 2)}));
  expect_catalog_shape(img->vol(), 1);
  EXPECT_EQ(clean_of(*img->row(0)), "KEEP");
}

TEST(Catalog, OsTypeOtherThanOneOrTwoIsAnError) {
  for (int value : {0, 3, 0xFF}) {
    uint8_t os = static_cast<uint8_t>(value);
    SCOPED_TRACE(static_cast<int>(os));
    VolumeWriter disk;
    disk.add_file("A", 0x00, Bytes(10, 1));
    auto img = catalogued(disk.build());
    // Changed after a good catalogue, so the test can also show that the error leaves the earlier
    // rows in place.
    img->vol().os_type = os;
    EXPECT_EQ(img->catalog(), CATALOG_UNREADABLE);
    EXPECT_EQ(img->messages(), (Texts{kOsTypeError}));
    expect_catalog_shape(img->vol(), 1);  // left as it was
    EXPECT_EQ(clean_of(*img->row(0)), "A");
  }
}

TEST(Catalog, ClearCatalogEmptiesIt) {
  VolumeWriter disk;
  disk.add_file("A", 0x00, Bytes(10, 1));
  auto img = catalogued(disk.build());
  clear_catalog(img->vol());
  expect_catalog_shape(img->vol(), 0);
}

TEST(CatalogMicro, LoadAddressDecidesTypeAndAddresses) {
  struct Want {
    const char* name;
    uint16_t load, exec;
    uint8_t attr;
    size_t size;
    uint8_t type;
    uint32_t size_bytes;
    uint16_t start, end, exec_addr;
  };
  // A load address of 0xFFFF means BASIC and any other means machine language, whatever the
  // attribute says. The end is start + size_bytes - 1 in 16 bits, with the size in whole sectors:
  // 0xC000 + 512 - 1 = 0xC1FF for 300 bytes, 0xF000 + 8192 - 1 wraps to 0x0FFF, and an empty file
  // ends one below its start.
  const Want files[] = {
      {"MONITOR", 0xC000, 0xC100, 0x01, 300, TYPE_MACHINE, 512, 0xC000, 0xC1FF, 0xC100},
      {"GAME", 0xFFFF, 0x1234, 0x01, 300, TYPE_BASIC, 512, 0, 0, 0},
      {"ATTRBAS", 0xC000, 0x0000, 0x80, 2048, TYPE_MACHINE, 2048, 0xC000, 0xC7FF, 0x0000},
      {"WRAP", 0xF000, 0xF000, 0x00, 8192, TYPE_MACHINE, 8192, 0xF000, 0x0FFF, 0xF000},
      {"EMPTY", 0xC000, 0xC000, 0x01, 0, TYPE_MACHINE, 0, 0xC000, 0xBFFF, 0xC000},
      {"NOWHERE", 0x0000, 0xFFFF, 0x01, 0, TYPE_MACHINE, 0, 0x0000, 0xFFFF, 0xFFFF},
  };
  VolumeWriter disk(Dialect::Micro);
  for (const Want& w : files) disk.add_micro_file(w.name, w.load, w.exec, Bytes(w.size, 0x55), w.attr);
  auto img = catalogued(disk.build());
  EXPECT_EQ(img->vol().os_type, OS_MICRO);
  expect_catalog_shape(img->vol(), 6);
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(files[i].name);
    const CatalogEntry& e = *img->row(i);
    EXPECT_EQ(clean_of(e), files[i].name);
    EXPECT_EQ(e.attr, files[i].attr);
    EXPECT_EQ(e.type, files[i].type);
    EXPECT_EQ(e.size_bytes, files[i].size_bytes);
    EXPECT_EQ(e.start_addr, files[i].start);
    EXPECT_EQ(e.end_addr, files[i].end);
    EXPECT_EQ(e.exec_addr, files[i].exec_addr);
  }
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogMicro, NeverReadsTheFirstCluster) {
  VolumeWriter disk(Dialect::Micro);
  d88::Placed f = disk.add_micro_file("MACH", 0xC000, 0xC000, Bytes(100, 1));
  Image image = disk.to_image();
  // In this dialect the addresses come from the directory entry, so even a machine language file
  // is listed without reading its content, unlike attribute 0x01 in the N88 dialect.
  d88::remove_sector(image.tracks[f.first_cluster >> 1], d88::cluster_first_r(f.first_cluster));
  auto img = catalogued(d88::build(image));
  expect_catalog_shape(img->vol(), 1);
  EXPECT_EQ(img->row(0)->type, TYPE_MACHINE);
  EXPECT_EQ(img->messages(), Texts{});
}

TEST(CatalogMicro, SkipsDeletedEntriesAndStopsAtTheEnd) {
  VolumeWriter disk(Dialect::Micro);
  disk.add_micro_file("A", 0xFFFF, 0, Bytes(10, 1));
  disk.set_dir_raw(1, Bytes{0x00, 'X'});
  disk.add_micro_file("B", 0x8000, 0x8000, Bytes(10, 1));
  auto img = catalogued(disk.build());
  expect_catalog_shape(img->vol(), 2);
  EXPECT_EQ(clean_of(*img->row(1)), "B");
}

TEST(CatalogMicro, UnreadableDirectoryFails) {
  VolumeWriter disk(Dialect::Micro);
  disk.add_micro_file("A", 0xFFFF, 0, Bytes(10, 1));
  Image image = disk.to_image();
  // Sector 8 is the last one of cluster 74, so the entry in the first sector was readable; the
  // directory cluster is nevertheless refused as a whole, with no partial catalogue.
  d88::remove_sector(image.tracks[37], 8);
  auto img = mounted(d88::build(image));
  EXPECT_EQ(img->catalog(), CATALOG_UNREADABLE);
  EXPECT_EQ(img->messages(), (Texts{not_found(74, 37, 8)}));
}

TEST(TypeLetter, ShowsTheFourTypes) {
  EXPECT_EQ(type_letter(TYPE_UNKNOWN), '?');
  EXPECT_EQ(type_letter(TYPE_MACHINE), 'M');
  EXPECT_EQ(type_letter(TYPE_BASIC), 'B');
  EXPECT_EQ(type_letter(TYPE_ASCII), 'A');
}

// ---------------------------------------------------------------------------------------
// clean_name (volume/names.h)

TEST(CleanName, CutsTrailingSpacesAndReplacesUnshowableBytes) {
  struct Case {
    std::string in, out;
  };
  // Trailing spaces go first, but a name of nothing but spaces is kept. Bytes 0x20 to 0x7F and
  // 0xA1 to 0xDF stay and the others become '_'. 0xA0 is not a space, so it is replaced and not
  // cut.
  const Case cases[] = {
      {"", ""},
      {"AB       ", "AB"},
      {"         ", "         "},
      {" ", " "},
      {" A ", " A"},
      {"A B", "A B"},
      {"A\x01" "B", "A_B"},
      {"\x1f\x20\x7f", "_\x20\x7f"},
      {"\xb1", "\xb1"},
      {"\x7f", "\x7f"},
      {"\x82", "_"},
      {"\xa0", "_"},
      {"\xe0", "_"},
      {"\x80\x9f\xa1\xdf\xff", "__\xa1\xdf_"},
      {"A\x01   ", "A_"},
      {"\x01   ", "_"},
      {"A\xa0", "A_"},
      {"\x82\xa0\x82\xa2", "___\xa2"},  // double-byte characters are not kept whole
  };
  for (const Case& k : cases) {
    // PrintToString escapes control and high bytes, which would garble the trace if printed as
    // they are.
    SCOPED_TRACE(::testing::PrintToString(k.in));
    char buf[16] = {};
    std::memcpy(buf, k.in.data(), k.in.size());
    char out[10];
    // Filled with 'X' so that the terminator must come from clean_name. Ten bytes hold the longest
    // name, nine characters, and its end.
    std::memset(out, 'X', sizeof out);
    clean_name(buf, out);
    EXPECT_EQ(std::string(out), k.out);
  }
}

}  // namespace

TEST(FileListTexts, AddrColumnTypeLettersAndDialects) {
  struct Case {
    uint8_t type;
    uint16_t start, end, exec;
    const char* addr;
  };
  // The exec address is shown only when it is not 0xFFFF. The longest text, "0000-FFFF,00A0", is
  // 14 characters and fits the 16-byte buffer with its terminator.
  const Case cases[] = {
      {TYPE_MACHINE, 0xC000, 0xC017, 0xFFFF, "C000-C017"},
      {TYPE_MACHINE, 0x0000, 0xFFFF, 0x00A0, "0000-FFFF,00A0"},
      {TYPE_BASIC, 0xC000, 0xC017, 0x1234, ""},  // addresses of other types are not shown
      {TYPE_ASCII, 0, 0, 0, ""},
      {TYPE_UNKNOWN, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    CatalogEntry e{};
    e.type = c.type;
    e.start_addr = c.start;
    e.end_addr = c.end;
    e.exec_addr = c.exec;
    char out[16];
    EXPECT_EQ(addr_text(e, out), std::strlen(c.addr));
    EXPECT_STREQ(out, c.addr);
  }
  // Starts from a std::string because adding two plain chars would give an integer sum and not
  // text. Type 7 is outside the four known types and falls back to '?'.
  EXPECT_EQ(std::string(1, type_letter(TYPE_MACHINE)) + type_letter(TYPE_BASIC) + type_letter(TYPE_ASCII) +
                type_letter(TYPE_UNKNOWN) + type_letter(7),
            "MBA??");
  EXPECT_STREQ(dialect_name(OS_N88), "N88-DISK BASIC");
  EXPECT_STREQ(dialect_name(OS_MICRO), "Micro Disk Basic");
  EXPECT_STREQ(dialect_name(0), "N88-DISK BASIC");
}
