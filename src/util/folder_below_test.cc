#include "util/folder_below.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "base/testing/private_mounts.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// What stands at a name, and how opening it as a folder of the program's answers; a bind mount of a folder on the
// same drive is told by its mount id.
TEST(FolderBelow, OnlyARealFolderOfTheSameMountOpens) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  TempDir dir;
  write_file(dir / "user" / "thesis.txt", "mine");
  fs::create_directories(dir / "archive" / "folder" / "inside");
  fs::create_directories(dir / "archive" / "mounted");
  write_file(dir / "archive" / "file", "a file");
  fs::create_directory_symlink(dir / "user", dir / "archive" / "link");
  ASSERT_EQ(::mount((dir / "user").c_str(), (dir / "archive" / "mounted").c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);

  const FileDescriptor archive = open_folders_below(dir / "archive", {});
  ASSERT_TRUE(archive.valid());
  const struct {
    const char* name;
    int error;  // 0: opens
  } cases[] = {{"folder", 0}, {"link", ENOTDIR}, {"file", ENOTDIR}, {"mounted", EXDEV}, {"missing", ENOENT}};
  for (const auto& c : cases) {
    errno = 0;
    const FileDescriptor opened = open_folder_below(archive.get(), c.name);
    const int error = opened.valid() ? 0 : errno;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_TRUE(open_folders_below(dir / "archive", {"folder", "inside"}).valid());
  EXPECT_FALSE(open_folders_below(dir / "archive", {"mounted", "photos"}).valid());
  EXPECT_FALSE(open_or_make_folder_below(archive.get(), "link", 0700).valid());
  EXPECT_FALSE(fs::exists(dir / "user" / "link"));
  EXPECT_TRUE(open_or_make_folder_below(archive.get(), "made", 0700).valid());
  EXPECT_EQ(fs::status(dir / "archive" / "made").permissions(), fs::perms::owner_all);
  ASSERT_EQ(::umount((dir / "archive" / "mounted").c_str()), 0);
}

// A file swapped in at the name after it was judged is not the one judged: it stays.
TEST(FolderBelow, OnlyTheEntryJudgedIsRemoved) {
  TempDir dir;
  write_file(dir / "copy", "ours");
  const FileDescriptor folder = open_folders_below(dir.path(), {});
  struct stat judged {};
  ASSERT_EQ(::fstatat(folder.get(), "copy", &judged, AT_SYMLINK_NOFOLLOW), 0);
  fs::rename(dir / "copy", dir / "aside");
  write_file(dir / "copy", "the user's");
  EXPECT_FALSE(remove_judged_entry(folder.get(), "copy", judged));
  EXPECT_EQ(read_file(dir / "copy"), "the user's");
  fs::remove(dir / "copy");
  fs::rename(dir / "aside", dir / "copy");
  EXPECT_TRUE(remove_judged_entry(folder.get(), "copy", judged));
  EXPECT_FALSE(fs::exists(dir / "copy"));
  EXPECT_TRUE(remove_judged_entry(folder.get(), "copy", judged)) << "gone is gone";
}

// A folder a record names goes with all it holds only while it holds the record's token; one put at its name since,
// with another token or none, keeps everything, and an empty one (a kill just after it was made) goes.
TEST(FolderBelow, OnlyTheFolderWithItsTokenIsRemovedWhole) {
  TempDir dir;
  const FileDescriptor folder = open_folders_below(dir.path(), {});
  const FolderToken ours = new_folder_token();
  const FolderToken another = new_folder_token();
  write_file(dir / "theirs" / std::string(kFolderTokenName), another.text);
  write_file(dir / "theirs" / "photo.jpg", "theirs");
  write_file(dir / "untokened" / "photo.jpg", "the user's");
  fs::create_directory(dir / "empty");
  write_file(dir / "ours" / std::string(kFolderTokenName), ours.text);
  write_file(dir / "ours" / "package.qvn", "ours");

  EXPECT_FALSE(remove_own_folder(folder.get(), "theirs", kFolderTokenName, ours.digest));
  EXPECT_FALSE(remove_own_folder(folder.get(), "untokened", kFolderTokenName, ours.digest));
  EXPECT_EQ(read_file(dir / "theirs" / "photo.jpg"), "theirs");
  EXPECT_EQ(read_file(dir / "untokened" / "photo.jpg"), "the user's");
  EXPECT_TRUE(remove_own_folder(folder.get(), "empty", kFolderTokenName, ours.digest));
  EXPECT_TRUE(remove_own_folder(folder.get(), "ours", kFolderTokenName, ours.digest));
  EXPECT_EQ(testing::list_folder(dir.path()), (std::vector<std::string>{"theirs", "untokened"}));
}

}  // namespace
}  // namespace zd
