/*
 * Tests the backup commands through CommandFixture with scripted folder dialogs. Each queued
 * answer is used by the next dialog, so a test queues one answer per call that opens a dialog,
 * including calls that then fail. The full-drive test mounts small tmpfs and ext4 drives to
 * compare the room a backup really takes with backup_room_needed. no_room_text is also checked on
 * its own, and the last test backs up, deletes and restores through the dispatcher.
 */
#include "commands/backup_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "archive/archive_root.h"
#include "archive/record_reader.h"
#include "backup/backup_format.h"
#include "backup/backup_room.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/loop_drive.h"
#include "base/testing/private_mounts.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/sealing.h"
#include "util/size_text.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandFixture;
using testing::file_bytes;

// Path answers are the path as a JSON string, so expectations are built the same way.
std::string path_json(const fs::path& path) { return json(path.string()).dump(); }

TEST(BackupCommands, ACancelledDialogAnswersNull) {
  CommandFixture program;
  const struct {
    const char* name;
    json args;
    const char* title;
  } cases[] = {
      {"backup_archive", {{"archiveId", "arc"}}, "Backup this Archive"},
      {"backup_archive_collection", json::object(), "Backup this Archive"},
      {"backup_archive_asset", {{"assetId", "a1"}}, "Backup this package"},
      {"restore_archive", {{"archiveId", "arc"}}, "Restore an Archive backup"},
      {"restore_archive_collection", json::object(), "Restore an Archive backup"},
  };
  for (const auto& c : cases) {
    // Each case queues one cancelled answer; the request log shows the dialog's title and that it
    // asked for a folder.
    program.dialogs().add_answers({ScriptedAnswer::cancelled()});
    EXPECT_EQ(program.call(c.name, c.args), "null") << c.name;
    EXPECT_EQ(program.dialogs().requests().back().title, c.title) << c.name;
    EXPECT_EQ(program.dialogs().requests().back().kind, "folder") << c.name;
  }
  // A missing required id fails while the arguments are read, before any dialog opens.
  EXPECT_EQ(
      program.call("backup_archive", json::object()).error(),
      "invalid args `archiveId` for command `backup_archive`: command backup_archive missing required key archiveId");
}

// An unsafe id is refused once the folder is chosen, and nothing is written there.
TEST(BackupCommands, UnsafeIdsAreRefusedAfterTheDialog) {
  CommandFixture program;
  const fs::path chosen = program.make_folder("backups") / "new";
  // Two answers are queued, since both commands open the dialog before they look at the id.
  program.dialogs().add_answers({ScriptedAnswer::chosen({chosen}), ScriptedAnswer::chosen({chosen})});
  EXPECT_EQ(program.call("backup_archive", {{"archiveId", "../x"}}).error(), "The Archive is not in this library.");
  EXPECT_EQ(program.call("backup_archive_asset", {{"assetId", ""}}).error(), "The package is not in this Archive.");
  EXPECT_FALSE(fs::exists(chosen));
}

std::uint64_t free_room(const fs::path& drive) {
  struct statvfs room {};
  EXPECT_EQ(::statvfs(drive.c_str(), &room), 0);
  // The free room that statvfs reports for unprivileged writers: available blocks times fragment
  // size.
  return std::uint64_t{room.f_bavail} * room.f_frsize;
}

