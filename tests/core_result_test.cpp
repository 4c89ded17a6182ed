// The core's results tell their outcomes apart by value (host/result.h).
#include <gtest/gtest.h>

#include <set>

#include "host/result.h"

TEST(CoreResults, EachFailureHasAValueOfItsOwn) {
  const int failures[] = {CORE_FAILED,        CATALOG_MACHINE_HEADER, FAT_UNREADABLE, FAT_NOT_DISK_BASIC,
                          CATALOG_UNREADABLE, WRITE_FAILED,           WRITE_EXISTS};
  const std::set<int> values(std::begin(failures), std::end(failures));
  EXPECT_EQ(values.size(), sizeof failures / sizeof failures[0]);
  EXPECT_EQ(values.count(0), 0u);
  // mount_disk's three results are the Windows program's: 1, 3 and 4.
  EXPECT_EQ(MOUNT_IPL_UNREADABLE, 1);
  EXPECT_EQ(FAT_UNREADABLE, 3);
  EXPECT_EQ(FAT_NOT_DISK_BASIC, 4);
}
