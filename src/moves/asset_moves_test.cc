#include "moves/asset_moves.h"

#include <gtest/gtest.h>

#include <iostream>

#include "util/dir_size.h"

#include "archive/index_file.h"
#include "archive/record_writer.h"
#include "base/testing/tmpfs_drive.h"
#include "moves/package_copy.h"
#include "moves/testing/move_fixture.h"
#include "moves/tree_removal.h"
#include "package/package_envelope.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::media_of;
using testing::mode_of;
using testing::MoveFixture;
using Event = zd::testing::RecordingEvents::Event;
using zd::testing::list_folder;
using zd::testing::TmpfsDrive;

Event progress(std::string_view asset_id, std::string_view step, std::uint64_t copied, std::uint64_t total) {
  return {"asset-move-progress", nlohmann::ordered_json{{"assetId", asset_id},
                                      {"filename", std::string(asset_id) + ".mov"},
                                      {"step", step},
                                      {"copied", copied},
                                      {"total", total}}
                                     .dump()};
}

json move_to(MoveFixture& f, json ids, std::string_view archive_id) {
  return f.answer("move_assets_to_archive", {{"assetIds", ids}, {"archiveId", archive_id}});
}

Result<std::string> try_move(MoveFixture& f, std::vector<std::string> ids, std::string_view archive_id) {
  return f.program.call("move_assets_to_archive", {{"assetIds", ids}, {"archiveId", archive_id}});
}

std::optional<TmpfsDrive> mount_drive(std::string_view size = "4m") {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal, size);
  if (!drive) std::cout << "No second drive: " << refusal << "\n";
  return drive;
}

// Both Archives keep their packages in the Archive root: only the catalogue changes.
TEST(AssetMoves, BetweenArchivesOfOneFolderOnlyTheCatalogueChanges) {
  MoveFixture f;
  const auto asset = f.add_asset("a1", "arc-summer", "bytes");
  f.save();
  const json moved = move_to(f, {"a1"}, "arc-welcome");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0]["archiveId"], "arc-welcome");
  EXPECT_EQ(moved[0]["collectionId"], "col-general");
  EXPECT_EQ(f.saved().assets[0].archive_id, "arc-welcome");
  EXPECT_EQ(f.events(), std::vector<Event>{progress("a1", "done", asset.byte_size, asset.byte_size)});
  EXPECT_TRUE(open_package(f.root / "assets" / "a1"));

  // Into the Archive it is in, and nothing at all: answered, and index.json saved all the same.
  for (const json& ids : {json{"a1"}, json::array()}) {
    const std::uint64_t saves = archive::index_saves();
    EXPECT_EQ(move_to(f, ids, "arc-summer").size(), ids.size());
    EXPECT_GT(archive::index_saves(), saves);
  }

  EXPECT_EQ(try_move(f, {"../a1"}, "arc-raw").error(), "The package is not in this Archive.");
  EXPECT_EQ(try_move(f, {"nobody"}, "arc-raw").error(), "The package is not in this Archive.");
  EXPECT_EQ(try_move(f, {"a1"}, "arc-none").error(), "The Archive is not in this library.");
  EXPECT_EQ(try_move(f, {"a1"}, "a/b").error(), "The Archive is not in this library.");
}

