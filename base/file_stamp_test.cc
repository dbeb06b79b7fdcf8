#include "base/file_stamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace zd {
namespace {

// A stamp is settled once the clock files are stamped by has moved past both of its times.
TEST(FileStamp, SettledOnceTheClockMovedPastBothTimes) {
  const timespec past{1'000'000, 0};
  const timespec ahead{std::numeric_limits<std::int32_t>::max(), 0};
  EXPECT_TRUE(settled(FileStamp{.modified = past, .changed = past}));
  EXPECT_FALSE(settled(FileStamp{.modified = ahead, .changed = past}));
  EXPECT_FALSE(settled(FileStamp{.modified = past, .changed = ahead}));
}

}  // namespace
}  // namespace zd
