/*
 * Exercises the storage location commands through CommandFixture, with scripted dialog answers
 * picking the folders. The tests cover working without a settings file and registering one
 * location per real folder. They cover refusing home, its ancestors, the disk top, a read-only
 * drive and a drive's lost+found, trimming and truncating on rename, and removal blocked by an
 * Archive. They also cover the scan interval range, a broken file that stops every command yet
 * stays unchanged, and concurrent changes that are all kept.
 */
#include "commands/storage_location_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "base/testing/tmpfs_drive.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;
using testing::TmpfsDrive;

// The refusal for an id that locations.json does not hold.
constexpr std::string_view kUnknown = "That storage location is not on this computer.";
constexpr std::string_view kDedicated =
    "Choose a dedicated folder for the Archive, not your home folder or the top of the disk.";

// Records a failed call as a test failure and returns null JSON, so the test can go on checking.
json answer_json(CommandFixture& fixture, std::string_view name, json args = json::object()) {
  const auto answer = fixture.call(name, std::move(args));
  EXPECT_TRUE(answer) << name << ": " << answer.error();
  return answer ? json::parse(*answer) : json();
}

json add(CommandFixture& fixture, const std::filesystem::path& folder) {
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  return answer_json(fixture, "add_storage_location");
}

// Returns 0 when stat fails; compared before and after to show the file was not replaced.
ino_t inode_of(const std::filesystem::path& file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(StorageLocationCommands, WithoutASettingsFile) {
  CommandFixture fixture;
  EXPECT_EQ(fixture.call("list_storage_locations"), "[]");
  // With no file, the interval reads as 6, and none of these reads or refusals creates the file.
  EXPECT_EQ(fixture.call("scan_interval_hours"), "6");
  EXPECT_EQ(fixture.call("rename_storage_location", {{"locationId", "x"}, {"label", "New"}}).error(), kUnknown);
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", "x"}}).error(), kUnknown);
  EXPECT_FALSE(std::filesystem::exists(fixture.data_dir() / "locations.json"));
  EXPECT_EQ(fixture.call("set_scan_interval", {{"hours", 12}}), "12");
  // The first save creates the file as version 1, indented by two spaces, with an empty location
  // list.
  EXPECT_EQ(testing::read_file(fixture.data_dir() / "locations.json"),
            "{\n  \"version\": 1,\n  \"scanIntervalHours\": 12,\n  \"locations\": []\n}");
}

TEST(StorageLocationCommands, AddRegistersAFolderOnce) {
  CommandFixture fixture;
  fixture.dialogs().add_answers({ScriptedAnswer::cancelled()});
  EXPECT_EQ(fixture.call("add_storage_location"), "null");
  EXPECT_EQ(fixture.dialogs().requests().back().title, "Choose a drive or folder for Archive packages");
  EXPECT_EQ(fixture.dialogs().requests().back().kind, "folder");

  const auto folder = fixture.make_folder("Photo Storage");
  const json added = add(fixture, folder);
  EXPECT_EQ(added["label"], "Photo Storage");
  EXPECT_EQ(added["path"], std::filesystem::canonical(folder).string());
  EXPECT_FALSE(added.contains("volumeName"));
  EXPECT_EQ(added["online"], true);
  // Five fields, with no volumeName, for a folder on the same disk as the test.
  EXPECT_EQ(added.size(), 5u);

  // The same folder through a link or with a trailing slash: the same location, nothing written.
  const auto file = fixture.data_dir() / "locations.json";
  const ino_t written = inode_of(file);
  std::filesystem::create_directory_symlink(folder, fixture.make_folder("links") / "storage");
  // Through the symlink or with a trailing slash, the path resolves to the canonical folder, so
  // the answer equals the first one.
  EXPECT_EQ(add(fixture, fixture.make_folder("links") / "storage"), added);
  EXPECT_EQ(add(fixture, folder.string() + "/"), added);
  EXPECT_EQ(inode_of(file), written);

  const std::string long_name(100, 'n');
  // A 100-character folder name is cut to an 80-character label.
  EXPECT_EQ(add(fixture, fixture.make_folder(long_name))["label"], std::string(80, 'n'));
  EXPECT_EQ(answer_json(fixture, "list_storage_locations").size(), 2u);
}

TEST(StorageLocationCommands, RefusesTheHomeFolderItsAncestorsAndTheTopOfTheDisk) {
  CommandFixture fixture;
  for (const std::filesystem::path& folder :
       {fixture.home(), fixture.home().parent_path(), std::filesystem::path("/")}) {
    fixture.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
    EXPECT_EQ(fixture.call("add_storage_location").error(), kDedicated) << folder;
  }
  std::filesystem::create_directories(fixture.home() / "Archive");
  // A folder inside home is accepted, with its own name as the label.
  EXPECT_EQ(add(fixture, fixture.home() / "Archive")["label"], "Archive");
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({fixture.home() / "missing"})});
  // A missing folder gives the operating system's error text.
  EXPECT_EQ(fixture.call("add_storage_location").error(), "No such file or directory (os error 2)");
}

