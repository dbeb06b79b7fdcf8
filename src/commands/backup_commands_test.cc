#include "commands/backup_commands.h"

#include <gtest/gtest.h>

#include "archive/record_reader.h"
#include "backup/testing/sealed_archive.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"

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
