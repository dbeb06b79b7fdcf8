/*
 * Tests write_atomic and write_atomic_from. A target is created along with any missing folders and
 * then replaced whole. A failure at the rename or in the caller's writer leaves the old target as
 * it was and no temporary sibling behind. Bad targets report the system's error text. Each test
 * works in its own TempDir, and folder listings confirm that nothing else was left beside the
 * target.
 */
#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include "base/file_sync.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using testing::list_folder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(WriteAtomic, CreatesMissingFoldersAndReplacesContent) {
  TempDir dir;
  const auto target = dir / "a" / "b" / "index.json";
  ASSERT_TRUE(write_atomic(target, "first"));
  EXPECT_EQ(read_file(target), "first");
  ASSERT_TRUE(write_atomic(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  // Only the target remains after two writes, so each write's temporary sibling was renamed away
  // or removed.
  EXPECT_EQ(list_folder(target.parent_path()), std::vector<std::string>{"index.json"});
}

TEST(WriteAtomic, FailedWriteKeepsTheTargetAndLeavesNoTemporaryFile) {
  TempDir dir;
  // A folder in the target's place makes the final rename fail.
  std::filesystem::create_directories(dir / "index.json" / "inside");
  const auto result = write_atomic(dir / "index.json", "new");
  ASSERT_FALSE(result);
  // The text is the system's message followed by its errno in the "(os error N)" form.
  EXPECT_EQ(result.error(), "Is a directory (os error 21)");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"index.json"});
  EXPECT_EQ(list_folder(dir / "index.json"), std::vector<std::string>{"inside"});
}

// Content made while it is written: a failure on the way keeps the old content and leaves no temporary file.
TEST(WriteAtomic, ContentWrittenByTheCallerOrItsFailure) {
  TempDir dir;
  const auto target = dir / "index.json";
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // The writer receives an open descriptor to fill, and the Status it returns decides whether its
  // bytes replace the target.
  ASSERT_TRUE(write_atomic_from(target, [&](int fd) { return write_all(fd, bytes("ab")); }));
  EXPECT_EQ(read_file(target), "ab");
  // This writer puts some bytes down and then fails: its error comes back unchanged, and the
  // partial "c" never reaches the target.
  const auto failed = write_atomic_from(target, [&](int fd) -> Status {
    (void)write_all(fd, bytes("c"));
    return fail("No space left on device (os error 28)");
  });
  EXPECT_EQ(failed.error(), "No space left on device (os error 28)");
  EXPECT_EQ(read_file(target), "ab");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"index.json"});
}

TEST(WriteAtomic, RefusesATargetWithoutParent) {
  EXPECT_EQ(write_atomic("/", "x").error(), "The Archive folder is not valid.");
  EXPECT_EQ(write_atomic("", "x").error(), "The Archive folder is not valid.");
}

TEST(WriteAtomic, ReportsAnUncreatableFolder) {
  TempDir dir;
  write_file(dir / "file", "x");
  // A plain file standing where a folder has to be made stops the folder creation with ENOTDIR.
  EXPECT_EQ(write_atomic(dir / "file" / "sub" / "t.json", "x").error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace zd
