#include "archive/assets_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/storage_identity.h"
#include "base/testing/second_user.h"
#include "base/testing/temp_dir.h"
#include "base/testing/tmpfs_drive.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::TmpfsDrive;
using testing::write_file;

// A storage folder that names `archive_ids` in its archives.json.
void name_storage_folder(const fs::path& folder, std::vector<std::string> archive_ids) {
  ASSERT_TRUE(name_in_storage_root(folder / kStorageFolderName, {.archives = std::move(archive_ids), .locations = {}}));
}

// The place of a storage folder as a record names it, its id written there.
StoragePlace recorded_place_of(const fs::path& root, const fs::path& folder, std::string_view archive_id) {
  auto assets = AssetsFolder::open_for_work(root, folder.native(), archive_id);
  EXPECT_TRUE(assets) << assets.error();
  if (!assets) return {};
  const std::lock_guard lock(INDEX_LOCK);
  auto place = assets->recorded_place();
  EXPECT_TRUE(place) << place.error();
  return place.value_or(StoragePlace{});
}

// A folder the program made, moved aside and a folder of the user's put at its name: the removal by the identity
// recorded leaves the user's folder whole and answers as done, as that folder is not there; the program's own goes
// wherever it is found.
TEST(AssetsFolder, RemovesOnlyTheFolderOfTheIdentityRecorded) {
  TempDir root;
  const auto assets = AssetsFolder::open_for_work(root.path(), "", "arc-1");
  ASSERT_TRUE(assets) << assets.error();
  ASSERT_TRUE(assets->make_folder("a1"));
  write_file(root / "assets" / "a1" / "package.qvn", "ours");
  const FileIdentity made = assets->identity_of("a1").value();
  fs::rename(root / "assets" / "a1", root / "assets" / "aside");
  write_file(root / "assets" / "a1" / "photo.jpg", "the user's");

  EXPECT_TRUE(assets->remove_folder("a1", made));
  EXPECT_EQ(read_file(root / "assets" / "a1" / "photo.jpg"), "the user's");
  EXPECT_TRUE(assets->remove_folder("aside", made));
  EXPECT_EQ(testing::list_folder(root / "assets"), std::vector<std::string>{"a1"});
}

// A storage folder whose archives.json names only other Archives keeps none of this Archive's packages: it is not
// opened for it, for a repair or for a command's work.
TEST(AssetsFolder, AFolderNamingOnlyAnotherArchiveIsNotOpenedForThisOne) {
  TempDir root;
  const fs::path folder = root / "Field";
  name_storage_folder(folder, {"arc-theirs"});
  EXPECT_FALSE(AssetsFolder::open(root.path(), folder.native(), "arc-ours"));
  const auto for_work = AssetsFolder::open_for_work(root.path(), folder.native(), "arc-ours");
  EXPECT_EQ(for_work ? "opened" : for_work.error(), kDriveNotConnectedText);
  EXPECT_TRUE(AssetsFolder::open(root.path(), folder.native(), "arc-theirs"));
}

// A recorded place is proven by the id the program wrote there and by its drive's UUID, each alone: another storage
// folder of the same drive put at its path (the same UUID, its own id) is not it, and neither is a copy of the
// storage folder on another drive (the same id, another UUID).
TEST(AssetsFolder, ARecordedPlaceIsProvenByItsIdAndItsDrivesUuidEachAlone) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  auto other_drive = drive ? TmpfsDrive::mount(&refusal) : std::nullopt;
  if (!other_drive) GTEST_SKIP() << refusal;
  TempDir home;
  const testing::SecondUser data_folder(home.path());
  TempDir root;
  const fs::path folder = drive->path() / "Field";
  name_storage_folder(folder, {"arc-ours"});
  const StoragePlace place = recorded_place_of(root.path(), folder, "arc-ours");
  ASSERT_FALSE(place.storage_id.empty());
  if (place.drive_uuid.empty()) GTEST_SKIP() << "no UUID for a tmpfs here";
  ASSERT_TRUE(AssetsFolder::open(root.path(), place, "arc-ours"));

  // The same drive: another storage folder at the path, with an id of its own.
  const fs::path neighbour = drive->path() / "Neighbour";
  name_storage_folder(neighbour, {"arc-ours"});
  recorded_place_of(root.path(), neighbour, "arc-ours");
  fs::rename(folder, drive->path() / "Field away");
  fs::rename(neighbour, folder);
  EXPECT_FALSE(AssetsFolder::open(root.path(), place, "arc-ours"));
  fs::remove_all(folder);
  fs::rename(drive->path() / "Field away", folder);
  ASSERT_TRUE(AssetsFolder::open(root.path(), place, "arc-ours"));

  // Another drive: a copy of the storage folder, reached at the path.
  fs::copy(folder, other_drive->path() / "Field", fs::copy_options::recursive);
  fs::rename(folder, drive->path() / "Field away");
  fs::create_directory_symlink(other_drive->path() / "Field", folder);
  EXPECT_FALSE(AssetsFolder::open(root.path(), place, "arc-ours"));
}

}  // namespace
}  // namespace zd::archive
