#include "archive/archive_lock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "archive/archive_root.h"
#include "archive/testing/other_program.h"
#include "base/testing/temp_dir.h"
#include "util/app_data_dir.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
using testing::free_for_others;
using testing::OtherProgram;
using zd::testing::TempDir;

TEST(ArchiveLock, ASecondProgramIsRefusedTheFolderUntilTheFirstLetsGo) {
  TempDir dir;
  const fs::path first_folder = dir / "first";
  const fs::path own_folder = dir / "own";
  fs::create_directories(first_folder);
  fs::create_directories(own_folder);
  std::optional<ArchiveFolderHold> hold;
  {
    const OtherProgram first(first_folder);
    ASSERT_TRUE(first.held());
    EXPECT_EQ(hold_archive_folder(first_folder).error(),
              "The Archive folder " + first_folder.native() +
                  " is in use by another ZizaroduDava that is running, so it was left untouched.");
    auto held = hold_archive_folder(own_folder);
    ASSERT_TRUE(held);
    hold.emplace(std::move(*held));
    EXPECT_EQ(follow_archive_folder(first_folder).error(), archive_in_use_text(first_folder));
    // A refused move keeps the folder held before.
    EXPECT_FALSE(free_for_others(own_folder));
  }
  EXPECT_TRUE(follow_archive_folder(first_folder));
  EXPECT_FALSE(free_for_others(first_folder));
  EXPECT_TRUE(free_for_others(own_folder));
}

// A hold ends with its holder, which every test is: the folder is free again, and a root that changes afterwards is
// not held.
TEST(ArchiveLock, AHoldEndsWithItsHolder) {
  TempDir dir;
  const fs::path first = dir / "first";
  const fs::path later = dir / "later";
  fs::create_directories(first);
  fs::create_directories(later);
  {
    const auto hold = hold_archive_folder(first);
    ASSERT_TRUE(hold);
    EXPECT_FALSE(free_for_others(first));
  }
  EXPECT_TRUE(free_for_others(first));
  ASSERT_TRUE(follow_archive_folder(later));
  EXPECT_TRUE(free_for_others(later));
}

// A command keeps the folder it started in held while the hold moves on, and the hold may come back to it meanwhile.
TEST(ArchiveLock, AFolderInUseStaysHeldUntilItsLastUseEnds) {
  TempDir dir;
  const fs::path first = dir / "first";
  const fs::path chosen = dir / "chosen";
  fs::create_directories(first);
  fs::create_directories(chosen);
  const auto hold = hold_archive_folder(first);
  ASSERT_TRUE(hold);
  {
    const ArchiveFolderUse working;
    ASSERT_TRUE(follow_archive_folder(chosen));
    EXPECT_FALSE(free_for_others(first));
    ASSERT_TRUE(follow_archive_folder(first));
    EXPECT_TRUE(free_for_others(chosen));
    ASSERT_TRUE(follow_archive_folder(chosen));
    EXPECT_FALSE(free_for_others(first));
  }
  EXPECT_TRUE(free_for_others(first));
  EXPECT_FALSE(free_for_others(chosen));
}

TEST(ArchiveLock, TheHoldFollowsTheArchiveRootAsItChanges) {
  TempDir dir;
  const char* saved = ::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved_data_home = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const auto data_dir = app_data_dir();
  ASSERT_TRUE(data_dir) << data_dir.error();
  const fs::path chosen = dir / "chosen";
  fs::create_directories(chosen);
  ASSERT_TRUE(write_archive_location(*data_dir, chosen));
  const auto hold = hold_archive_folder(archive_root().value());
  ASSERT_TRUE(hold);
  EXPECT_FALSE(free_for_others(chosen));

  // The chosen folder's drive goes away: the default root answers, and the hold moves to it.
  fs::rename(chosen, dir / "away");
  EXPECT_EQ(archive_root().value(), *data_dir / "archive");
  EXPECT_FALSE(free_for_others(*data_dir / "archive"));
  EXPECT_TRUE(free_for_others(dir / "away"));

  // It comes back while another program holds it.
  fs::rename(dir / "away", chosen);
  {
    const OtherProgram other(chosen);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(archive_root().error(), archive_in_use_text(chosen));
  }
  EXPECT_EQ(archive_root().value(), chosen);
  EXPECT_FALSE(free_for_others(chosen));

  if (saved_data_home) {
    ::setenv("XDG_DATA_HOME", saved_data_home->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace zd::archive
