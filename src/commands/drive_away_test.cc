// An Archive kept on a drive whose own mount folder was chosen as its storage folder: once the drive is unmounted,
// that folder stays behind, empty, on the computer's own disk. Nothing may be written there, and every answer says
// the drive is away.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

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

TEST(DriveAway, AMountFolderLeftBehindTakesNothing) {
  if (const std::string refused = testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  CommandFixture program;
  const fs::path drive = program.make_folder("drive");
  const fs::path mount_point = program.make_folder("Field drive");
  ASSERT_EQ(::mount(drive.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);

  const auto garden = testing::seal_new_file(program, "Garden.mov", "garden",
                                             SealTarget{.collection_id = "col-field", .collection_name = "Field"});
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

}  // namespace
}  // namespace zd
