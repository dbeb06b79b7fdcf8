#include "archive/drives.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "archive/catalogue_upkeep.h"
#include "archive/index_file.h"
#include "archive/index_repairs.h"
#include "archive/package_dirs.h"
#include "archive/package_proof.h"
#include "archive/record_writer.h"
#include "archive/storage_identity.h"
#include "util/folder_below.h"
#include "base/testing/private_mounts.h"
#include "base/testing/temp_dir.h"
#include "base/testing/tmpfs_drive.h"
#include "proof_format/src/lib/writer.h"
#include "thumbnail/thumbnail_format.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/uuid.h"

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

void name(const fs::path& storage_root, std::vector<std::string> archive_ids) {
  ASSERT_TRUE(name_in_storage_root(storage_root, StorageIdentity{.archives = std::move(archive_ids), .locations = {}}));
}

std::optional<StorageIdentity> named_in(const fs::path& storage_root) {
  const auto named = read_storage_identity(storage_root);
  return named ? *named : std::nullopt;
}

// The catalogue of `root` after the upkeep of the start.
ArchiveIndex kept_up(const fs::path& root) {
  EXPECT_TRUE(keep_up_catalogue(root));
  return snapshot_index(root).value();
}

// A package folder in `storage_root` keeping a sealed original of `asset` and no thumbnail.jpg, as a restore leaves
// it.
void put_restored_package(const fs::path& storage_root, Asset& asset, const std::string& mime = "video/mp4") {
  const fs::path media = storage_root.parent_path() / ("media of " + asset.id);
  testing::write_file(media, "the media of " + asset.id);
  proof_format::WriteOptions options(mime, asset.id, asset.id + ".mp4");
  options.iterations = 1000;
  fs::create_directories(storage_root / "assets" / asset.id);
  const auto written = proof_format::write_proof(media, storage_root / "assets" / asset.id / "original.qvrproof", options);
  ASSERT_TRUE(written) << written.error();
  asset.sha256 = written->media_sha256;
  fs::remove(media);
}

// The length of the meta a proof file's header declares.
std::size_t meta_length(const fs::path& proof) {
  const std::string head = testing::read_file(proof).substr(10, 4);
  std::size_t length = 0;
  for (const char byte : head) length = length << 8 | static_cast<unsigned char>(byte);
  return length;
}

// A package folder in `storage_root` keeping the thumbnail that `asset` names, as a seal leaves it.
void put_package(const fs::path& storage_root, Asset& asset, std::string_view thumbnail) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(thumbnail.data()), thumbnail.size());
  testing::write_file(storage_root / "assets" / asset.id / kThumbnailFileName, std::string(thumbnail));
  asset.stored_thumbnail = thumbnail_version(bytes);
}

// A package's sealed original proves it by a meta no longer than a sealed original's: a look-alike drive's package
// holding a meta of 8 MiB of small values cost 3.8-7.6 s and 270 MB at every listing.
TEST(Drives, APackageIsProvenByAMetaNoLongerThanAnOriginalHas) {
  TempDir dir;
  const fs::path storage_root = dir / kStorageFolderName;
  Asset asset = asset_in("a1", "r1");
  put_restored_package(storage_root, asset, "m");
  const fs::path proof = storage_root / "assets" / "a1" / "original.qvrproof";
  const std::size_t mime_at_the_bound = 1 + kMaxOriginalMetaBytes - meta_length(proof);  // as "m" takes 1
  for (const std::size_t more : {0, 1}) {
    put_restored_package(storage_root, asset, std::string(mime_at_the_bound + more, 'm'));
    ASSERT_EQ(meta_length(proof), kMaxOriginalMetaBytes + more);
    EXPECT_EQ(package_proves_asset(storage_root / "assets" / "a1", asset), more == 0) << more;
  }
}

// A second drive: connected and writable, then read-only, then unplugged.
TEST(Drives, FollowASecondDriveThroughItsStates) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const std::filesystem::path storage = drive->path() / "Storage";
  std::filesystem::create_directories(storage);
  name(storage / kStorageFolderName, {"r1"});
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
  name(drive / kStorageFolderName, {"r1"});
  name(other_drive / kStorageFolderName, {"r9"});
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

