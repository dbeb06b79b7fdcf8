/*
 * Tests for `allow_read`. One canonical entry is kept per file however it is spelled, paths that
 * don't resolve are skipped, a folder grant covers only the folder, and a failed holder leaves the
 * list poisoned. Afterwards, later grants are dropped and `with_paths` answers false without
 * running.
 */
#include "access/read_allow_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "access/granted_paths_for_tests.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using testing::granted;

TEST(AllowRead, KeepsOneCanonicalEntryPerFile) {
  testing::TempDir dir;
  testing::write_file(dir / "a" / "photo.jpg", "x");
  std::filesystem::create_directory_symlink(dir / "a", dir / "link");
  const auto canonical = std::filesystem::canonical(dir / "a" / "photo.jpg");

  ReadAllowList list;
  allow_read(list, dir / "a" / "photo.jpg");
  // Through the link and through `..`, the file resolves to the same canonical path, so the set
  // keeps a single entry.
  allow_read(list, dir / "link" / "photo.jpg");
  allow_read(list, dir / "a" / ".." / "a" / "photo.jpg");
  EXPECT_EQ(granted(list), ReadAllowList::Paths{canonical});
}

TEST(AllowRead, SkipsPathsThatDoNotResolve) {
  testing::TempDir dir;
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  ReadAllowList list;
  allow_read(list, dir / "missing.jpg");
  allow_read(list, dir / "dangling");
  // A dangling link, a missing file and an empty path all fail to resolve, so nothing is added.
  allow_read(list, "");
  EXPECT_TRUE(granted(list).empty());
}

TEST(AllowRead, AGrantedFolderIsOnlyTheFolder) {
  testing::TempDir dir;
  testing::write_file(dir / "folder" / "inside.txt", "x");
  ReadAllowList list;
  allow_read(list, dir / "folder");
  const auto paths = granted(list);
  EXPECT_TRUE(paths.contains(std::filesystem::canonical(dir / "folder")));
  // The folder's contents are not added by granting the folder.
  EXPECT_FALSE(paths.contains(std::filesystem::canonical(dir / "folder" / "inside.txt")));
}

TEST(AllowRead, AFailedHolderPoisonsTheListForGood) {
  testing::TempDir dir;
  testing::write_file(dir / "one.txt", "1");
  testing::write_file(dir / "two.txt", "2");
  ReadAllowList list;
  allow_read(list, dir / "one.txt");

  EXPECT_THROW(list.with_paths([](ReadAllowList::Paths&) { throw std::runtime_error("holder failed"); }),
               std::runtime_error);

  // The grant is dropped: the poisoned list runs no action, and `allow_read` swallows the failure.
  allow_read(list, dir / "two.txt");  // dropped silently
  bool looked = false;
  // The action never runs, and the answer is false.
  EXPECT_FALSE(list.with_paths([&](ReadAllowList::Paths&) { looked = true; }));
  EXPECT_FALSE(looked);
}

}  // namespace
}  // namespace zd
