// Backups through mounts made for the test: each test enters a mount namespace of its own first, so nothing it
// mounts is seen outside its process. Without the rights for that (or with threads already running) it is skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_format.h"
#include "backup/backup_writer.h"
#include "backup/testing/backup_records.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/loop_drive.h"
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

// A bind mount of a folder inside the Archive (its assets folder, one package, the assets folder of an Archive kept on
// a drive) shows nothing of the Archive above it: the backup is still refused, told by what the folder is, or it
// would write index.json, receipt.json and assets into the Archive.
TEST(BackupThroughAMount, ABindMountOfAFolderInsideTheArchiveIsRefused) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  archive.seal("a1", "first");
  const fs::path drive = program.make_folder("usb drive");  // the mount table writes its space as "\040"
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  fs::create_directories(drive / "ZizaroduDava Archive" / "assets");
  archive.catalogue().archives[2].storage_path = drive.native();
  archive.save();
  const auto tree_before = [&] {
    std::vector<std::string> files;
    for (const fs::path& top : {archive.root(), drive}) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) files.push_back(entry.path().native());
    }
    std::ranges::sort(files);
    return files;
  };
  const auto before = tree_before();

  for (const fs::path& inside :
       {archive.root() / "assets", archive.package("a1"), drive / "ZizaroduDava Archive" / "assets"}) {
    const fs::path mirror = program.make_folder("mirror");
    ASSERT_EQ(::mount(inside.c_str(), mirror.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    for (const fs::path& destination : {mirror, mirror / "new"}) {
      const auto written = write_backup(program.app().key_store, archive.root(), destination, {.asset_id = "a1"});
      EXPECT_EQ(written ? "written" : written.error(), kDestinationInArchiveText) << destination << " on " << inside;
    }
    ::umount(mirror.c_str());
  }
  EXPECT_EQ(tree_before(), before);
  ::umount(drive.c_str());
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

// A backup into a drive's top folder killed just before each change it makes to its folders: the next backup
// finishes or clears what it left, and the drive then holds one whole backup and nothing else.
TEST(BackupThroughAMount, ABackupKilledInADrivesTopFolderIsSettledByTheNext) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;  // the scripted key store: the killed child backs up with a copy of it
  SealedArchive archive{program};
  const fs::path drive = program.make_folder("drive");
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=64m"), 0) << std::strerror(errno);
  archive.seal("a1", media_of(20'000));
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}), 1u);
  int change = 1;
  for (bool killed = true; killed; ++change) {
    archive.catalogue().assets[0].title = "Edit " + std::to_string(change);
    archive.save();
    killed = testing::kill_backup_at_change(program.app().key_store, archive.root(), drive, change);
    const std::string at = "killed before change " + std::to_string(change);
    ASSERT_EQ(write_backup(program.app().key_store, archive.root(), drive, {}), 1u) << at;
    EXPECT_TRUE(check_backup(drive)) << at;
    EXPECT_EQ(list_folder(drive), (std::vector<std::string>{"assets", "index.json", "receipt.json"})) << at;
  }
  ::umount(drive.c_str());
}

// A bind mount as the chosen folder shares its parent's device: it takes every backup, as the chosen folder is never
// renamed or swapped and only files move inside it.
TEST(BackupThroughAMount, ABindMountAsTheChosenFolderTakesEveryBackup) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program{{}, KeyStoreKind::kKeyring};
  SealedArchive archive{program};
  const fs::path real = program.make_folder("real");
  const fs::path destination = program.make_folder("backups") / "mounted";
  fs::create_directory(destination);
  ASSERT_EQ(::mount(real.c_str(), destination.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  std::size_t assets = 0;
  for (const char* id : {"a1", "a2", "a3"}) {
    archive.seal(id, media_of(10'000, static_cast<unsigned>(++assets)));
    const auto written = write_backup(program.app().key_store, archive.root(), destination, {});
    ASSERT_TRUE(written) << id << ": " << written.error();
    EXPECT_EQ(*written, assets);
    EXPECT_EQ(check_backup(destination)->size(), 1 + 3 * assets);
  }
  ::umount(destination.c_str());
  EXPECT_EQ(list_folder(real), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
}

// The user's folder mounted inside the staging folder a killed backup left (its record names it), and inside a
// look-alike that no record names: the next backup removes the killed backup's own files and stops at the mount,
// and leaves the look-alike as it is; every file of the user's stays.
TEST(BackupThroughAMount, AMountInsideAStagingFolderKeepsEveryFile) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;  // the scripted key store: the killed child backs up with a copy of it
  SealedArchive archive{program};
  archive.seal("a1", media_of(100'000));
  const fs::path destination = program.make_folder("backups") / "first";
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  const fs::path user = program.make_folder("user");
  const std::vector<std::string> photos = {"1.jpg", "2.jpg", "3.jpg"};
  for (const std::string& photo : photos) write_file(user / photo, photo);

  // Killed once its staging folder is made, with its token.
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), destination, 2));
  fs::path staging;
  for (const std::string& name : list_folder(destination)) {
    if (name.starts_with(".backup-new-")) staging = destination / name;
  }
  ASSERT_FALSE(staging.empty());
  write_file(staging / "assets/a1/package.qvn", "partly written");
  const fs::path look_alike = destination / ".backup-new-0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e10";
  for (const fs::path& folder : {staging, look_alike}) {
    fs::create_directories(folder / "photos");
    ASSERT_EQ(::mount(user.c_str(), (folder / "photos").c_str(), nullptr, MS_BIND, nullptr), 0)
        << std::strerror(errno);
  }

  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), destination, {}), 1u);
  EXPECT_EQ(list_folder(staging), std::vector<std::string>{"photos"}) << "only the way to the mount stays";
  EXPECT_EQ(list_folder(staging / "photos"), photos);
  EXPECT_EQ(list_folder(look_alike / "photos"), photos);
  for (const fs::path& folder : {staging, look_alike}) ::umount((folder / "photos").c_str());
  for (const std::string& photo : photos) EXPECT_EQ(file_bytes(user / photo), photo);
  EXPECT_TRUE(check_backup(destination));
}

