#include "archive/drives.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "archive/storage_identity.h"
#include "base/testing/private_mounts.h"
#include "base/testing/temp_dir.h"
#include "base/testing/tmpfs_drive.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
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
  ASSERT_TRUE(name_archives_in_storage_root(storage / kStorageFolderName, std::vector<std::string>{"r1"}));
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

void bind(const fs::path& content, const fs::path& mount_point) {
  ASSERT_EQ(::mount(content.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
}

// The drive's mount folder itself chosen as the storage folder: unmounted, the folder stays behind on the
// computer's own disk, and neither it nor another drive mounted there is this Archive's drive.
TEST(Drives, AMountFolderLeftBehindIsNotTheDrive) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  TempDir dir;
  const fs::path drive = dir / "drive";
  const fs::path other_drive = dir / "other drive";
  const fs::path mount_point = dir / "mount point";
  for (const fs::path& folder : {drive, other_drive, mount_point}) fs::create_directories(folder);
  ASSERT_TRUE(name_archives_in_storage_root(drive / kStorageFolderName, std::vector<std::string>{"r1"}));
  ASSERT_TRUE(name_archives_in_storage_root(other_drive / kStorageFolderName, std::vector<std::string>{"r9"}));
  std::vector<Archive> archives{archive_on("r1", mount_point.string()), archive_on("r2", mount_point.string())};
  const fs::path storage_root = mount_point / kStorageFolderName;
  const auto expect_online = [&](bool online) {
    refresh_archive_drives(archives);
    EXPECT_EQ(archives[0].drive_online, online);
    EXPECT_EQ(archives[0].storage_writable, online);
    if (online) {
      EXPECT_EQ(archive_storage_root(dir.path(), &archives[0]), storage_root);
    } else {
      EXPECT_EQ(archive_storage_root(dir.path(), &archives[0]).error(), kDriveNotConnectedText);
      EXPECT_EQ(asset_package_dir(dir.path(), archives, asset_in("a1", "r1")).error(), kDriveNotConnectedText);
    }
    // A drive that names other Archives only.
    EXPECT_FALSE(archives[1].drive_online || archives[1].storage_writable);
  };

  bind(drive, mount_point);
  expect_online(true);
  ASSERT_EQ(::umount(mount_point.c_str()), 0);
  expect_online(false);
  EXPECT_EQ(testing::list_folder(mount_point), std::vector<std::string>{});
  bind(other_drive, mount_point);
  expect_online(false);
  ASSERT_EQ(::umount(mount_point.c_str()), 0);
  bind(drive, mount_point);
  expect_online(true);
  ASSERT_EQ(::umount(mount_point.c_str()), 0);
}

// A storage root made before roots named their Archives counts while it is there, and the next load names it for
// every Archive kept there; a storage folder without one stays away and gets nothing written.
TEST(Drives, ARootMadeBeforeNamingIsNamedAtTheNextLoad) {
  TempDir root;
  const fs::path shared = root / "Storage";
  const fs::path bare = root / "Bare";
  fs::create_directories(shared / kStorageFolderName / "assets");
  fs::create_directories(bare);
  ArchiveIndex index;
  index.version = 2;
  index.archives = {archive_on("r1", shared.string()), archive_on("r2", shared.string() + "/"),
                    archive_on("r3", bare.string())};
  std::lock_guard lock(INDEX_LOCK);
  ASSERT_TRUE(save_index(root.path(), index));
  refresh_archive_drives(index.archives);
  EXPECT_TRUE(index.archives[0].drive_online && index.archives[1].drive_online);

  const auto loaded = load_index(root.path());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(loaded->archives[0].drive_online && loaded->archives[1].drive_online);
  EXPECT_FALSE(loaded->archives[2].drive_online);
  EXPECT_EQ(read_storage_identity(shared / kStorageFolderName).value(), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(testing::list_folder(bare), std::vector<std::string>{});

  // A damaged file names no Archive; naming one again replaces it.
  testing::write_file(shared / kStorageFolderName / kStorageIdentityFileName, "{\"archives\": [");
  refresh_archive_drives(index.archives);
  EXPECT_FALSE(index.archives[0].drive_online);
  ASSERT_TRUE(name_archives_in_storage_root(shared / kStorageFolderName, std::vector<std::string>{"r1"}));
  EXPECT_EQ(read_storage_identity(shared / kStorageFolderName).value(), std::vector<std::string>{"r1"});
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
