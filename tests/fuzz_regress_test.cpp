// Inputs that fuzzing (tests/fuzz) found to break the core, each kept as a small fixture
// of its own. The fuzz targets themselves are built separately with clang; these run in
// the normal suite on every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/render.h"
#include "tests/builder/d88_builder.h"
#include "tests/builder/test_volume.h"
#include "tests/fuzz/fuzz_images.h"
#include "volume/volume.h"

using d88::Bytes;
using d88::OpenedImage;

namespace {

// Track 37 claims 65535 headers and every sector of the volume lies behind 2000 headers of
// zeros; 192 machine-language entries share one chain of 10 clusters. Every sector search
// used to walk all 2000 headers again (seconds for the catalogue and the views of this
// 64 KB file); a track is now walked once per mount. The results are the same as before.
TEST(FuzzRegress, LongHeaderWalkBehindEverySector) {
  OpenedImage img(d88::long_walk_image(2000, 10));
  ASSERT_EQ(img.check(), 0);
  ASSERT_EQ(img.mount(), 0);
  ASSERT_EQ(img.catalog(), 0);
  EXPECT_TRUE(img.messages().empty());
  ASSERT_EQ(img.vol().catalog_count, 192u);
  for (unsigned i = 0; i < 192; ++i) {
    const CatalogEntry& e = *img.row(i);
    EXPECT_EQ(e.cluster_count, 10u);
    EXPECT_EQ(e.size_bytes, 10u * 2048);
    EXPECT_EQ(e.start_addr, 0xC000);
    EXPECT_EQ(e.end_addr, 0xC7FF);
  }
  const CatalogEntry& last = *img.row(191);
  std::vector<uint8_t> content(last.size_bytes);
  ASSERT_EQ(read_chain(img.vol(), last.first_cluster, content.data(), last.size_bytes), 0);
  for (size_t i = 4; i < content.size(); ++i)
    ASSERT_EQ(content[i], static_cast<uint8_t>(i / 256)) << i;
}

// What a track's search found is kept only until the next mount: the same Volume mounted
// on another image (as after Close and Open) reads that image's sectors, and its missing
// sector is reported.
TEST(FuzzRegress, SearchResultsDoNotOutliveTheMount) {
  d88::VolumeWriter first;
  first.add_file("ONE", 0x00, Bytes(100, 0x11));
  d88::VolumeWriter second;
  second.add_file("TWO", 0x00, Bytes(100, 0x22));
  d88::Image damaged = second.to_image();
  d88::remove_sector(damaged.tracks[0], 3);

  OpenedImage a(first.build());
  OpenedImage b(second.build());
  OpenedImage c(d88::build(damaged));
  ASSERT_EQ(a.check(), 0);
  ASSERT_EQ(b.check(), 0);
  ASSERT_EQ(c.check(), 0);
  ASSERT_EQ(a.mount(), 0);
  ASSERT_EQ(a.catalog(), 0);
  uint8_t buf[256];  // one sector: the chain of a 100-byte file
  ASSERT_EQ(read_chain(a.vol(), 2, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 0x11);

  HostFile* kept = a.vol().image.file;
  a.vol().image.file = b.file();
  ASSERT_EQ(a.mount(), 0);
  ASSERT_EQ(a.catalog(), 0);
  ASSERT_EQ(read_chain(a.vol(), 2, buf, sizeof buf), 0);
  EXPECT_EQ(buf[0], 0x22);
  EXPECT_EQ(std::string(a.row(0)->clean_name), "TWO");

  a.messages().clear();
  a.vol().image.file = c.file();
  EXPECT_EQ(a.mount(), MOUNT_IPL_UNREADABLE);
  EXPECT_EQ(a.messages().front(), "read_cl(): Sector not found CL=0 TR=0 R=3");
  a.vol().image.file = kept;
}

// One walk serves both clusters of a track. Track 37 claims 65535 headers, holds R 9..16
// and then R 1..7, and the file ends inside the header after them: cluster 75 is read
// whole, cluster 74 fails without a message (its sector 8 lies behind the cut) and keeps
// sectors 1..7; asked again, both give the same.
TEST(FuzzRegress, WalkCutShortServesTheSectorsBeforeTheCut) {
  d88::Image img;
  d88::Track& track = img.tracks[37];
  for (unsigned r : {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7})
    track.records.push_back(d88::sector(18, 1, static_cast<uint8_t>(r), static_cast<uint8_t>(r)));
  track.records[0].count = 65535;
  img.tail = Bytes(8, 0x00);  // half a header
  OpenedImage file(d88::build(img));
  ASSERT_EQ(file.check(), 0);
  load_track_table(file.vol());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<uint8_t> dest(kClusterSize, 0xAA);
    ASSERT_EQ(read_cl(file.vol(), 75, dest.data()), 0);
    for (unsigned i = 0; i < kClusterSize; ++i) ASSERT_EQ(dest[i], 9 + i / 256) << i;
    std::fill(dest.begin(), dest.end(), 0xAA);
    EXPECT_EQ(read_cl(file.vol(), 74, dest.data()), 1);
    for (unsigned i = 0; i < 7 * 256; ++i) ASSERT_EQ(dest[i], 1 + i / 256) << i;
    EXPECT_TRUE(file.messages().empty());
  }
}

}  // namespace