// Another folder of the same drive: each package is renamed; naming one twice finds it gone the second time, and
// the first rename is put back.
TEST(AssetMoves, RenamesOnOneDriveAndUndoesOnFailure) {
  MoveFixture f;
  const auto other = f.program.make_folder("Other");
  zd::testing::keep_archive_on(f.archive("arc-raw"), other);
  f.add_asset("a1", "arc-summer", "one");
  f.add_asset("a2", "arc-summer", "two");
  const std::string bytes = f.save();
  EXPECT_EQ(try_move(f, {"a1", "a2", "a1"}, "arc-raw").error(),
            "The sealed copy of a1.mov is missing from its Archive folder.");
  EXPECT_EQ(f.index_bytes(), bytes);
  EXPECT_EQ(list_folder(f.root / "assets"), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(list_folder(other / "ZizaroduDava Archive" / "assets"), std::vector<std::string>{});
  EXPECT_EQ(list_folder(f.root), (std::vector<std::string>{"assets", "index.json"}));  // no journal left

  EXPECT_EQ(move_to(f, {"a2", "a1"}, "arc-raw").size(), 2u);
  for (const char* id : {"a1", "a2"}) {
    EXPECT_EQ(f.package_of(id), other / "ZizaroduDava Archive" / "assets" / id);
    EXPECT_TRUE(open_package(f.package_of(id)));
  }
  EXPECT_EQ(f.events()[0], progress("a2", "done", 3, 3));

  // Something already there: refused before anything moves.
  fs::create_directories(f.root / "assets" / "a1");
  EXPECT_EQ(try_move(f, {"a1"}, "arc-summer").error(), "Nothing was moved: the destination already holds a package for a1.mov.");
  EXPECT_TRUE(open_package(f.package_of("a1")));
}

TEST(AssetMoves, MoveAssetsFindsTheCollectionsArchiveSilently) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "one");
  archive::Collection empty = f.index.collections[0];
  empty.id = "col-empty";
  empty.name = "Empty";
  f.index.collections.push_back(empty);
  f.save();
  EXPECT_EQ(f.program.call("move_assets", {{"assetIds", {"a1"}}, {"collectionId", "col-none"}}).error(),
            "The collection is not in this library.");
  EXPECT_EQ(f.program.call("move_assets", {{"assetIds", {"a1"}}, {"collectionId", "../x"}}).error(),
            "The collection is not in this library.");
  EXPECT_EQ(f.program.call("move_assets", {{"assetIds", {"nobody"}}, {"collectionId", "col-empty"}}).error(),
            "The package is not in this Archive.");
  // The listing's upkeep gives a collection without an Archive one of its own name, which is then its first.
  ASSERT_TRUE(f.program.call("list_local_archive"));
  const auto made = f.saved().archives.back();
  EXPECT_EQ(made.name, "Empty");
  EXPECT_EQ(made.collection_id, "col-empty");

  const json moved = f.answer("move_assets", {{"assetIds", {"a1"}}, {"collectionId", "col-empty"}});
  EXPECT_EQ(moved[0]["archiveId"], made.id);
  EXPECT_EQ(f.saved().archives.size(), 4u);
  EXPECT_EQ(f.answer("move_assets", {{"assetIds", {"a1"}}, {"collectionId", "col-travel"}})[0]["archiveId"],
            "arc-summer");
  EXPECT_TRUE(f.events().empty());
}