// A storage root that names none of its Archives (made before roots did, or by another program) is named by the upkeep
// only for the Archives whose packages it holds, judged by what the packages keep, not by their folder names: another
// drive mounted in place of one of them is not that Archive's, and nothing is written on it, not even over its
// damaged file. A load only reads: neither the catalogue nor any drive is written by it.
TEST(Drives, AnUnnamedRootIsNamedOnlyForTheArchivesWhosePackagesItHolds) {
  TempDir root;
  const fs::path shared = root / "Storage";
  const fs::path storage_root = shared / kStorageFolderName;
  const fs::path look_alike = root / "Look-alike";
  ArchiveIndex index;
  index.version = 2;
  index.archives = {archive_on("r1", shared.string()), archive_on("r2", shared.string() + "/"),
                    archive_on("r3", shared.string()), archive_on("r4", shared.string()),
                    archive_on("r5", look_alike.string())};
  index.assets = {asset_in("a1", "r1"), asset_in("a2", "r2"), asset_in("a3", "r3"), asset_in("a5", "r5")};
  put_package(storage_root, index.assets[0], "first thumbnail");
  put_package(storage_root, index.assets[1], "second thumbnail");
  // r3's asset has a folder by its name keeping another picture; r4 holds no asset at all.
  put_package(root / "elsewhere", index.assets[2], "third thumbnail");
  testing::write_file(storage_root / "assets" / "a3" / kThumbnailFileName, "another picture");
  put_package(root / "elsewhere", index.assets[3], "fifth thumbnail");
  fs::create_directories(look_alike / kStorageFolderName / "assets" / "a5");
  const std::string theirs_damaged = R"({"archives": ["theirs")";
  testing::write_file(look_alike / kStorageFolderName / kStorageIdentityFileName, theirs_damaged);
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(root.path(), index));
  }
  const std::string saved = testing::read_file(root / kIndexFileName);
  EXPECT_FALSE(snapshot_index(root.path()).value().archives[0].drive_online);
  EXPECT_EQ(testing::read_file(root / kIndexFileName), saved);
  EXPECT_EQ(testing::list_folder(storage_root), std::vector<std::string>{"assets"});

  const auto loaded = kept_up(root.path());
  std::vector<bool> online;
  for (const Archive& archive : loaded.archives) online.push_back(archive.drive_online);
  EXPECT_EQ(online, (std::vector<bool>{true, true, false, false, false}));
  EXPECT_EQ(named_in(storage_root), (StorageIdentity{.archives = {"r1", "r2"}, .locations = {}}));
  EXPECT_EQ(testing::list_folder(look_alike / kStorageFolderName),
            (std::vector<std::string>{"archives.json", "assets"}));
  EXPECT_EQ(testing::read_file(look_alike / kStorageFolderName / kStorageIdentityFileName), theirs_damaged);
  EXPECT_EQ(archive_storage_root(root.path(), &loaded.archives[4]).error(), kDriveNotConnectedText);
  // The catalogue needed a repair (a Home library), which the upkeep made.
  EXPECT_EQ(loaded.libraries.size(), 1u);
}

// A damaged archives.json names no Archive while it is there; the next upkeep keeps it aside and names the root again
// for every id it still shows and every Archive whose packages it holds, so no Archive is locked out by it.
TEST(Drives, ADamagedIdentityFileIsKeptAsideAndNoIdIsLost) {
  TempDir root;
  const fs::path shared = root / "Storage";
  const fs::path storage_root = shared / kStorageFolderName;
  const fs::path file = storage_root / kStorageIdentityFileName;
  ArchiveIndex index;
  index.version = 2;
  index.archives = {archive_on("r1", shared.string()), archive_on("r2", shared.string())};
  index.assets = {asset_in("a2", "r2")};
  put_package(storage_root, index.assets[0], "second thumbnail");
  {
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(root.path(), index));
  }
  const std::string whole = R"({"archives": ["r1", "r9"], "locations": ["loc-1"]})";
  const std::vector<std::pair<std::string, std::string>> damaged{
      {"cut short", R"({"archives": ["r1", "r9"], "locations": ["loc-1")"},
      {"a byte order mark", "\xEF\xBB\xBF" + whole},
      {"trailing bytes", whole + "}"},
      {"a duplicate key", R"({"archives": ["r1"], "archives": ["r9"], "locations": ["loc-1"]})"},
      {"a link", ""},
  };
  for (const auto& [what, text] : damaged) {
    for (const std::string& name : testing::list_folder(storage_root)) {
      if (name != "assets" && name != kStorageIdentityLockName) fs::remove(storage_root / name);
    }
    if (text.empty()) {
      testing::write_file(root / "elsewhere.json", whole);
      fs::create_symlink(root / "elsewhere.json", file);
    } else {
      testing::write_file(file, text);
    }
    std::vector<Archive> archives = index.archives;
    refresh_archive_drives(archives);
    EXPECT_FALSE(archives[0].drive_online || archives[1].drive_online) << what;

    const auto loaded = kept_up(root.path());
    const auto named = named_in(storage_root);
    ASSERT_TRUE(named) << what;
    // A link is never followed: the ids it leads to are not read, and r1 holds no package here to show it.
    EXPECT_EQ(loaded.archives[0].drive_online, !text.empty()) << what;
    EXPECT_TRUE(loaded.archives[1].drive_online) << what;
    if (!text.empty()) {
      EXPECT_EQ(named->archives, (std::vector<std::string>{"r1", "r9", "r2"})) << what;
      EXPECT_EQ(named->locations, (std::vector<std::string>{"loc-1"})) << what;
    }
    std::vector<std::string> aside;
    for (const std::string& name : testing::list_folder(storage_root)) {
      if (name.ends_with(kDamagedIdentitySuffix)) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u) << what;
    if (!text.empty()) {
      EXPECT_EQ(testing::read_file(storage_root / aside[0]), text) << what;
    }
  }
}

