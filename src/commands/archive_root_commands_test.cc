/*
 * Tests the Archive-folder commands through a CommandFixture with scripted folder dialogs and its
 * own data folder. The location file names the root only while its folder exists; otherwise the
 * default root is answered and the file is left as written. Choosing a folder writes the location
 * and a default catalogue. Home folders, backup folders, folders another program holds and
 * read-only drives are refused.
 */
#include "commands/archive_root_commands.h"

#include <gtest/gtest.h>

#include "archive/archive_lock.h"
#include "archive/archive_root.h"
#include "archive/record_reader.h"
#include "archive/testing/other_program.h"
#include "archive/index_file.h"
#include "backup/backup_check.h"
#include "backup/backup_writer.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;
using testing::TmpfsDrive;

// The answer expected for a path: its text as a JSON string.
std::string text_json(const std::filesystem::path& path) { return json(path.string()).dump(); }

// The default catalogue: one library, one collection and one archive with fixed names, and no
// assets.
void expect_default_catalogue(const std::filesystem::path& root) {
  const auto index = archive::parse_index(testing::read_file(root / "index.json"));
  ASSERT_TRUE(index) << index.error();
  ASSERT_EQ(index->libraries.size(), 1u);
  EXPECT_EQ(index->libraries[0].name, "Home");
  ASSERT_EQ(index->collections.size(), 1u);
  EXPECT_EQ(index->collections[0].name, "General");
  ASSERT_EQ(index->archives.size(), 1u);
  EXPECT_EQ(index->archives[0].name, "Welcome");
  EXPECT_TRUE(index->assets.empty());
}

TEST(ArchiveRootCommands, AFreshStartMakesTheDefaultRootAndCatalogue) {
  CommandFixture fixture;
  EXPECT_EQ(fixture.call("archive_location"), text_json(fixture.default_archive_root()));
  EXPECT_TRUE(std::filesystem::is_directory(fixture.default_archive_root()));
  // The first command that reads the catalogue writes the default one.
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", "x"}}).error(),
            "That storage location is not on this computer.");
  expect_default_catalogue(fixture.default_archive_root());
}

TEST(ArchiveRootCommands, ADamagedIndexIsReportedAndLeftUntouched) {
  CommandFixture fixture;
  const auto index = fixture.default_archive_root() / "index.json";
  // The truncated index is 40 bytes long, and the parse error below points at its last column.
  testing::write_file(index, R"({"version":2,"collections":[],"assets":[)");
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", "x"}}).error(),
            "EOF while parsing a list at line 1 column 40");
  EXPECT_EQ(testing::read_file(index), R"({"version":2,"collections":[],"assets":[)");
  // Nothing is written beside the damaged index.
  EXPECT_EQ(testing::list_folder(fixture.default_archive_root()), std::vector<std::string>{"index.json"});
}

TEST(ArchiveRootCommands, TheLocationFileNamesTheRootWhileItsFolderExists) {
  CommandFixture fixture;
  const auto chosen = fixture.make_folder("Chosen");
  const auto location_file = fixture.data_dir() / "archive-location.txt";
  // A trailing newline in the location file is accepted.
  testing::write_file(location_file, chosen.string() + "\n");
  EXPECT_EQ(fixture.call("archive_location"), text_json(chosen));

  // A missing folder, blank text and a byte that is not UTF-8 all fall back to the default, and
  // the file keeps its content.
  for (const std::string& content : {(chosen / "missing").string(), std::string("  "), std::string("\xFF")}) {
    testing::write_file(location_file, content);
    EXPECT_EQ(fixture.call("archive_location"), text_json(fixture.default_archive_root())) << content;
    EXPECT_EQ(testing::read_file(location_file), content);
  }
  // A path naming a file, not a folder, falls back too.
  testing::write_file(chosen / "file", "x");
  testing::write_file(location_file, (chosen / "file").string());
  EXPECT_EQ(fixture.call("archive_location"), text_json(fixture.default_archive_root()));
}