// A second drive: each package is copied through ".<id>.moving", checked, renamed into place, and its old folder
// removed after the save.
TEST(AssetMoves, CopiesToAnotherDriveWithProgress) {
  const auto drive = mount_drive("64m");
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive->path());
  const auto small = f.add_asset("a1", "arc-summer", media_of(100'000));
  const auto large = f.add_asset("big", "arc-summer", media_of(20 * 1024 * 1024));
  f.save();
  const std::uint64_t small_total = zd::dir_size(f.root / "assets" / "a1");
  const std::uint64_t large_total = zd::dir_size(f.root / "assets" / "big");

  EXPECT_EQ(move_to(f, {"a1", "big"}, "arc-raw").size(), 2u);
  const auto events = f.events();
  ASSERT_GE(events.size(), 7u);
  EXPECT_EQ(events[0], progress("a1", "copying", small_total, small_total));
  EXPECT_EQ(events[1], progress("a1", "checking", small_total, small_total));
  std::vector<std::uint64_t> reported;
  for (std::size_t i = 2; i + 3 < events.size(); ++i) {
    const json payload = json::parse(events[i].payload);
    EXPECT_EQ(payload["step"], "copying");
    reported.push_back(payload["copied"]);
  }
  ASSERT_EQ(reported.size(), 3u);  // past 8 MiB, past 16 MiB, and the end
  EXPECT_GE(reported[0], 8u << 20);
  EXPECT_GE(reported[1] - reported[0], 8u << 20);
  EXPECT_EQ(reported[2], large_total);
  EXPECT_EQ(events[events.size() - 3], progress("big", "checking", large_total, large_total));
  EXPECT_EQ(events[events.size() - 2], progress("a1", "done", small.byte_size, small.byte_size));
  EXPECT_EQ(events.back(), progress("big", "done", large.byte_size, large.byte_size));

  const auto drive_assets = drive->path() / "ZizaroduDava Archive" / "assets";
  wait_for_background_removals();
  for (const char* id : {"a1", "big"}) {
    EXPECT_EQ(f.package_of(id), drive_assets / id);
    EXPECT_TRUE(open_package(f.package_of(id)));
    EXPECT_EQ(mode_of(f.package_of(id) / "package.key"), 0600u);
  }
  EXPECT_EQ(list_folder(drive_assets), (std::vector<std::string>{"a1", "big"}));
  EXPECT_EQ(list_folder(f.root / "assets"), std::vector<std::string>{});
  EXPECT_EQ(list_folder(f.root), (std::vector<std::string>{"assets", "index.json"}));  // the journal went last

  // Straight back and out again while the old copies may still be going: each move finds its place free. An old
  // copy that cannot take its hidden name, since an earlier one is still there, is removed before the answer.
  fs::create_directories(f.root / "assets" / ".a1.removing" / "left");
  EXPECT_EQ(move_to(f, {"a1", "big"}, "arc-summer").size(), 2u);
  EXPECT_EQ(move_to(f, {"a1", "big"}, "arc-raw").size(), 2u);
  EXPECT_FALSE(fs::exists(f.root / "assets" / "a1"));
  wait_for_background_removals();
  for (const char* id : {"a1", "big"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  EXPECT_EQ(list_folder(drive_assets), (std::vector<std::string>{"a1", "big"}));
  EXPECT_EQ(list_folder(f.root / "assets"), std::vector<std::string>{".a1.removing"});
  EXPECT_EQ(list_folder(f.root), (std::vector<std::string>{"assets", "index.json"}));
}

// Any failure on the copy path puts every moved package back: the copies and the temporary folder go, the
// sources and index.json stay.
TEST(AssetMoves, CopyFailuresUndoEveryMove) {
  auto drive = mount_drive();
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive->path());
  f.add_asset("a1", "arc-summer", "one");
  f.add_asset("a2", "arc-summer", "two");
  f.add_asset("a3", "arc-summer", media_of(3000));
  f.add_asset("big", "arc-welcome", media_of(5 * 1024 * 1024));
  fs::create_directories(f.root / "assets" / "hollow" / "inside");
  f.index.assets.push_back(zd::testing::sample_asset("hollow", f.archive("arc-summer")));
  f.index.assets.back().filename = "hollow.mov";
  f.index.assets[2].sha256 = std::string(64, 'f');
  const std::string bytes = f.save();
  const auto assets = drive->path() / "ZizaroduDava Archive" / "assets";
  const auto unchanged = [&] {
    EXPECT_EQ(f.index_bytes(), bytes);
    for (const char* id : {"a1", "a2", "a3", "big"}) EXPECT_TRUE(open_package(f.root / "assets" / id)) << id;
    EXPECT_EQ(list_folder(assets), std::vector<std::string>{});
  };

  EXPECT_EQ(try_move(f, {"a1", "a2", "a3"}, "arc-raw").error(), "The moved original no longer matches its seal.");
  unchanged();
  EXPECT_EQ(try_move(f, {"a1", "a1"}, "arc-raw").error(), "Nothing was moved: the destination already holds a package for a1.mov.");
  unchanged();
  EXPECT_EQ(try_move(f, {"a2", "big"}, "arc-raw").error(), kNoRoomText);
  unchanged();
  // Copies run side by side, yet the first move's failure is the one answered, and the moves after it are undone
  // without a word. The second failure takes no room on the drive, so that it cannot fail the first copy too.
  EXPECT_EQ(try_move(f, {"a3", "hollow"}, "arc-raw").error(), "The moved original no longer matches its seal.");
  unchanged();
  const std::size_t before_full = f.events().size();
  EXPECT_EQ(try_move(f, {"big", "a1", "a2"}, "arc-raw").error(), kNoRoomText);
  unchanged();
  const auto full_events = f.events();
  for (std::size_t i = before_full; i < full_events.size(); ++i) {
    EXPECT_EQ(json::parse(full_events[i].payload)["assetId"], "big");
  }

  const std::size_t before = f.events().size();
  EXPECT_EQ(try_move(f, {"a1", "hollow"}, "arc-raw").error(), "The copied package for hollow.mov could not be opened.");
  unchanged();
  const auto events = f.events();
  ASSERT_EQ(events.size(), before + 3);  // a1 copying and checking, then hollow checking nothing
  EXPECT_EQ(events.back(), progress("hollow", "checking", 0, 0));

  // A read-only drive is refused before anything is copied; an unplugged one holds packages that cannot move.
  ASSERT_TRUE(drive->make_read_only());
  EXPECT_EQ(try_move(f, {"a1"}, "arc-raw").error(), archive::kDriveReadOnlyText);
  ASSERT_TRUE(drive->make_writable());
  EXPECT_EQ(move_to(f, {"a1"}, "arc-raw").size(), 1u);
  ASSERT_TRUE(drive->unplug());
  EXPECT_EQ(try_move(f, {"a1"}, "arc-summer").error(), "The drive this file is on is not connected.");
  EXPECT_EQ(try_move(f, {"a2"}, "arc-raw").error(), "This Archive's drive is not connected.");
}

// The target Archive moved to other storage while its packages were on their way: the commit refuses, and the
// moves are undone by the caller.
TEST(AssetMoves, TheCommitRefusesATargetWhoseStorageChanged) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "one");
  f.save();
  archive::Archive planned = f.archive("arc-raw");
  planned.storage_path = "/elsewhere";
  AssetMove move{.asset = f.index.assets[0],
                 .source = f.root / "assets" / "a1",
                 .destination = f.root / "assets" / "a1",
                 .outcome = MoveOutcome::kUnchanged};
  EXPECT_EQ(commit_asset_moves(f.root, std::span(&move, 1), planned).error(), "The Archive is not in this library.");
  EXPECT_EQ(f.saved().assets[0].archive_id, "arc-summer");
}