// Two programs keep an Archive each in one storage folder: the first program's "b", its package restored (a sealed
// original and no thumbnail.jpg), and the second's "c". Their archives.json lost, or grown past its bound (as an
// earlier version wrote it pretty): the first program's upkeep names its own Archive, proven by its package, and keeps
// every id the file still shows, written compact where pretty would not fit; the second's upkeep then names its own in
// the same file. Neither is locked out, and nothing is dropped.
TEST(Drives, ALostOrOverlongFileIsNamedAgainByEachProgramForItsOwn) {
  TempDir dir;
  const fs::path shared = dir / "Shared";
  const fs::path storage_root = shared / kStorageFolderName;
  const fs::path file = storage_root / kStorageIdentityFileName;
  const auto catalogue = [&](const fs::path& root, const std::string& archive_id, bool restored) {
    ArchiveIndex index = default_catalogue();
    index.archives.push_back(archive_on(archive_id, shared.string()));
    index.archives.back().collection_id = index.collections[0].id;
    index.assets = {asset_in(archive_id + "-asset", archive_id)};
    index.assets[0].collection_id = index.collections[0].id;
    if (restored) {
      put_restored_package(storage_root, index.assets[0]);
    } else {
      put_package(storage_root, index.assets[0], "their thumbnail");
    }
    std::lock_guard lock(INDEX_LOCK);
    ASSERT_TRUE(save_index(root, index));
  };
  const fs::path first = dir / "first";
  const fs::path second = dir / "second";
  catalogue(first, "b", true);
  catalogue(second, "c", false);
  const auto online = [&](const fs::path& root) { return snapshot_index(root).value().archives.back().drive_online; };

  StorageIdentity many;
  for (int i = 0; i < 25'000; ++i) many.archives.push_back(new_uuid_v4());
  many.archives.push_back("c");
  std::vector<std::string> many_and_b = many.archives;
  many_and_b.push_back("b");
  const std::string padded = R"({"archives": ["r9",)" + std::string(std::size_t{2} << 20, ' ') + R"("c"]})";
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::vector<std::string> first_names;
  };
  const std::vector<Case> cases{
      {"lost", std::nullopt, {"b"}},
      {"25,000 ids", serialize_storage_identity(many), many_and_b},
      {"ids past the bound", padded, {"r9", "c", "b"}},
  };
  for (const Case& c : cases) {
    for (const std::string& name : testing::list_folder(storage_root)) {
      if (name != "assets") fs::remove(storage_root / name);
    }
    if (c.text) testing::write_file(file, *c.text);
    EXPECT_FALSE(online(first)) << c.name;

    ASSERT_TRUE(keep_up_catalogue(first)) << c.name;
    EXPECT_EQ(named_in(storage_root).value_or(StorageIdentity()).archives, c.first_names) << c.name;
    EXPECT_TRUE(online(first)) << c.name;

    ASSERT_TRUE(keep_up_catalogue(second)) << c.name;
    std::vector<std::string> both = c.first_names;
    if (std::ranges::find(both, "c") == both.end()) both.push_back("c");
    EXPECT_EQ(named_in(storage_root).value_or(StorageIdentity()).archives, both) << c.name;
    EXPECT_TRUE(online(first) && online(second)) << c.name;
    // The file past its bound is kept aside as it was.
    EXPECT_EQ(std::ranges::count_if(testing::list_folder(storage_root),
                                    [](const std::string& name) { return name.ends_with(kDamagedIdentitySuffix); }),
              c.text ? 1 : 0)
        << c.name;
  }
}

