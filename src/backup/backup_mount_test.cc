// Backups through mounts made for the test: each test enters a mount namespace of its own first, so nothing it
// mounts is seen outside its process. Without the rights for that (or with threads already running) it is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "backup/backup_check.h"
#include "backup/backup_format.h"
#include "backup/backup_writer.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/private_mounts.h"
#include "commands/testing/catalogue_files.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using testing::media_of;
using testing::SealedArchive;
using zd::testing::CommandFixture;
using zd::testing::enter_private_mounts;
using zd::testing::file_bytes;
using zd::testing::KeyStoreKind;
using zd::testing::list_folder;
using zd::testing::write_file;

// A bind mount reaches the Archive by a path no string comparison connects with it: the backup must still be
// refused, or it would empty the originals it copies onto themselves and replace index.json and the envelopes.
TEST(BackupThroughAMount, ABindMountOfTheArchiveIsRefusedAndTheArchiveKept) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  archive.seal("a1", media_of(100'000));
  archive.seal("a2", "second");
  const auto files = {archive.root() / "index.json", archive.package("a1") / "package.qvn",
                      archive.package("a1") / "original.qvrproof"};
  std::vector<std::string> before;
  for (const fs::path& file : files) before.push_back(file_bytes(file));

  const fs::path mirror = program.make_folder("mirror");
  ASSERT_EQ(::mount(archive.root().c_str(), mirror.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  for (const fs::path& destination : {mirror, mirror / "assets", mirror / "assets" / "a1", mirror / "new"}) {
    const auto written = write_backup(program.app().key_store, archive.root(), destination, {.asset_id = "a1"});
    ASSERT_FALSE(written) << destination;
    EXPECT_EQ(written.error(), kDestinationInArchiveText) << destination;
  }
  std::vector<std::string> after;
  for (const fs::path& file : files) after.push_back(file_bytes(file));
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(archive.root() / "original.unlock"));
  EXPECT_FALSE(fs::exists(archive.root() / "new"));
  ::umount(mirror.c_str());
}

// A drive that fills up during the second backup into a folder leaves the first one whole and nothing beside it.
TEST(BackupThroughAMount, AFullDriveLeavesTheOlderBackupRestorable) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  const fs::path drive = program.make_folder("drive");
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  const fs::path destination = drive / "backup";
  archive.seal("a1", "first");
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  const std::string index_before = file_bytes(destination / "index.json");

  archive.seal("a2", media_of(2'000'000));
  EXPECT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}).error(),
            "No space left on device (os error 28)");
  EXPECT_TRUE(check_backup(destination));
  EXPECT_EQ(file_bytes(destination / "index.json"), index_before);
  EXPECT_EQ(list_folder(drive), std::vector<std::string>{"backup"});
  ::umount(drive.c_str());
}

// A drive mounted inside the backup folder is the user's: a new backup leaves it mounted and every file on it.
TEST(BackupThroughAMount, ADriveMountedInsideTheBackupFolderKeepsEveryFile) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  const fs::path destination = program.make_folder("backups") / "first";
  archive.seal("a1", "first");
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  const fs::path camera = destination / "camera";
  fs::create_directory(camera);
  ASSERT_EQ(::mount("tmpfs", camera.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  const std::vector<std::string> photos = {"1.jpg", "2.jpg", "3.jpg"};
  for (const std::string& photo : photos) write_file(camera / photo, photo);

  archive.seal("a2", "second");
  EXPECT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 2u);
  EXPECT_EQ(list_folder(camera), photos);
  EXPECT_TRUE(check_backup(destination));
  EXPECT_EQ(list_folder(destination.parent_path()), std::vector<std::string>{"first"});
  ::umount(camera.c_str());
}

// A drive's top folder has no place beside it: the new backup is written inside it first, so that a drive that
// fills up fails before anything of the older backup is touched, and nothing is left behind.
TEST(BackupThroughAMount, ADrivesTopFolderThatFillsUpKeepsTheOlderBackup) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  const fs::path drive = program.make_folder("drive");
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  archive.seal("a1", "first");
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}), 1u);
  const std::string index_before = file_bytes(drive / "index.json");

  archive.seal("a2", media_of(2'000'000));
  EXPECT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}).error(),
            "No space left on device (os error 28)");
  EXPECT_TRUE(check_backup(drive));
  EXPECT_EQ(file_bytes(drive / "index.json"), index_before);
  EXPECT_EQ(list_folder(drive), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  ::umount(drive.c_str());
}

// A backup into a drive's top folder killed at any moment: the next backup finishes or clears what it left, and the
// drive then holds one whole backup and nothing else.
TEST(BackupThroughAMount, ABackupKilledInADrivesTopFolderIsSettledByTheNext) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  const fs::path drive = program.make_folder("drive");
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  archive.seal("a1", media_of(8'000'000));
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}), 1u);
  for (int trial = 0; trial < 16; ++trial) {
    archive.catalogue().assets[0].title = "Edit " + std::to_string(trial);
    archive.save();
    testing::kill_backup_after(archive.root(), drive, std::chrono::milliseconds(trial * 2));
    ASSERT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}), 1u) << "killed after " << trial * 2;
    EXPECT_TRUE(check_backup(drive)) << "killed after " << trial * 2 << " ms";
    EXPECT_EQ(list_folder(drive), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  }
  ::umount(drive.c_str());
}

}  // namespace
}  // namespace zd::backup