// A package taken from its new place before the commit (another program's start undoing "its" move) is never
// filed there: the catalogue keeps the asset where it was.
TEST(AssetMoves, TheCommitRefusesAPackageNoLongerInItsNewPlace) {
  MoveFixture f;
  const auto other = f.program.make_folder("Other");
  f.archive("arc-raw").storage_path = other.string();
  f.add_asset("a1", "arc-summer", "one");
  f.save();
  AssetMove move{.asset = f.index.assets[0],
                 .source = f.root / "assets" / "a1",
                 .destination = other / "ZizaroduDava Archive" / "assets" / "a1",
                 .outcome = MoveOutcome::kRenamed};
  EXPECT_EQ(commit_asset_moves(f.root, std::span(&move, 1), f.archive("arc-raw")).error(),
            "The moved package of a1.mov is no longer in its new place, so the move was undone.");
  EXPECT_EQ(f.saved().assets[0].archive_id, "arc-summer");
}

// Deletes an asset from the catalogue through the program at the first "checking" event.
class DeleteWhileChecking final : public EventSink {
 public:
  DeleteWhileChecking(MoveFixture& f, std::string asset_id) : f_(f), asset_id_(std::move(asset_id)) {}
  void emit(std::string_view, std::string payload_json) override {
    if (deleted_ || json::parse(payload_json)["step"] != "checking") return;
    deleted_ = true;
    f_.answer("delete_archive_asset", {{"assetId", asset_id_}});
  }

 private:
  MoveFixture& f_;
  std::string asset_id_;
  bool deleted_ = false;
};

// An asset deleted while its package is copied: the move answers the others, and leaves no copy of it behind.
TEST(AssetMoves, AnAssetDeletedDuringItsMoveLeavesNoCopy) {
  const auto drive = mount_drive();
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive->path());
  f.add_asset("a1", "arc-summer", media_of(10'000));
  f.add_asset("a2", "arc-summer", media_of(10'000));
  f.save();
  DeleteWhileChecking events(f, "a1");
  const std::vector<std::string> ids{"a1", "a2"};
  const auto moved = move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, &events);
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_EQ(moved->size(), 1u);
  EXPECT_EQ((*moved)[0].id, "a2");
  wait_for_background_removals();
  EXPECT_EQ(list_folder(drive->path() / "ZizaroduDava Archive" / "assets"), std::vector<std::string>{"a2"});
  EXPECT_FALSE(fs::exists(f.root / "assets" / "a1"));
}

// Two moves of one asset at once (a double click is enough): the one that commits second finds the asset no
// longer where its plan found it, and is undone instead of filing it beside a package the first one removes.
TEST(AssetMoves, TheCommitRefusesAnAssetAnotherMoveMovedMeanwhile) {
  const auto drive = mount_drive();
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-welcome"), drive->path());
  f.add_asset("y", "arc-summer", "why");
  f.add_asset("x", "arc-summer", "ex");
  f.save();
  // Planned while x was still in arc-summer: arc-raw shares its folder, so nothing is copied for it.
  AssetMove late[] = {
      {.asset = f.index.assets[0],
       .source = f.root / "assets" / "y",
       .destination = f.root / "assets" / "y",
       .outcome = MoveOutcome::kUnchanged},
      {.asset = f.index.assets[1],
       .source = f.root / "assets" / "x",
       .destination = f.root / "assets" / "x",
       .outcome = MoveOutcome::kUnchanged},
  };
  EXPECT_EQ(move_to(f, {"x"}, "arc-welcome").size(), 1u);
  wait_for_background_removals();

  const auto committed = commit_asset_moves(f.root, late, f.archive("arc-raw"));
  ASSERT_FALSE(committed) << "x filed beside a package the first move removed";
  EXPECT_EQ(committed.error(), "x.mov was moved by another move meanwhile, so this move was undone.");
  EXPECT_EQ(f.saved().assets[1].archive_id, "arc-welcome");
  EXPECT_EQ(f.saved().assets[0].archive_id, "arc-summer");
  EXPECT_TRUE(open_package(f.package_of("x")));
}

}  // namespace
}  // namespace zd::moves