// Naming one Archive more, or taking one off, keeps every other id, the locations' too, and every key the program
// does not know (another program's version may have written it) as it was.
TEST(Drives, NamingAndUnnamingKeepEveryOtherIdAndKey) {
  TempDir dir;
  const fs::path storage_root = dir / kStorageFolderName;
  fs::create_directories(storage_root);
  testing::write_file(storage_root / kStorageIdentityFileName,
                      R"({"drive": {"uuid": "u-1", "tokens": [1, 2]}, "archives": ["r1"], "later": ["x"]})");
  std::vector<std::pair<std::string, std::string>> other_keys{{"drive", R"({"uuid": "u-1", "tokens": [1, 2]})"},
                                                              {"later", R"(["x"])"}};
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {"r1", "r2"}, .locations = {"loc-1"}}));
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {"r2", "r3"}, .locations = {}}));
  EXPECT_EQ(named_in(storage_root)->other_keys, other_keys);
  // Of those keys, a list of ids gets the ids it lacks and a key the file lacks comes with its value; any other value
  // stays.
  ASSERT_TRUE(name_in_storage_root(
      storage_root,
      {.archives = {}, .locations = {}, .other_keys = {{"later", R"(["y", "x"])"}, {"new", "7"}, {"drive", R"(["z"])"}}}));
  other_keys = {other_keys[0], {"later", R"(["x","y"])"}, {"new", "7"}};
  EXPECT_EQ(named_in(storage_root),
            (StorageIdentity{.archives = {"r1", "r2", "r3"}, .locations = {"loc-1"}, .other_keys = other_keys}));
  ASSERT_TRUE(unname_archive_in_storage_root(storage_root, "r2"));
  ASSERT_TRUE(unname_archive_in_storage_root(storage_root, "r7"));
  EXPECT_EQ(named_in(storage_root),
            (StorageIdentity{.archives = {"r1", "r3"}, .locations = {"loc-1"}, .other_keys = other_keys}));
  EXPECT_TRUE(unname_archive_in_storage_root(dir / "nothing here", "r1"));
  EXPECT_FALSE(fs::exists(dir / "nothing here"));
  // A damaged file is never rewritten to take an id out: every other id it shows would go with it.
  const std::string damaged = R"({"archives": ["r1", "r3"]}})";
  testing::write_file(storage_root / kStorageIdentityFileName, damaged);
  EXPECT_TRUE(unname_archive_in_storage_root(storage_root, "r1"));
  EXPECT_EQ(testing::read_file(storage_root / kStorageIdentityFileName), damaged);
  EXPECT_EQ(testing::list_folder(storage_root),
            (std::vector<std::string>{std::string(kStorageIdentityFileName), std::string(kStorageIdentityLockName)}));
  // One that shows no id at all stays to be looked at: a change that adds nothing leaves it, and so the root, in place.
  const std::string shows_nothing = R"({"archives": [)";
  testing::write_file(storage_root / kStorageIdentityFileName, shows_nothing);
  EXPECT_TRUE(name_in_storage_root(storage_root, {}));
  EXPECT_EQ(testing::read_file(storage_root / kStorageIdentityFileName), shows_nothing);
}

// The root's own id, which the program's records know it by, is given once and kept by every later change of the
// file, a damaged one's salvage included; a root that names nothing is given none.
TEST(Drives, AStorageRootsIdIsGivenOnceAndKept) {
  TempDir dir;
  const fs::path storage_root = dir / kStorageFolderName;
  fs::create_directories(storage_root);
  const auto id_of = [&] { return storage_id_in(zd::open_folders_below(storage_root, {}).get()); };
  EXPECT_EQ(id_of(), "");
  EXPECT_EQ(testing::list_folder(storage_root), std::vector<std::string>{});
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {"r1"}, .locations = {}}));
  const auto given = id_of();
  ASSERT_TRUE(given && !given->empty());
  EXPECT_EQ(id_of(), *given);
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {"r2"}, .locations = {"loc-1"}}));
  ASSERT_TRUE(unname_archive_in_storage_root(storage_root, "r1"));
  EXPECT_EQ(named_in(storage_root)->storage_id, *given);
  const std::string text = testing::read_file(storage_root / kStorageIdentityFileName);
  testing::write_file(storage_root / kStorageIdentityFileName, text.substr(0, text.size() - 2));
  ASSERT_TRUE(name_in_storage_root(storage_root, {.archives = {"r3"}, .locations = {}}));
  EXPECT_EQ(named_in(storage_root),
            (StorageIdentity{.archives = {"r2", "r3"}, .locations = {"loc-1"}, .storage_id = *given}));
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

TEST(CatalogueUpkeep, AReadOnlyRootKeepsItsCatalogue) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const std::string old_text = R"({"version":1,"collections":[],"assets":[]})";
  testing::write_file(drive->path() / "index.json", old_text);
  ASSERT_TRUE(drive->make_read_only());
  const auto kept_up = keep_up_catalogue(drive->path());
  ASSERT_FALSE(kept_up);
  EXPECT_EQ(kept_up.error().substr(0, 23), "Read-only file system (");
  EXPECT_EQ(testing::read_file(drive->path() / "index.json"), old_text);
  EXPECT_EQ(testing::list_folder(drive->path()), std::vector<std::string>{"index.json"});
}

}  // namespace
}  // namespace zd::archive
