/*
 * Checks that a second lock on one folder fails while the first descriptor is open and succeeds
 * after reset, and that a missing folder reports the system's error text.
 */
#include "shell/instance_lock.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

TEST(InstanceLock, OnlyOneHolderAtATime) {
  testing::TempDir dir;
  auto first = lock_instance(dir.path());
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(lock_instance(dir.path()).error(), "it is already running in another session");
  first->reset();
  EXPECT_TRUE(lock_instance(dir.path()));
}

TEST(InstanceLock, AMissingFolderIsASystemError) {
  testing::TempDir dir;
  EXPECT_EQ(lock_instance(dir / "missing").error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zd
