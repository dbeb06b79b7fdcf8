#include "commands/backup_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "archive/record_reader.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/private_mounts.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "util/dir_size.h"
#include "util/size_text.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandFixture;
using testing::file_bytes;

std::string text_json(const fs::path& path) { return json(path.string()).dump(); }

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
    program.dialogs().add_answers({ScriptedAnswer::cancelled()});
    EXPECT_EQ(program.call(c.name, c.args), "null") << c.name;
    EXPECT_EQ(program.dialogs().requests().back().title, c.title) << c.name;
    EXPECT_EQ(program.dialogs().requests().back().kind, "folder") << c.name;
  }
  EXPECT_EQ(
      program.call("backup_archive", json::object()).error(),
      "invalid args `archiveId` for command `backup_archive`: command backup_archive missing required key archiveId");
}

// An unsafe id is refused once the folder is chosen, and nothing is written there.
TEST(BackupCommands, UnsafeIdsAreRefusedAfterTheDialog) {
  CommandFixture program;
  const fs::path chosen = program.make_folder("backups") / "new";
  program.dialogs().add_answers({ScriptedAnswer::chosen({chosen}), ScriptedAnswer::chosen({chosen})});
  EXPECT_EQ(program.call("backup_archive", {{"archiveId", "../x"}}).error(), "The Archive is not in this library.");
  EXPECT_EQ(program.call("backup_archive_asset", {{"assetId", ""}}).error(), "The package is not in this Archive.");
  EXPECT_FALSE(fs::exists(chosen));
}

// A full drive is said in words, with the room the backup needs and the room there is, and nothing is left there.
TEST(BackupCommands, AFullDriveSaysHowMuchRoomTheBackupNeeds) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  backup::testing::SealedArchive archive(program);
  archive.seal("a1", backup::testing::media_of(3'000'000), "long.mov", "arc-summer");
  const fs::path drive = program.make_folder("drive");
  ASSERT_EQ(::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);

  program.dialogs().add_answers({ScriptedAnswer::chosen({drive / "summer"})});
  const auto refused = program.call("backup_archive", {{"archiveId", "arc-summer"}});
  struct statvfs room {};
  ASSERT_EQ(::statvfs(drive.c_str(), &room), 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "There is not enough free space on the backup drive: this backup needs about " +
                                 size_text(dir_size(archive.package("a1"))) + " and " +
                                 size_text(std::uint64_t{room.f_bavail} * room.f_frsize) +
                                 " is free. The folder was left as it was.");
  EXPECT_FALSE(fs::exists(drive / "summer" / "index.json"));
  ::umount(drive.c_str());
}

TEST(BackupCommands, BackUpThenRestoreThroughTheDispatcher) {
  CommandFixture program;
  backup::testing::SealedArchive archive(program);
  archive.seal("a1", "sealed bytes", "clip.mov", "arc-summer");
  const fs::path folder = program.make_folder("backups");

  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "none"})});
  EXPECT_EQ(program.call("backup_archive_collection", {{"collectionId", "col-none"}}), text_json(folder / "none"));
  EXPECT_EQ(
      file_bytes(folder / "none" / "index.json"),
      "{\n  \"version\": 2,\n  \"libraries\": [],\n  \"collections\": [],\n  \"archives\": [],\n  \"assets\": []\n}");
  const json receipt = json::parse(file_bytes(folder / "none" / "receipt.json"));
  EXPECT_TRUE(receipt["collectionName"].is_null());
  EXPECT_EQ(receipt["files"].size(), 1u);

  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "summer"})});
  EXPECT_EQ(program.call("backup_archive", {{"archiveId", "arc-summer"}}), text_json(folder / "summer"));
  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "one"})});
  EXPECT_EQ(program.call("backup_archive_asset", {{"assetId", "a1"}}), text_json(folder / "one"));

  EXPECT_EQ(program.call("delete_archive_asset", {{"assetId", "a1"}}), "null");
  program.dialogs().add_answers({ScriptedAnswer::chosen({folder / "summer"}), ScriptedAnswer::chosen({folder / "one"}),
                                 ScriptedAnswer::chosen({folder / "one"})});
  EXPECT_EQ(program.call("restore_archive", {{"archiveId", "arc-none"}}).error(),
            "The Archive is not in this library.");
  EXPECT_EQ(program.call("restore_archive", {{"archiveId", "arc-raw"}}), "1");
  EXPECT_EQ(program.call("restore_archive_collection"), "0");
  const auto catalogue = testing::read_catalogue(archive.root());
  ASSERT_EQ(catalogue.assets.size(), 1u);
  EXPECT_EQ(catalogue.assets[0].archive_id, "arc-raw");
  EXPECT_EQ(catalogue.assets[0].origin, "backup-restore");
}

}  // namespace
}  // namespace zd