TEST(StorageLocationCommands, ALocationOnASecondDrive) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  // Mounting may be refused, for example for lack of privileges; the test then skips with that
  // reason.
  if (!drive) GTEST_SKIP() << refusal;
  CommandFixture fixture;
  const auto folder = drive->path() / "Archive";
  std::filesystem::create_directories(folder);
  const json added = add(fixture, folder);
  EXPECT_EQ(added["label"], "Archive");
  // On a second drive, volumeName is the mount folder's name.
  EXPECT_EQ(added["volumeName"], drive->path().filename().string());
  const std::string id = added["id"];

  ASSERT_TRUE(drive->make_read_only());
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_EQ(fixture.call("add_storage_location").error(),
            "This drive is read-only, so a sealed package cannot be saved there. Linux opens some NTFS drives as "
            "read-only. Choose a folder on this computer, or on an ExFAT or ext4 drive.");

  ASSERT_TRUE(drive->unplug());
  const json listed = answer_json(fixture, "list_storage_locations");
  ASSERT_EQ(listed.size(), 1u);
  // An unplugged drive's location is still listed, now offline, and can still be renamed and
  // removed.
  EXPECT_EQ(listed[0]["online"], false);
  EXPECT_EQ(answer_json(fixture, "rename_storage_location", {{"locationId", id}, {"label", "  Old drive \n"}})["label"],
            "Old drive");
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", id}}), "null");
  EXPECT_EQ(fixture.call("list_storage_locations"), "[]");
}

// The drive's lost+found, which a folder chooser's completion may put in, is the file system check's; a folder of
// that name elsewhere is the user's.
TEST(StorageLocationCommands, ADrivesLostAndFoundIsNoPlaceForArchives) {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  CommandFixture fixture;
  std::filesystem::create_directories(drive->path() / "lost+found" / "#1234");
  // Both the drive's lost+found and a folder inside it are refused.
  for (const auto& taken : {drive->path() / "lost+found", drive->path() / "lost+found" / "#1234"}) {
    fixture.dialogs().add_answers({ScriptedAnswer::chosen({taken})});
    EXPECT_EQ(fixture.call("add_storage_location").error(),
              "That is the drive's lost+found folder, where its file system check puts what it recovers. Choose a "
              "folder of your own on the drive.")
        << taken;
  }
  EXPECT_EQ(fixture.call("list_storage_locations"), "[]");
  // A folder named lost+found that is not at a drive's top is the user's and is accepted.
  EXPECT_EQ(add(fixture, fixture.make_folder("Trips/lost+found"))["label"], "lost+found");
}

TEST(StorageLocationCommands, RenameAndRemove) {
  CommandFixture fixture;
  const std::string id = add(fixture, fixture.make_folder("Store"))["id"];
  // Spaces around an ideographic space, U+3000, trim to nothing and are refused.
  EXPECT_EQ(fixture.call("rename_storage_location", {{"locationId", id}, {"label", " \u3000 "}}).error(),
            "Name this storage location.");
  EXPECT_EQ(
      answer_json(fixture, "rename_storage_location", {{"locationId", id}, {"label", std::string(100, 'l')}})["label"],
      std::string(80, 'l'));

  // An Archive that names the location keeps it.
  const std::string index = R"({"version":2,"libraries":[{"id":"h","name":"Home","createdAt":"t"}],)"
                            R"("collections":[{"id":"c","name":"G","createdAt":"t","libraryId":"h"}],)"
                            R"("archives":[{"id":"r","name":"G","collectionId":"c","createdAt":"t",)"
                            R"("storageLocationId":")" +
                            id + R"("}],"assets":[]})";
  // An index whose only Archive names this location as its storage blocks removal.
  testing::write_file(fixture.default_archive_root() / "index.json", index);
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", id}}).error(),
            "Move this Archive off that drive first.");
  std::filesystem::remove(fixture.default_archive_root() / "index.json");
  // With the index gone, removal succeeds once; a second removal finds the id unknown.
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", id}}), "null");
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", id}}).error(), kUnknown);
}