// A full drive is said in words, with the room the backup takes, counted as it is written (index.json with every
// thumbnail, the receipt, whole blocks), and the room there is; nothing is left there. Small files, as the welcome
// sample's, are where the packages alone fall short most.
TEST(BackupCommands, AFullDriveSaysHowMuchRoomTheBackupNeeds) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  for (int n = 0; n < 4; ++n) {
    // Four small files of 9000 to 10500 bytes, so per-file overhead weighs on the total.
    ASSERT_TRUE(testing::seal_new_file(program, "clip-" + std::to_string(n) + ".mov",
                                       backup::testing::media_of(9'000 + 500 * n, n)));
  }
  const fs::path root = archive::archive_root().value();
  const fs::path roomy = program.make_folder("roomy");
  ASSERT_EQ(::mount("tmpfs", roomy.c_str(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
  const std::uint64_t empty = free_room(roomy);
  program.dialogs().add_answers({ScriptedAnswer::chosen({roomy / "all"})});
  ASSERT_TRUE(program.call("backup_archive_collection", {{"collectionId", nullptr}}));
  // The room the backup took, measured as the drop in free space.
  const std::uint64_t taken = empty - free_room(roomy);
  const std::uint64_t counted = backup::backup_room_needed(root, roomy / "again", {});
  EXPECT_GE(counted, taken);
  // The count may exceed the real use by at most a quarter: if 80 KiB was taken, any count from 80
  // to 100 KiB passes.
  EXPECT_LE(counted, taken + taken / 4) << taken;
  ::umount(roomy.c_str());

  // A drive with room for all but the last few blocks.
  const fs::path drive = program.make_folder("drive");
  // A drive 16 KiB smaller than what the backup took, given in KiB for the size option.
  const std::string size = "size=" + std::to_string((taken - 16 * 1024) / 1024) + "k";
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, size.c_str()), 0) << std::strerror(errno);
  program.dialogs().add_answers({ScriptedAnswer::chosen({drive / "all"})});
  const auto refused = program.call("backup_archive_collection", {{"collectionId", nullptr}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "There is not enough free space on the backup drive: this backup needs about " +
                                 size_text(backup::backup_room_needed(root, drive / "all", {})) + " and " +
                                 size_text(free_room(drive)) + " is free. The folder was left as it was.");
  // The refused folder holds no index.json.
  EXPECT_FALSE(fs::exists(drive / "all" / "index.json"));
  ::umount(drive.c_str());

  // On ext4 every folder takes a block too, which the count holds.
  std::string refusal;
  const auto ext4 = testing::LoopDrive::make(program.make_folder("images") / "ext4.img", program.make_folder("ext4"),
                                             testing::LoopDrive::Format::kExt4, &refusal);
  // A loop drive needs privileges the run may lack; the reason is kept in refusal.
  if (!ext4) GTEST_SKIP() << refusal;
  const std::uint64_t formatted = free_room(ext4->mount_point());
  program.dialogs().add_answers({ScriptedAnswer::chosen({ext4->mount_point() / "all"})});
  ASSERT_TRUE(program.call("backup_archive_collection", {{"collectionId", nullptr}}));
  const std::uint64_t taken_with_folders = formatted - free_room(ext4->mount_point());
  const std::uint64_t counted_with_folders = backup::backup_room_needed(root, ext4->mount_point() / "again", {});
  EXPECT_GE(counted_with_folders, taken_with_folders);
  EXPECT_LE(counted_with_folders, taken_with_folders + taken_with_folders / 4) << taken_with_folders;
}

// A need that does not show more than what is free is never given as the reason.
TEST(BackupCommands, ARefusalNeverGivesANeedBelowWhatIsFree) {
  const std::string more_than = "There is not enough free space on the backup drive: this backup needs more than the ";
  const struct {
    std::uint64_t needed, free;
    std::string text;
  } cases[] = {
      {2'000'000, 1'024'000, "There is not enough free space on the backup drive: this backup needs about 1.91 MB "
                             "and 1000 KB is free. The folder was left as it was."},
      {999'424, 1'024'000, more_than + "1000 KB that is free. The folder was left as it was."},
      {1'024'100, 1'024'000, more_than + "1000 KB that is free. The folder was left as it was."},
  };
  // Case 1 needs 2,000,000 bytes, shown as 1.91 MB, against 1000 KB free, so both sizes are given.
  // Case 2 needs less than is free. Case 3 needs 100 bytes more, but both show as 1000 KB. Cases 2
  // and 3 fall back to "more than".
  for (const auto& c : cases) EXPECT_EQ(backup::no_room_text(c.needed, c.free), c.text) << c.needed;
}

TEST(BackupCommands, BackUpThenRestoreThroughTheDispatcher) {
  CommandFixture program;
  backup::testing::SealedArchive archive(program);
  archive.seal("a1", "sealed bytes", "clip.mov", "arc-summer");
  const fs::path folder = program.make_folder("backups");

  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "none"})});
  // An unknown collection gives an empty index, and a receipt with one file and a null collection
  // name.
  EXPECT_EQ(program.call("backup_archive_collection", {{"collectionId", "col-none"}}), path_json(folder / "none"));
  EXPECT_EQ(
      file_bytes(folder / "none" / "index.json"),
      "{\n  \"version\": 2,\n  \"libraries\": [],\n  \"collections\": [],\n  \"archives\": [],\n  \"assets\": []\n}");
  const json receipt = json::parse(file_bytes(folder / "none" / "receipt.json"));
  EXPECT_TRUE(receipt["collectionName"].is_null());
  EXPECT_EQ(receipt["files"].size(), 1u);

  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "summer"})});
  EXPECT_EQ(program.call("backup_archive", {{"archiveId", "arc-summer"}}), path_json(folder / "summer"));
  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "one"})});
  EXPECT_EQ(program.call("backup_archive_asset", {{"assetId", "a1"}}), path_json(folder / "one"));

  EXPECT_EQ(program.call("delete_archive_asset", {{"assetId", "a1"}}), "null");
  // Three answers for three restores; the first is used by the restore that then fails on
  // arc-none.
  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "summer"}), ScriptedAnswer::chosen({folder / "one"}),
                                 ScriptedAnswer::chosen({folder / "one"})});
  EXPECT_EQ(program.call("restore_archive", {{"archiveId", "arc-none"}}).error(),
            "The Archive is not in this library.");
  // Restoring the single-asset backup into arc-raw answers 1.
  EXPECT_EQ(program.call("restore_archive", {{"archiveId", "arc-raw"}}), "1");
  // Restoring the same folder again adds nothing and answers 0.
  EXPECT_EQ(program.call("restore_archive_collection"), "0");
  const auto catalogue = testing::read_catalogue(archive.root());
  ASSERT_EQ(catalogue.assets.size(), 1u);
  EXPECT_EQ(catalogue.assets[0].archive_id, "arc-raw");
  // The restored record is placed in arc-raw and marked as coming from a restore.
  EXPECT_EQ(catalogue.assets[0].origin, "backup-restore");
}

}  // namespace
}  // namespace zd