TEST(ArchiveRootCommands, ChooseAnArchiveFolder) {
  CommandFixture fixture;
  const auto location_file = fixture.data_dir() / "archive-location.txt";
  // The first pick is cancelled and answers null; the second, the home folder, is refused without
  // writing the location file.
  fixture.dialogs().add_answers({ScriptedAnswer::cancelled(), ScriptedAnswer::chosen({fixture.home()})});
  EXPECT_EQ(fixture.call("choose_archive_folder"), "null");
  EXPECT_EQ(fixture.dialogs().requests().back().title, "Choose an Archive folder");
  EXPECT_EQ(fixture.dialogs().requests().back().kind, "folder");
  EXPECT_EQ(fixture.call("choose_archive_folder").error(),
            "Choose a dedicated folder for the Archive, not your home folder or the top of the disk.");
  EXPECT_FALSE(std::filesystem::exists(location_file));

  const auto empty = fixture.make_folder("Empty");
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({empty})});
  EXPECT_EQ(fixture.call("choose_archive_folder"), text_json(empty));
  // The location is written without a trailing newline.
  EXPECT_EQ(testing::read_file(location_file), empty.string());
  expect_default_catalogue(empty);
  EXPECT_EQ(fixture.call("archive_location"), text_json(empty));
  // Written whole through a temporary sibling: nothing else is left in the data folder.
  for (const std::string& name : testing::list_folder(fixture.data_dir())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// A backup is never taken for the Archive folder: a listing there would change its index.json and add the Archive's
// own files, and the backup would fail its check.
TEST(ArchiveRootCommands, ABackupFolderIsNotChosen) {
  CommandFixture fixture;
  ASSERT_TRUE(archive::snapshot_index(fixture.default_archive_root()));
  const auto backup_folder = fixture.make_folder("Backup");
  ASSERT_TRUE(backup::write_backup(fixture.app().key_store, fixture.default_archive_root(), backup_folder, {}));
  const auto before = testing::tree_snapshot(backup_folder);
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({backup_folder})});
  EXPECT_EQ(fixture.call("choose_archive_folder").error(),
            "This folder is an Archive backup, so it cannot be the Archive folder. Choose another folder.");
  EXPECT_EQ(fixture.call("archive_location"), text_json(fixture.default_archive_root()));
  EXPECT_TRUE(fixture.call("list_local_archive"));
  // The backup is untouched and still passes its check.
  EXPECT_EQ(testing::tree_snapshot(backup_folder), before);
  EXPECT_TRUE(backup::check_backup(backup_folder));
}

// Once the program holds its Archive folder, as from its start, a folder another program holds is not chosen, and
// a chosen one is held in its place.
TEST(ArchiveRootCommands, AFolderAnotherProgramHoldsIsNotChosen) {
  CommandFixture fixture;
  // The program holds its own root first; the hold lasts to the end of the test.
  const auto hold = archive::hold_archive_folder(archive::archive_root().value());
  ASSERT_TRUE(hold);
  const auto taken = fixture.make_folder("Taken");
  const auto free = fixture.make_folder("Free");
  const archive::testing::OtherProgram other(taken);
  ASSERT_TRUE(other.held());
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({taken}), ScriptedAnswer::chosen({free})});
  EXPECT_EQ(fixture.call("choose_archive_folder").error(), archive::archive_in_use_text(taken));
  EXPECT_FALSE(std::filesystem::exists(fixture.data_dir() / "archive-location.txt"));
  // The refused folder stays empty.
  EXPECT_EQ(testing::list_folder(taken), std::vector<std::string>{});

  EXPECT_EQ(fixture.call("choose_archive_folder"), text_json(free));
  // The chosen folder is now held and the old default root is free for others.
  EXPECT_FALSE(archive::testing::free_for_others(free));
  EXPECT_TRUE(archive::testing::free_for_others(fixture.default_archive_root()));
}

TEST(ArchiveRootCommands, ARootOnADriveThatGoesAway) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  // Skipped where a tmpfs drive cannot be mounted.
  if (!drive) GTEST_SKIP() << refusal;
  CommandFixture fixture;
  const auto folder = drive->path() / "Archive";
  std::filesystem::create_directories(folder);
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_EQ(fixture.call("choose_archive_folder"), text_json(folder));
  expect_default_catalogue(folder);

  // While the drive is gone the default root is answered, and the location file is kept for its
  // return.
  ASSERT_TRUE(drive->unplug());
  const std::string location = testing::read_file(fixture.data_dir() / "archive-location.txt");
  EXPECT_EQ(fixture.call("archive_location"), text_json(fixture.default_archive_root()));
  EXPECT_EQ(testing::read_file(fixture.data_dir() / "archive-location.txt"), location);

  ASSERT_TRUE(drive->plug_in());
  // The folder is made again after plugging in; the location then resolves to it.
  std::filesystem::create_directories(folder);
  EXPECT_EQ(fixture.call("archive_location"), text_json(folder));

  // On a read-only drive the folder is refused with an explanation of the drive.
  ASSERT_TRUE(drive->make_read_only());
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_EQ(fixture.call("choose_archive_folder").error(),
            "This drive is read-only, so a sealed package cannot be saved there. Linux opens some NTFS drives as "
            "read-only. Choose a folder on this computer, or on an ExFAT or ext4 drive.");
}

}  // namespace
}  // namespace zd
