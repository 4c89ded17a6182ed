// The D88 builder itself: the sample disks, the benchmark corpus and the fuzz seeds rely
// on its bytes, so its two ways of making an image must agree and say what they did.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tests/builder/d88_builder.h"

using d88::Bytes;

namespace {

// Reads low byte first; off + 1 must lie inside b, so the tests assert the image size before they
// read.
uint16_t at16(const Bytes& b, size_t off) { return static_cast<uint16_t>(b[off] | (b[off + 1] << 8)); }
// The high half is widened to unsigned before the shift, because a value such as 0xDEAD shifted by
// 16 does not fit a signed int.
uint32_t at32(const Bytes& b, size_t off) {
  return static_cast<uint32_t>(at16(b, off)) | (static_cast<uint32_t>(at16(b, off + 2)) << 16);
}

TEST(D88Builder, FastVolumeImageEqualsTheRecordByRecordOne) {
  for (d88::Dialect dialect : {d88::Dialect::N88, d88::Dialect::Micro}) {
    d88::VolumeWriter disk(dialect);
    disk.disk_name = "SAME BYTES";
    disk.write_protect = 0x10;
    disk.add_file("A", 0x80, Bytes(5000, 0x41));
    disk.add_micro_file("B", 0xC000, 0xC010, Bytes(100, 0x42));
    disk.set_fat(150, 0x33);
    // Cluster 75 is the second half of track 37, sectors 9 to 16. Byte 1100 falls in its fifth
    // sector (1100 / 256 = 4), hence sector 13.
    disk.cluster(75)[1100] = 0x5A;  // sector 13
    Bytes fast = disk.build();
    ASSERT_EQ(fast.size(), d88::kFull2DSize);
    EXPECT_EQ(fast, d88::build(disk.to_image()));
    EXPECT_EQ(at32(fast, 0x1C), d88::kFull2DSize);
    EXPECT_EQ(fast[0x1A], 0x10);
    EXPECT_EQ(std::memcmp(fast.data(), "SAME BYTES", 10), 0);
    // Track t at 0x2B0 + t * 16 * 272; sector 14 of track 37 holds the FAT.
    for (unsigned t = 0; t < 80; ++t) EXPECT_EQ(at32(fast, 0x20 + 4 * t), 0x2B0u + t * 16 * 272);
    // A record is a 16-byte header and 256 data bytes, 272 in all. Thirteen records precede sector
    // 14, so fat is 688 + 161024 + 3536 = 165248, and the FAT byte of cluster c is at fat + 16 +
    // c.
    size_t fat = 0x2B0 + 37 * 16 * 272 + 13 * 272;
    EXPECT_EQ(fast[fat + 2], 14);               // R
    EXPECT_EQ(at16(fast, fat + 4), 16);         // sector count
    EXPECT_EQ(at16(fast, fat + 14), 256);       // data size
    EXPECT_EQ(fast[fat + 16 + 74], 0xFE);
    EXPECT_EQ(fast[fat + 16 + 75], 0xFE);
    EXPECT_EQ(fast[fat + 16 + 150], 0x33);
    EXPECT_EQ(fast[fat + 272 + 16 + 150], 0x33);  // copy in sector 15
    bool micro = std::memcmp(disk.cluster(0) + 256, d88::kMicroSignature, 24) == 0;
    EXPECT_EQ(micro, dialect == d88::Dialect::Micro);
  }
}

TEST(D88Builder, RawRecordsAreWrittenAsToldAndTruncationKeepsTheHeader) {
  d88::Image img;
  img.media = 0x20;
  d88::SectorRecord odd = d88::sector_with(1, 0, 7, 2, Bytes(3, 0x99));
  // The count and the data size contradict the real record of three bytes on purpose: the builder
  // must write both as given.
  odd.count = 65535;
  odd.data_size = 0x1234;
  img.tracks[2].records.push_back(odd);
  img.tracks[2].records.push_back(d88::sector(1, 0, 1));
  // Track 5 has no records, yet an offset set by hand must still reach the track table.
  img.track_offset[5] = 0xDEADBEEF;
  img.tail = Bytes(10, 0x77);
  d88::Layout layout;
  Bytes b = d88::build(img, &layout);
  ASSERT_EQ(b.size(), 0x2B0u + 16 + 3 + 16 + 256 + 10);
  EXPECT_EQ(layout.full_size, b.size());
  EXPECT_EQ(at32(b, 0x1C), b.size());
  EXPECT_EQ(b[0x1B], 0x20);
  EXPECT_EQ(at32(b, 0x20 + 4 * 0), 0u);  // left out
  EXPECT_EQ(at32(b, 0x20 + 4 * 2), 0x2B0u);
  EXPECT_EQ(at32(b, 0x20 + 4 * 5), 0xDEADBEEFu);
  ASSERT_EQ(layout.record_offset[2].size(), 2u);
  size_t r0 = layout.record_offset[2][0];
  size_t r1 = layout.record_offset[2][1];
  // The next record follows the three bytes really written, not the 0x1234 the header declares.
  EXPECT_EQ(r1, r0 + 16 + 3);
  EXPECT_EQ(b[r0 + 2], 7);
  EXPECT_EQ(b[r0 + 3], 2);
  EXPECT_EQ(at16(b, r0 + 4), 65535);
  EXPECT_EQ(at16(b, r0 + 14), 0x1234);
  EXPECT_EQ(at16(b, r1 + 4), 2);  // automatic: the records of the track
  EXPECT_EQ(at16(b, r1 + 14), 256);
  EXPECT_EQ(b.back(), 0x77);

  // The cut falls five bytes into the second record's header, which leaves 688 + 19 + 5 = 712
  // bytes.
  img.truncate_at = static_cast<int64_t>(r1 + 5);
  Bytes cut = d88::build(img);
  ASSERT_EQ(cut.size(), r1 + 5);
  EXPECT_EQ(at32(cut, 0x1C), cut.size());
  EXPECT_EQ(std::memcmp(cut.data(), b.data(), 0x1C), 0);
  // The comparison skips 0x1C to 0x1F, the disk size, as the only field that follows the cut.
  EXPECT_EQ(std::memcmp(cut.data() + 0x20, b.data() + 0x20, cut.size() - 0x20), 0);
  // A disk size set by hand wins over the computed one, even with the truncation still in force.
  img.disk_size = 348848;
  EXPECT_EQ(at32(d88::build(img), 0x1C), 348848u);
}

TEST(D88Builder, ChainsEndWithTheSectorsUsedAndEntriesHoldTheirFields) {
  struct Case {
    size_t size;
    size_t clusters;
    uint8_t end;
  };
  // The end value is 0xC0 plus the sectors used in the last cluster, which holds eight sectors of
  // 256 bytes. For 5000 bytes, two full clusters take 4096 and the remaining 904 need four
  // sectors, giving 0xC4. An empty file still occupies one cluster, with 0xC0.
  const Case cases[] = {{0, 1, 0xC0},    {1, 1, 0xC1},    {256, 1, 0xC1},   {257, 1, 0xC2},
                        {2048, 1, 0xC8}, {2049, 2, 0xC1}, {5000, 3, 0xC4}, {16384, 8, 0xC8}};
  d88::VolumeWriter disk(d88::Dialect::Micro);
  unsigned index = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    // Every case goes onto the same disk under the same name, so duplicates must be accepted and
    // each gets the next directory slot.
    d88::Placed p = disk.add_micro_file("F", 0x1234, 0x5678, Bytes(k.size, 1), 0x07);
    EXPECT_EQ(p.dir_index, index++);
    ASSERT_EQ(p.clusters.size(), k.clusters);
    EXPECT_EQ(p.end_value, k.end);
    for (size_t i = 0; i + 1 < p.clusters.size(); ++i) EXPECT_EQ(disk.fat(p.clusters[i]), p.clusters[i + 1]);
    // Clusters 0 and 1 (track 0) and 74 and 75 (the directory track) must not be handed out to
    // files.
    for (uint8_t c : p.clusters) EXPECT_TRUE(c >= 2 && c < 160 && c != 74 && c != 75) << int(c);
    const uint8_t* e = disk.dir_entry(p.dir_index);
    EXPECT_EQ(e[0], 'F');
    EXPECT_EQ(e[8], ' ');
    EXPECT_EQ(e[9], 0x07);
    EXPECT_EQ(e[10], p.first_cluster);
    EXPECT_EQ(e[11] | (e[12] << 8), 0x1234);
    EXPECT_EQ(e[13] | (e[14] << 8), 0x5678);
  }
  // The slot after the last entry still holds 0xFF.
  EXPECT_EQ(disk.dir_entry(index)[0], 0xFF);
  EXPECT_THROW(disk.add_file("TEN CHARS!", 0x00, Bytes()), std::invalid_argument);
  // The data would fill all 160 clusters, but files cannot have the reserved ones, so it does not
  // fit.
  EXPECT_THROW(disk.add_file("HUGE", 0x00, Bytes(160 * 2048, 0)), std::length_error);
}

}  // namespace
