// What both host layers share of reading an input whole: the buffer grows to one byte past
// kHostInputLimit and no further, so an input past the limit is told, never read on.
#include <gtest/gtest.h>

#include <cstdlib>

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