// Runs a backup of the whole catalogue in a child process that kills itself at the step of that name.
bool kill_backup_at(KeyStore& store, const fs::path& root, const fs::path& destination, std::string_view at) {
  const pid_t child = ::fork();
  if (child == 0) {
    (void)write_backup(store, root, destination, {}, [&](const std::string& step) {
      if (step == at) ::raise(SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A backup cut off once it put the earlier index.json aside, on a drive that comes back on another loop device (so
// with another device number), at another mount folder, after a look-alike drive was mounted in its place, or with
// its record lost as on another computer: the folder still restores, and the next backup finishes what the cut-off one
// left, by its record's token or by its digests, and leaves one whole backup and nothing else.
TEST(BackupThroughAMount, ABackupCutOffMidWayIsFinishedWhereverItsDriveComesBack) {
  if (const std::string refused = enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;  // the scripted key store: the killed backup works with a copy of it
  SealedArchive archive{program};
  archive.seal("a1", media_of(50'000, 1));
  const fs::path images = program.make_folder("Images");
  std::string refusal;
  auto drive = zd::testing::LoopDrive::make(images / "ours.img", program.make_folder("Field"),
                                            zd::testing::LoopDrive::Format::kExt4, &refusal);
  if (!drive) GTEST_SKIP() << refusal;
  fs::path backups = drive->mount_point() / "Backups";
  fs::create_directory(backups);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), backups, {}), 1u);
  int edition = 0;
  const auto cut_off = [&] {
    archive.catalogue().assets[0].title = "Edition " + std::to_string(++edition);
    archive.save();
    return kill_backup_at(program.app().key_store, archive.root(), backups, "put aside index.json");
  };
  const auto expect_settled_by_the_next = [&](const std::string& trial) {
    EXPECT_EQ(write_backup(program.app().key_store, archive.root(), backups, {}), 1u) << trial;
    EXPECT_TRUE(check_backup(backups)) << trial;
    EXPECT_EQ(list_folder(backups), (std::vector<std::string>{"assets", "index.json", "receipt.json"})) << trial;
    EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{}) << trial;
  };

  ASSERT_TRUE(cut_off());
  const dev_t first_device = drive->device();
  ASSERT_TRUE(drive->unplug() && drive->plug_back());
  EXPECT_NE(drive->device(), first_device);
  EXPECT_TRUE(testing::restore_elsewhere(backups, program.make_folder("computer")).starts_with("restored 1:"));
  expect_settled_by_the_next("back as another device");

  ASSERT_TRUE(cut_off());
  ASSERT_TRUE(drive->unplug() && drive->plug_back() && drive->move_to(program.make_folder("Field 2")));
  backups = drive->mount_point() / "Backups";
  expect_settled_by_the_next("back at another mount folder");

  ASSERT_TRUE(cut_off());
  ASSERT_TRUE(drive->unplug());
  {
    auto look_alike = zd::testing::LoopDrive::make(images / "theirs.img", drive->mount_point(),
                                                   zd::testing::LoopDrive::Format::kExt4, &refusal);
    ASSERT_TRUE(look_alike) << refusal;
    fs::create_directory(backups);
    EXPECT_EQ(write_backup(program.app().key_store, archive.root(), backups, {}), 1u);
    EXPECT_EQ(testing::backup_record_files(program.data_dir()).size(), 1u) << "kept while a look-alike stands there";
    ASSERT_TRUE(look_alike->unplug());
  }
  ASSERT_TRUE(drive->plug_back());
  expect_settled_by_the_next("back after a look-alike");

  ASSERT_TRUE(cut_off());
  fs::rename(program.data_dir() / "journals", program.make_folder("another computer") / "journals");
  expect_settled_by_the_next("its record lost, as on another computer");
}

}  // namespace
}  // namespace zd::backup