TEST(StorageLocationCommands, ScanInterval) {
  CommandFixture fixture;
  const auto file = fixture.data_dir() / "locations.json";
  // A stored 0 reads as 1, and the unknown field is ignored.
  testing::write_file(file, R"({"scanIntervalHours":0,"unknown":true})");
  EXPECT_EQ(fixture.call("scan_interval_hours"), "1");
  testing::write_file(file, R"({"scanIntervalHours":500})");
  // 500 is read as stored even though set_scan_interval would refuse it.
  EXPECT_EQ(fixture.call("scan_interval_hours"), "500");
  for (int hours : {0, 169}) {
    EXPECT_EQ(fixture.call("set_scan_interval", {{"hours", hours}}).error(),
              "Choose a scan interval between 1 and 168 hours.");
  }
  // A string is refused at argument reading, before the range check.
  EXPECT_EQ(fixture.call("set_scan_interval", {{"hours", "6"}}).error(),
            "invalid args `hours` for command `set_scan_interval`: invalid type: string \"6\", expected u32");
  // Both bounds, 1 and 168, are accepted and echoed back.
  for (int hours : {1, 168}) EXPECT_EQ(fixture.call("set_scan_interval", {{"hours", hours}}), std::to_string(hours));
  EXPECT_EQ(fixture.call("scan_interval_hours"), "168");
}

TEST(StorageLocationCommands, ABrokenFileStopsEveryCommandAndStays) {
  CommandFixture fixture;
  const auto file = fixture.data_dir() / "locations.json";
  const std::string broken = R"({"locations":[{"id":"i","label":"l","path":"/p"}]})";
  testing::write_file(file, broken);
  // The parser's message is passed through unchanged by every command.
  const std::string error = "missing field `addedAt` at line 1 column 48";
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({fixture.make_folder("f")})});
  EXPECT_EQ(fixture.call("add_storage_location").error(), error);
  EXPECT_EQ(fixture.call("list_storage_locations").error(), error);
  EXPECT_EQ(fixture.call("rename_storage_location", {{"locationId", "i"}, {"label", "x"}}).error(), error);
  EXPECT_EQ(fixture.call("remove_storage_location", {{"locationId", "i"}}).error(), error);
  EXPECT_EQ(fixture.call("scan_interval_hours").error(), error);
  EXPECT_EQ(fixture.call("set_scan_interval", {{"hours", 3}}).error(), error);
  // No command rewrote the broken file, not even set_scan_interval.
  EXPECT_EQ(testing::read_file(file), broken);
}

TEST(StorageLocationCommands, ChangesAtTheSameTimeAreAllKept) {
  CommandFixture fixture;
  constexpr int kFolders = 8;
  std::vector<ScriptedAnswer> answers;
  for (int i = 0; i < kFolders; ++i)
    answers.push_back(ScriptedAnswer::chosen({fixture.make_folder("f" + std::to_string(i))}));
  // All eight answers are queued before the threads start; each add takes one, in whatever order
  // they run.
  fixture.dialogs().add_answers(std::move(answers));
  std::vector<std::thread> callers;
  for (int i = 0; i < kFolders; ++i) {
    callers.emplace_back([&] { EXPECT_TRUE(fixture.call("add_storage_location")); });
  }
  // A scan interval change runs alongside the adds on the same file.
  callers.emplace_back([&] { EXPECT_TRUE(fixture.call("set_scan_interval", {{"hours", 9}})); });
  for (std::thread& caller : callers) caller.join();
  // All eight locations and the new interval survive, which shows no save overwrote another's
  // edit.
  EXPECT_EQ(answer_json(fixture, "list_storage_locations").size(), static_cast<std::size_t>(kFolders));
  EXPECT_EQ(fixture.call("scan_interval_hours"), "9");
}

}  // namespace
}  // namespace zd
