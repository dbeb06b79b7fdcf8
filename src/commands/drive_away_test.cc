// An Archive kept on a drive whose own mount folder was chosen as its storage folder: once the drive is unmounted,
// that folder stays behind, empty, on the computer's own disk. Nothing may be written there, and every answer says
// the drive is away.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "archive/pending_removals.h"
#include "archive/storage_identity.h"
#include "base/testing/folder_changes.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/private_mounts.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/sealing.h"

namespace zd {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandFixture;
using testing::SealTarget;

constexpr std::string_view kAway = "This Archive's drive is not connected.";

json answer_of(CommandFixture& program, std::string_view name, json args = json::object()) {
  const auto answer = program.call(name, std::move(args));
  EXPECT_TRUE(answer) << name << ": " << answer.error();
  return answer ? json::parse(*answer) : json();
}

json archive_in_listing(CommandFixture& program, std::string_view id) {
  const json listing = answer_of(program, "list_local_archive");
  for (const json& archive : listing["archives"]) {
    if (archive["id"] == id) return archive;
  }
  ADD_FAILURE() << "no Archive " << id << " in " << listing.dump().substr(0, 2000);
  return json::object();
}

// Garden.mov sealed into a new collection Field, and so into an Archive of its own.
auto seal_garden(CommandFixture& program) {
  return testing::seal_new_file(program, "Garden.mov", "garden",
                                SealTarget{.collection_id = "col-field", .collection_name = "Field"});
}

TEST(DriveAway, AMountFolderLeftBehindTakesNothing) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  const fs::path drive = program.make_folder("drive");
  const fs::path mount_point = program.make_folder("Field drive");
  ASSERT_EQ(::mount(drive.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);

  const auto garden = seal_garden(program);
  ASSERT_TRUE(garden) << garden.error();
  const std::string field = garden->asset.archive_id;
  const auto river = testing::seal_new_file(program, "River.mov", "river");
  ASSERT_TRUE(river) << river.error();
  program.dialogs().add_answers({ScriptedAnswer::chosen({mount_point})});
  ASSERT_EQ(answer_of(program, "choose_archive_folder_for", {{"archiveId", field}})["driveOnline"], true);
  EXPECT_TRUE(fs::exists(drive / "ZizaroduDava Archive" / "assets" / garden->asset.id));

  ASSERT_EQ(::umount(mount_point.c_str()), 0) << std::strerror(errno);
  const json away = archive_in_listing(program, field);
  EXPECT_EQ(away["driveOnline"], false);
  EXPECT_EQ(away["storageWritable"], false);
  const fs::path index_file = program.default_archive_root() / "index.json";
  const std::string catalogue = testing::file_bytes(index_file);
  EXPECT_EQ(testing::seal_new_file(program, "Meadow.mov", "meadow", SealTarget{.archive_id = field}).error(), kAway);
  EXPECT_EQ(program.call("move_assets_to_archive", {{"assetIds", {river->asset.id}}, {"archiveId", field}}).error(),
            kAway);
  EXPECT_EQ(program.call("set_archive_storage", {{"archiveId", field}, {"locationId", nullptr}}).error(), kAway);
  EXPECT_EQ(program.call("export_qvrproof", {{"assetId", garden->asset.id}}).error(), kAway);
  EXPECT_EQ(program.call("refresh_video_posters"), "0");
  EXPECT_EQ(testing::list_folder(mount_point), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(river->package / "package.qvn"));
  EXPECT_EQ(testing::file_bytes(index_file), catalogue);

  // Back again: the same Archive, as it was.
  ASSERT_EQ(::mount(drive.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
  EXPECT_EQ(archive_in_listing(program, field)["driveOnline"], true);
  const auto meadow = testing::seal_new_file(program, "Meadow.mov", "meadow", SealTarget{.archive_id = field});
  ASSERT_TRUE(meadow) << meadow.error();
  EXPECT_EQ(meadow->package, mount_point / "ZizaroduDava Archive" / "assets" / meadow->asset.id);
  ::umount(mount_point.c_str());
}

void bind(const fs::path& drive, const fs::path& mount_point) {
  ASSERT_EQ(::mount(drive.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
}

// A saved storage location whose drive is away, its mount folder left behind, or another drive with the same label
// mounted there: the location is away, and a move onto it is refused and writes nothing. Back again, it takes the
// Archive.
TEST(DriveAway, ALocationWhoseDriveIsAwayTakesNothing) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  const fs::path drive = program.make_folder("drive");
  const fs::path look_alike = program.make_folder("look-alike");
  const fs::path mount_point = program.make_folder("Field drive");
  ASSERT_TRUE(archive::name_in_storage_root(look_alike / "ZizaroduDava Archive",
                                            {.archives = {"arc-theirs"}, .locations = {"loc-theirs"}}));
  const auto garden = seal_garden(program);
  ASSERT_TRUE(garden) << garden.error();
  const std::string field = garden->asset.archive_id;
  bind(drive, mount_point);
  program.dialogs().add_answers({ScriptedAnswer::chosen({mount_point})});
  const json location = answer_of(program, "add_storage_location");
  EXPECT_EQ(location["online"], true);
  const json move = {{"archiveId", field}, {"locationId", location["id"]}};

  ASSERT_EQ(::umount(mount_point.c_str()), 0) << std::strerror(errno);
  EXPECT_EQ(answer_of(program, "list_storage_locations")[0]["online"], false);
  EXPECT_EQ(program.call("set_archive_storage", move).error(), kAway);
  EXPECT_EQ(testing::list_folder(mount_point), std::vector<std::string>{});

  const auto theirs = zd::testing::tree_snapshot(look_alike);
  bind(look_alike, mount_point);
  EXPECT_EQ(answer_of(program, "list_storage_locations")[0]["online"], false);
  EXPECT_EQ(program.call("set_archive_storage", move).error(), kAway);
  EXPECT_EQ(zd::testing::tree_snapshot(look_alike), theirs);
  ASSERT_EQ(::umount(mount_point.c_str()), 0) << std::strerror(errno);

  bind(drive, mount_point);
  EXPECT_EQ(answer_of(program, "list_storage_locations")[0]["online"], true);
  EXPECT_EQ(answer_of(program, "set_archive_storage", move)["driveOnline"], true);
  EXPECT_TRUE(fs::exists(drive / "ZizaroduDava Archive" / "assets" / garden->asset.id / "package.qvn"));
  ::umount(mount_point.c_str());
}

// Another drive mounted in place of an Archive's, whose "ZizaroduDava Archive" names no Archive (an older program's,
// or another person's): it holds none of this Archive's packages, so it is not named for it, and nothing is written
// there.
TEST(DriveAway, AnUnnamedFolderOfAnotherDriveIsNotTheArchivesDrive) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  const fs::path drive = program.make_folder("drive");
  const fs::path older = program.make_folder("older");
  const fs::path mount_point = program.make_folder("Field drive");
  testing::write_file(older / "ZizaroduDava Archive" / "assets" / "someone-else" / "package.qvn", "theirs");
  const auto garden = seal_garden(program);
  ASSERT_TRUE(garden) << garden.error();
  const std::string field = garden->asset.archive_id;
  bind(drive, mount_point);
  program.dialogs().add_answers({ScriptedAnswer::chosen({mount_point})});
  ASSERT_EQ(answer_of(program, "choose_archive_folder_for", {{"archiveId", field}})["driveOnline"], true);
  ASSERT_EQ(::umount(mount_point.c_str()), 0) << std::strerror(errno);

  const auto theirs = zd::testing::tree_snapshot(older);
  bind(older, mount_point);
  EXPECT_EQ(archive_in_listing(program, field)["driveOnline"], false);
  EXPECT_EQ(testing::seal_new_file(program, "Meadow.mov", "meadow", SealTarget{.archive_id = field}).error(), kAway);
  EXPECT_EQ(zd::testing::tree_snapshot(older), theirs);
  ASSERT_EQ(::umount(mount_point.c_str()), 0) << std::strerror(errno);

  bind(drive, mount_point);
  EXPECT_EQ(archive_in_listing(program, field)["driveOnline"], true);
  ::umount(mount_point.c_str());
}

// Garden.mov sealed into an Archive of its own, kept on our drive.
archive::Asset garden_on_our_drive(CommandFixture& program, testing::LookAlikeDrives& drives) {
  EXPECT_TRUE(drives.plug_ours());
  const auto garden = seal_garden(program);
  if (!garden) throw std::runtime_error(garden.error());
  program.dialogs().add_answers({ScriptedAnswer::chosen({drives.mount_point()})});
  EXPECT_EQ(answer_of(program, "choose_archive_folder_for", {{"archiveId", garden->asset.archive_id}})["driveOnline"],
            true);
  return garden->asset;
}

// A delete paused at its save while our drive is swapped for another person's drive of the same label, which holds
// their restored copy of the same item: the removal goes through the folder the delete checked, on our drive, and
// their package stays whole.
TEST(DriveAway, ADeleteRemovesThePackageOnTheDriveItChecked) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  std::string refusal;
  auto drives = testing::LookAlikeDrives::make(program.make_folder("Field drive"), &refusal);
  if (!drives) GTEST_SKIP() << refusal;
  const archive::Asset garden = garden_on_our_drive(program, *drives);
  const std::string id = garden.id;
  const fs::path their_assets = drives->theirs() / "ZizaroduDava Archive" / "assets";
  testing::write_file(their_assets / id / "package.qvn", "theirs, restored");
  testing::write_file(their_assets / id / "thumbnail.jpg", "their thumbnail");
  const auto theirs = testing::tree_snapshot(drives->theirs());

  testing::watch_folder_changes([&](const testing::FolderChange& change) {
    if (change.call == "rename" && change.path == "index.json") drives->plug_theirs();
  });
  const auto deleted = program.call("delete_archive_asset", {{"assetId", id}});
  testing::watch_folder_changes({});
  EXPECT_EQ(deleted, "null");
  EXPECT_EQ(testing::tree_snapshot(drives->theirs()), theirs);
  EXPECT_EQ(testing::list_folder(drives->ours() / "ZizaroduDava Archive" / "assets"), std::vector<std::string>{});
}

// A delete while the Archive's drive is away answers at once and leaves the package on the drive; the removal is
// recorded and finished at the start that finds that very drive back (by the ids it holds), never on another
// person's drive of the same label holding their restored copy of the same item and naming the same Archive.
TEST(DriveAway, ADeleteWhileTheDriveIsAwayIsFinishedWhenItIsBack) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  std::string refusal;
  auto drives = testing::LookAlikeDrives::make(program.make_folder("Field drive"), &refusal);
  if (!drives) GTEST_SKIP() << refusal;
  const archive::Asset garden = garden_on_our_drive(program, *drives);
  const std::string id = garden.id;
  const std::string field = garden.archive_id;
  const fs::path our_package = drives->ours() / "ZizaroduDava Archive" / "assets" / id;
  ASSERT_TRUE(fs::exists(our_package / "package.qvn"));
  const fs::path their_storage = drives->theirs() / "ZizaroduDava Archive";
  ASSERT_TRUE(archive::name_in_storage_root(their_storage, {.archives = {field}, .locations = {"their-location"}}));
  testing::write_file(their_storage / "assets" / id / "package.qvn", "theirs, restored");
  const auto theirs = testing::tree_snapshot(their_storage / "assets");

  ASSERT_TRUE(drives->unplug());
  EXPECT_EQ(program.call("delete_archive_asset", {{"assetId", id}}), "null");
  const fs::path root = program.default_archive_root();
  ASSERT_TRUE(drives->plug_theirs());
  archive::finish_pending_removals_at_start(root);
  EXPECT_EQ(testing::tree_snapshot(their_storage / "assets"), theirs);
  EXPECT_TRUE(fs::exists(our_package / "package.qvn"));

  ASSERT_TRUE(drives->plug_ours());
  archive::finish_pending_removals_at_start(root);
  EXPECT_FALSE(fs::exists(our_package));
  EXPECT_EQ(testing::list_folder(program.data_dir() / "journals"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zd
