// What both host layers share of reading an input whole: the buffer grows to one byte past
// kHostInputLimit and no further, so an input past the limit is told, never read on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/read_window.h"

TEST(HostInput, TheBufferGrowsToOneBytePastTheLimitAndStops) {
  uint8_t* buf = nullptr;
  size_t cap = 0;
  ASSERT_EQ(host_input_room(buf, cap), HOST_OK);
  EXPECT_EQ(cap, 64u * 1024);
  ASSERT_EQ(host_input_room(buf, cap), HOST_OK);
  EXPECT_EQ(cap, 128u * 1024);
  unsigned steps = 0;
  while (cap <= kHostInputLimit && steps < 64) {
    ASSERT_EQ(host_input_room(buf, cap), HOST_OK);
    ++steps;
  }
  EXPECT_EQ(cap, kHostInputLimit + 1);
  EXPECT_EQ(host_input_room(buf, cap), HOST_ERR_TOO_LARGE);
  EXPECT_EQ(cap, kHostInputLimit + 1);
  std::free(buf);
}

// Reads at an offset through a file's window: every read gives the file's own bytes, as
// many as it holds there; the first small read at the start fills the window from there,
// and the reads of the first bytes after it cost no read of the system.
TEST(HostInput, ReadsAtAnOffsetGiveTheFilesBytesAndTheFirstBytesComeFromTheWindow) {
  struct Step {
    uint64_t at;
    size_t n;
    size_t got;       // bytes it gives
    unsigned reads;   // reads of the system it makes
  };
  struct Case {
    const char* what;
    size_t file;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a D88 file's header, track table and first records",
       20000,
       {{0, 64, 64, 1}, {0, 48, 48, 0}, {32, 640, 640, 0}, {688, 2176, 2176, 0}, {8000, 400, 400, 1},
        {100, 8192, 8192, 1}, {8191, 1, 1, 0}, {8192, 1, 1, 1}, {19990, 100, 10, 1}, {20000, 5, 0, 0}}},
      {"a file shorter than the window", 100, {{0, 64, 64, 1}, {50, 200, 50, 0}, {99, 1, 1, 0}, {100, 1, 0, 0}}},
      {"a first read elsewhere", 20000, {{4096, 16, 16, 1}, {4096, 16, 16, 1}, {0, 16, 16, 1}, {4096, 16, 16, 0}}},
      {"a first read at the start as large as the window", 20000, {{0, 8192, 8192, 1}, {0, 16, 16, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file(c.file);
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 7 + i / 256);
    unsigned reads = 0;
    auto read_at = [&](uint8_t* d, size_t k, uint64_t off) {
      ++reads;
      const size_t got = off >= file.size() ? 0 : std::min(k, file.size() - static_cast<size_t>(off));
      if (got) std::memcpy(d, file.data() + off, got);
      return got;
    };
    ReadWindow rw;
    rw.reset(file.size());
    std::vector<uint8_t> window(kReadWindow);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(s.at);
      std::vector<uint8_t> dest(s.n + 1, 0xEE);
      reads = 0;
      ASSERT_EQ(rw.read_at_offset(window.data(), window.size(), s.at, dest.data(), s.n, read_at), s.got);
      EXPECT_EQ(reads, s.reads);
      EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + static_cast<long>(s.got), file.begin() + static_cast<long>(s.at)));
      EXPECT_EQ(dest[s.got], 0xEE);  // nothing past what it gave
    }
  }
}
