// Two programs (two users, or two computers on a network drive) keeping Archives in one storage folder.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <optional>

#include "archive/drives.h"
#include "archive/storage_identity.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/second_program.h"
#include "commands/testing/sealing.h"
#include "util/shared_folder_lock.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandFixture;
using testing::SecondProgram;

json parsed(const Result<std::string>& answer) {
  EXPECT_TRUE(answer) << answer.error();
  return answer ? json::parse(*answer) : json();
}

// Each program's Archive, holding one sealed file, and a storage location of that program in the shared folder.
struct Kept {
  std::string archive_id;
  std::string location_id;
};

Kept keep_in(CommandFixture& program, const fs::path& shared) {
  const auto sealed = testing::seal_new_file(program, "first.txt", "the first program's file");
  EXPECT_TRUE(sealed) << sealed.error();
  program.dialogs().add_answers({ScriptedAnswer::chosen({shared})});
  return {sealed ? sealed->asset.archive_id : "", parsed(program.call("add_storage_location"))["id"]};
}

Kept keep_in(SecondProgram& program, const fs::path& shared, const fs::path& source) {
  testing::write_file(source, "the second program's file");
  const json sealed = parsed(program.call(
      "seal_media_file", {{"path", source.string()}, {"collectionId", "tests"}, {"collectionName", "Tests"}}, {source}));
  program.choose_next({shared});
  return {sealed["archiveId"], parsed(program.call("add_storage_location"))["id"]};
}

bool online_in(const json& listing, const std::string& archive_id) {
  for (const json& archive : listing["archives"]) {
    if (archive["id"] == archive_id) return archive["driveOnline"].get<bool>();
  }
  return false;
}

// Both programs move their Archive into the shared folder at once, the second stopped right before it renames its
// archives.json into place, holding the folder: the first is told the drive is busy and moves nothing; once the
// second goes on, the first moves too, and the file names both Archives and both locations. Neither program loses
// its Archive's drive.
TEST(SharedStorageFolder, TwoProgramsMovingArchivesInAtOnceKeepBoth) {
  CommandFixture first;
  SecondProgram second;
  const fs::path shared = first.make_folder("Shared");
  const Kept b = keep_in(first, shared);
  const Kept c = keep_in(second, shared, first.make_folder("second's file") / "second.txt");

  second.pause_before_rename_to(archive::kStorageIdentityFileName);
  ASSERT_TRUE(second.start_call("set_archive_storage", {{"archiveId", c.archive_id}, {"locationId", c.location_id}}));
  const json move_b{{"archiveId", b.archive_id}, {"locationId", b.location_id}};
  const auto refused = first.call("set_archive_storage", move_b);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), archive::kStorageRootBusyText);
  second.resume();
  EXPECT_TRUE(second.finish_call());
  EXPECT_TRUE(first.call("set_archive_storage", move_b));

  const auto named = archive::read_storage_identity(shared / archive::kStorageFolderName);
  ASSERT_TRUE(named && *named);
  EXPECT_EQ((*named)->archives, (std::vector<std::string>{c.archive_id, b.archive_id}));
  EXPECT_EQ((*named)->locations, (std::vector<std::string>{b.location_id, c.location_id}));
  EXPECT_TRUE(online_in(parsed(first.call("list_local_archive")), b.archive_id));
  EXPECT_TRUE(online_in(parsed(second.call("list_local_archive")), c.archive_id));
}

// A location whose drive was busy as it was added is named there once its folder is chosen again, never left offline.
TEST(SharedStorageFolder, ALocationAddedWhileTheDriveIsBusyIsNamedWhenChosenAgain) {
  CommandFixture program;
  const fs::path shared = program.make_folder("Shared");
  const fs::path storage_root = shared / archive::kStorageFolderName;
  fs::create_directories(storage_root);
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::optional<Result<SharedFolderLock>> other(
      lock_shared_folder(folder.get(), archive::kStorageIdentityLockName, "held by another program"));
  ASSERT_TRUE(*other);
  program.dialogs().add_answers({ScriptedAnswer::chosen({shared})});
  EXPECT_EQ(program.call("add_storage_location").error(), archive::kStorageRootBusyText);

  other.reset();
  program.dialogs().add_answers({ScriptedAnswer::chosen({shared})});
  const json added = parsed(program.call("add_storage_location"));
  EXPECT_TRUE(added["online"].get<bool>());
  EXPECT_EQ(parsed(program.call("list_storage_locations")).size(), 1u);
}

// An Archive moved back off the drive, with files or empty, is named there no more and leaves no empty assets folder,
// and the file stays while it names the location the program registered there; once the location is removed too,
// nothing of the program's stays on the drive, only what the user put there. Another program's Archive keeps the file
// and its folder.
TEST(SharedStorageFolder, ADriveTheProgramNoLongerUsesKeepsOnlyWhatTheUserPutThere) {
  CommandFixture program;
  const fs::path shared = program.make_folder("Shared");
  const fs::path storage_root = shared / archive::kStorageFolderName;
  testing::write_file(shared / "notes.txt", "the user's");
  const auto move_off = [&](const Kept& kept) {
    EXPECT_TRUE(program.call("set_archive_storage", {{"archiveId", kept.archive_id}, {"locationId", kept.location_id}}));
    EXPECT_TRUE(program.call("set_archive_storage", {{"archiveId", kept.archive_id}, {"locationId", nullptr}}));
  };
  const auto left_behind = [&](const Kept& kept) {
    move_off(kept);
    const auto named = archive::read_storage_identity(storage_root);
    ASSERT_TRUE(named && *named);
    EXPECT_EQ((*named)->archives, std::vector<std::string>{});
    EXPECT_EQ((*named)->locations, std::vector<std::string>{kept.location_id});
    EXPECT_EQ(testing::list_folder(storage_root),
              (std::vector<std::string>{std::string(archive::kStorageIdentityFileName),
                                        std::string(archive::kStorageIdentityLockName)}));
    EXPECT_TRUE(parsed(program.call("list_storage_locations"))[0]["online"].get<bool>());
    EXPECT_EQ(program.call("remove_storage_location", {{"locationId", kept.location_id}}), "null");
    EXPECT_EQ(testing::list_folder(shared), std::vector<std::string>{"notes.txt"});
  };

  left_behind(keep_in(program, shared));
  const json collection = parsed(program.call("create_collection", {{"name", "Empty ones"}}));
  const json empty = parsed(program.call("create_archive", {{"name", "Empty"}, {"collectionId", collection["id"]}}));
  program.dialogs().add_answers({ScriptedAnswer::chosen({shared})});
  left_behind({empty["id"], parsed(program.call("add_storage_location"))["id"]});

  // Another program's Archive there: the file keeps naming it.
  ASSERT_TRUE(archive::name_in_storage_root(storage_root, {.archives = {"theirs"}, .locations = {"their-loc"}}));
  const Kept again = keep_in(program, shared);
  move_off(again);
  EXPECT_EQ(program.call("remove_storage_location", {{"locationId", again.location_id}}), "null");
  const auto named = archive::read_storage_identity(storage_root);
  ASSERT_TRUE(named && *named);
  EXPECT_EQ((*named)->archives, std::vector<std::string>{"theirs"});
  EXPECT_EQ((*named)->locations, std::vector<std::string>{"their-loc"});
}

}  // namespace
}  // namespace zd
