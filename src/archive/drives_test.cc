#include "archive/drives.h"

#include <gtest/gtest.h>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "base/testing/temp_dir.h"
#include "base/testing/tmpfs_drive.h"

namespace zd::archive {
namespace {

using testing::TempDir;
using testing::TmpfsDrive;

Archive archive_on(std::string id, std::optional<std::string> storage_path) {
  Archive archive;
  archive.id = std::move(id);
  archive.name = "A";
  archive.collection_id = "c1";
  archive.created_at = "t";
  archive.storage_path = std::move(storage_path);
  return archive;
}

Asset asset_in(std::string id, std::string archive_id) {
  Asset asset;
  asset.id = std::move(id);
  asset.collection_id = "c1";
  asset.archive_id = std::move(archive_id);
  return asset;
}

// A second drive: connected and writable, then read-only, then unplugged.
TEST(Drives, FollowASecondDriveThroughItsStates) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const std::filesystem::path storage = drive->path() / "Storage";
  std::filesystem::create_directories(storage);
  TempDir root;
  std::vector<Archive> archives{archive_on("r1", storage.string() + "\n"), archive_on("r2", " ")};
  const Asset asset = asset_in("a1", "r1");

  EXPECT_TRUE(check_writable(storage));
  refresh_archive_drives(archives);
  EXPECT_TRUE(archives[0].drive_online && archives[0].storage_writable);
  EXPECT_EQ(asset_package_dir(root.path(), archives, asset), storage / "ZizaroduDava Archive" / "assets" / "a1");

  ASSERT_TRUE(drive->make_read_only());
  EXPECT_EQ(check_writable(storage).error(), kDriveReadOnlyText);
  refresh_archive_drives(archives);
  EXPECT_TRUE(archives[0].drive_online);
  EXPECT_FALSE(archives[0].storage_writable);
  EXPECT_EQ(asset_package_dir(root.path(), archives, asset).error(), kDriveReadOnlyText);

  ASSERT_TRUE(drive->unplug());
  EXPECT_EQ(check_writable(storage).error(), kDriveNotConnectedText);
  refresh_archive_drives(archives);
  EXPECT_FALSE(archives[0].drive_online || archives[0].storage_writable);
  EXPECT_EQ(asset_package_dir(root.path(), archives, asset).error(), kDriveNotConnectedText);
  // A blank storage path is no storage path.
  EXPECT_TRUE(archives[1].drive_online && archives[1].storage_writable);
  EXPECT_EQ(asset_package_dir(root.path(), archives, asset_in("a2", "r2")), root / "assets" / "a2");
}

TEST(Drives, AFileIsNoFolder) {
  TempDir dir;
  testing::write_file(dir / "file", "x");
  EXPECT_EQ(check_writable(dir / "file").error(), kDriveNotConnectedText);
}

TEST(PackageDir, ReadsTheCatalogueOnDiskAndRefusesUnsafeIds) {
  TempDir root;
  std::vector<Archive> archives{archive_on("r1", std::nullopt)};
  archives.push_back(archive_on("r2", (root / "away").string()));
  ArchiveIndex index;
  index.version = 2;
  index.archives = archives;
  index.assets = {asset_in("a1", "r2"), asset_in("a2", "nowhere"), asset_in("../evil", "r1")};
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(root.path(), index));
  }
  EXPECT_EQ(package_dir(root.path(), "a1").error(), kDriveNotConnectedText);
  EXPECT_EQ(package_dir(root.path(), "a2"), root / "assets" / "a2");
  EXPECT_EQ(package_dir(root.path(), "unknown"), root / "assets" / "unknown");
  for (const char* id : {"../x", "", "a/b", "../evil"}) {
    EXPECT_EQ(package_dir(root.path(), id).error(), kPackageNotInArchiveText) << id;
  }
  // An id from the file itself is checked before it builds a path.
  EXPECT_EQ(package_dir_in_index(root.path(), index, "../evil").error(), kPackageNotInArchiveText);
  EXPECT_EQ(asset_package_dir(root.path(), archives, index.assets[2]).error(), kPackageNotInArchiveText);

  testing::write_file(root / "index.json", "{damaged");
  EXPECT_EQ(package_dir(root.path(), "a1"), root / "assets" / "a1");
}

TEST(SaveIndex, AReadOnlyRootKeepsItsCatalogue) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const std::string old_text = R"({"version":1,"collections":[],"assets":[]})";
  testing::write_file(drive->path() / "index.json", old_text);
  ASSERT_TRUE(drive->make_read_only());
  std::lock_guard lock(INDEX_LOCK);
  const auto index = load_index(drive->path());
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().substr(0, 23), "Read-only file system (");
  EXPECT_EQ(testing::read_file(drive->path() / "index.json"), old_text);
  EXPECT_EQ(testing::list_folder(drive->path()), std::vector<std::string>{"index.json"});
}

}  // namespace
}  // namespace zd::archive
