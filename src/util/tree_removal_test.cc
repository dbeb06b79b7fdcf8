#include "util/tree_removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/file_descriptor.h"

#include "base/testing/held_calls.h"
#include "base/testing/private_mounts.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using testing::list_folder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The user's folder beside the tree, which no removal may reach.
struct Fixture {
  TempDir dir;
  fs::path user = dir / "user";
  fs::path tree = dir / "tree";
  Fixture() {
    write_file(user / "thesis.txt", "mine");
    write_file(user / "photos" / "wedding.jpg", "also mine");
    write_file(tree / "a" / "b" / "c.bin", "ours");
    write_file(tree / "d.txt", "ours");
  }
  void expect_user_files_kept() const {
    EXPECT_EQ(read_file(user / "thesis.txt"), "mine");
    EXPECT_EQ(read_file(user / "photos" / "wedding.jpg"), "also mine");
  }
};

TEST(TreeRemoval, RemovesAWholeTreeAndOnlyTheLinksInside) {
  Fixture f;
  fs::create_directory_symlink(f.user, f.tree / "a" / "to-user");
  fs::create_symlink(f.user / "thesis.txt", f.tree / "thesis-link");
  EXPECT_TRUE(remove_tree(f.tree));
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.tree)));
  f.expect_user_files_kept();
  EXPECT_TRUE(remove_tree(f.tree)) << "nothing there is nothing left";
}

TEST(TreeRemoval, LeavesWhatIsNotARealFolderAtTheName) {
  Fixture f;
  const fs::path link = f.dir / "link";
  fs::create_directory_symlink(f.user, link);
  const fs::path file = f.dir / "file";
  write_file(file, "a file");
  for (const fs::path& path : {link, link / "", file, f.tree / "."}) {
    EXPECT_FALSE(remove_tree(path)) << path;
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(file), "a file");
  EXPECT_TRUE(fs::exists(f.tree / "d.txt"));
  f.expect_user_files_kept();
}

// A filtered removal judges each file by its place below the tree, reads it where it is, and leaves every folder on
// the way to a file it keeps.
TEST(TreeRemoval, AFilterKeepsTheFilesItRefusesAndTheirFolders) {
  Fixture f;
  write_file(f.tree / "a" / "keep.txt", "theirs");
  std::vector<std::string> judged;
  const auto may_remove = [&](int folder, const std::string& name, const std::string& relative) {
    judged.push_back(relative);
    return read_file(fs::path("/proc/self/fd") / std::to_string(folder) / name) == "ours";
  };
  const FileDescriptor parent{::open(f.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  EXPECT_FALSE(remove_tree_at(parent.get(), "tree", may_remove));
  std::ranges::sort(judged);
  EXPECT_EQ(judged, (std::vector<std::string>{"a/b/c.bin", "a/keep.txt", "d.txt"}));
  EXPECT_EQ(list_folder(f.tree), std::vector<std::string>{"a"});
  EXPECT_EQ(list_folder(f.tree / "a"), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(remove_tree_at(parent.get(), "tree", [](int, const std::string&, const std::string&) { return true; }));
  EXPECT_FALSE(fs::exists(f.tree));
  f.expect_user_files_kept();
}

// A filtered removal, as backups and restores make, judges a link inside as the link it is: the filter is asked
// about the link and about nothing below it, and once the link goes, the folder and file it named stay whole.
TEST(TreeRemoval, AFilteredRemovalJudgesALinkAndNeverFollowsIt) {
  Fixture f;
  fs::create_directory_symlink(f.user, f.tree / "a" / "to-user");
  fs::create_symlink(f.user / "thesis.txt", f.tree / "thesis-link");
  fs::create_symlink(f.dir / "gone", f.tree / "dangling");
  std::vector<std::string> judged;
  const auto may_remove = [&](int, const std::string&, const std::string& relative) {
    judged.push_back(relative);
    return true;
  };
  const FileDescriptor parent{::open(f.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  EXPECT_TRUE(remove_tree_at(parent.get(), "tree", may_remove));
  std::ranges::sort(judged);
  EXPECT_EQ(judged, (std::vector<std::string>{"a/b/c.bin", "a/to-user", "d.txt", "dangling", "thesis-link"}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.tree)));
  f.expect_user_files_kept();
}

// A folder named by its device and inode: another put at its name since stays, whole.
TEST(TreeRemoval, WithAnIdentityRemovesOnlyThatFolder) {
  Fixture f;
  const FileIdentity ours = folder_identity(f.tree).value();
  fs::rename(f.tree, f.dir / "ours");
  fs::rename(f.user, f.tree);
  EXPECT_FALSE(remove_tree(f.tree, ours));
  EXPECT_EQ(read_file(f.tree / "thesis.txt"), "mine");
  EXPECT_EQ(read_file(f.tree / "photos" / "wedding.jpg"), "also mine");
  EXPECT_TRUE(remove_tree(f.dir / "ours", ours));
  EXPECT_FALSE(fs::exists(f.dir / "ours"));
}

// The folder named by its identity swapped for another between the look at its name and its opening: the folder
// opened is judged, so the one swapped in stays whole.
TEST(TreeRemoval, AFolderSwappedInBeforeItIsOpenedStaysWhole) {
  Fixture f;
  const FileIdentity ours = folder_identity(f.tree).value();
  const FileDescriptor parent{::open(f.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  bool swapped = false;
  bool removed = true;
  const std::string refused = testing::run_with_calls_held(
      SYS_openat,
      [&](const testing::SystemCallArguments& call) {
        if (swapped || std::string_view(reinterpret_cast<const char*>(call[1])) != "tree") return;
        fs::rename(f.tree, f.dir / "ours");
        fs::rename(f.user, f.tree);
        swapped = true;
      },
      [&] { removed = remove_tree_at(parent.get(), "tree", ours); });
  if (!refused.empty()) GTEST_SKIP() << refused;
  ASSERT_TRUE(swapped);
  EXPECT_FALSE(removed);
  EXPECT_EQ(read_file(f.tree / "thesis.txt"), "mine");
  EXPECT_EQ(read_file(f.tree / "photos" / "wedding.jpg"), "also mine");
}

// A bind mount shares its drive's device number with everything around it: only the mount id tells it apart.
TEST(TreeRemoval, StopsAtABindMountInsideAndAtOneInItsPlace) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  Fixture f;
  const fs::path inside = f.tree / "a" / "media";
  fs::create_directories(inside);
  const fs::path whole = f.dir / "whole";
  fs::create_directories(whole);
  ASSERT_EQ(::mount(f.user.c_str(), inside.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::mount(f.user.c_str(), whole.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);

  EXPECT_FALSE(remove_tree(f.tree));
  EXPECT_FALSE(remove_tree(whole));
  f.expect_user_files_kept();
  EXPECT_FALSE(fs::exists(f.tree / "d.txt"));
  EXPECT_EQ(list_folder(f.tree), std::vector<std::string>{"a"}) << "only the way to the mount stays";

  ASSERT_EQ(::umount(inside.c_str()), 0);
  ASSERT_EQ(::umount(whole.c_str()), 0);
  f.expect_user_files_kept();
}

}  // namespace
}  // namespace zd
