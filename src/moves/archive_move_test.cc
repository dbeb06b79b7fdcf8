/*
 * Exercises Archive storage moves end to end. Each test builds a MoveFixture holding the Archives
 * arc-summer and arc-raw, adds assets with sealed packages and saves the catalogue. It then moves
 * through the program's calls or through move_archive_storage directly. Results are judged by the
 * saved index bytes, where each package opens, which Archive ids a drive's identity file names,
 * and the exact progress events recorded. Refusal cases save the index first and compare its bytes
 * afterwards, so any catalogue write by a refused move shows.
 */
#include "moves/archive_move.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <future>

#include "archive/index_file.h"
#include "archive/record_writer.h"
#include "archive/storage_identity.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/tmpfs_drive.h"
#include "moves/testing/move_fixture.h"
#include "package/package_envelope.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/testing/asked_rounds.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::media_of;
using testing::mode_of;
using testing::MoveFixture;
using Event = zd::testing::RecordingEvents::Event;
using zd::ScriptedAnswer;
using zd::testing::list_folder;

// Refusal text for an Archive id the library does not hold; it is expected both from a folder
// choice and from clearing an originals folder.
constexpr std::string_view kNotInLibrary = "The Archive is not in this library.";

// Builds the event arc-summer's move should emit. ordered_json keeps the keys in the order
// emit_archive_move_progress writes them, so the dumped text compares equal to the recorded
// payload string.
Event archive_progress(std::string_view filename, std::string_view step, int done, int total) {
  return {"archive-move-progress", nlohmann::ordered_json{{"archiveId", "arc-summer"},
                                        {"name", "Summer"},
                                        {"filename", filename},
                                        {"step", step},
                                        {"done", done},
                                        {"total", total}}
                                       .dump()};
}

// Upper-cases ASCII letters; the cast to unsigned char keeps std::toupper defined for bytes above
// 127.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Registers `folder` as a storage location through the dialog and moves arc-summer there.
json choose_folder(MoveFixture& f, const fs::path& folder) {
  // The answer is queued before the call, since the call opens the folder dialog and takes the
  // next scripted answer.
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  return f.answer("choose_archive_folder_for", {{"archiveId", "arc-summer"}});
}

TEST(ArchiveMove, MovesEveryPackageOutAndBackWithItsEvents) {
  MoveFixture f;
  const auto first = f.add_asset("a1", "arc-summer", media_of(300'000));
  auto second = f.add_asset("a2", "arc-summer", media_of(1000, 3));
  // a2's digest is upper-cased both in the catalogue and in `second`, and the move below still
  // succeeds with it.
  f.index.assets.back().sha256 = second.sha256 = upper(second.sha256);
  f.add_asset("other", "arc-raw", "raw");
  // A folder link inside a1's package: the checks below find no such entry in the new package, and
  // the old package folder is gone.
  fs::create_directory_symlink("/tmp", f.root / "assets" / "a1" / "link");
  f.save();

  const auto folder = f.program.make_folder("Drive Folder");
  const json moved = choose_folder(f, folder);
  EXPECT_EQ(f.program.dialogs().requests().back().title, "Choose a folder for this Archive");
  const auto canonical = fs::canonical(folder).string();
  EXPECT_EQ(moved["storagePath"], canonical);
  EXPECT_EQ(moved["driveOnline"], true);
  // archives[1] of the saved catalogue is arc-summer's record, now pointing at the canonical
  // folder.
  EXPECT_EQ(f.saved().archives[1].storage_path, canonical);
  EXPECT_EQ(f.saved().archives[1].storage_location_id, moved["storageLocationId"]);
  // Two packages give three events each, in order: a1 copying 0/2, checking 0/2 once copied, and
  // checking 1/2 once its check passed. Then a2 does the same from 1/2 to 2/2, and a closing done
  // 2/2 with no filename follows.
  EXPECT_EQ(f.events(), (std::vector<Event>{
                            archive_progress("a1.mov", "copying", 0, 2), archive_progress("a1.mov", "checking", 0, 2),
                            archive_progress("a1.mov", "checking", 1, 2), archive_progress("a2.mov", "copying", 1, 2),
                            archive_progress("a2.mov", "checking", 1, 2), archive_progress("a2.mov", "checking", 2, 2),
                            archive_progress("", "done", 2, 2)}));
  for (const char* id : {"a1", "a2"}) {
    EXPECT_EQ(f.package_of(id), folder / "ZizaroduDava Archive" / "assets" / id);
    EXPECT_TRUE(open_package(f.package_of(id))) << id;
    // The key file keeps owner-only permissions through the copy.
    EXPECT_EQ(mode_of(f.package_of(id) / "package.key"), 0600u);
  }
  EXPECT_FALSE(fs::exists(f.root / "assets" / "a1"));  // the link inside went with it
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.package_of("a1") / "link")));
  EXPECT_TRUE(fs::exists(f.root / "assets" / "other"));

  // Back into the Archive root: an absent location.
  const json back = f.answer("set_archive_storage", {{"archiveId", "arc-summer"}});
  // Moving back with no location clears both storage fields, and a2's package is found under the
  // Archive root again.
  EXPECT_FALSE(back.contains("storagePath"));
  EXPECT_FALSE(back.contains("storageLocationId"));
  EXPECT_EQ(f.package_of("a2"), f.root / "assets" / "a2");
  EXPECT_TRUE(open_package(f.package_of("a2")));
  EXPECT_FALSE(fs::exists(folder / "ZizaroduDava Archive" / "assets" / "a2"));
  // The closing event still counts both packages.
  EXPECT_EQ(f.events().back(), archive_progress("", "done", 2, 2));
  (void)first;
}

// An Archive already where it is asked to be, or with nothing to move, only has its record switched and saved.
TEST(ArchiveMove, InPlaceOrEmptyOnlySwitchesTheRecord) {
  MoveFixture f;
  // The blank path trims to empty, so the old root equals the new one and the move only switches
  // the record.
  f.archive("arc-summer").storage_path = " \t";  // white space only: the Archive root
  f.archive("arc-summer").storage_location_id = "gone";
  // point_at sets storageWritable back to true, as the answer below shows.
  f.archive("arc-summer").storage_writable = false;
  f.add_asset("a1", "arc-summer", "bytes");
  f.save();
  // An empty locationId ends with no storage path or location in the record.
  const json moved = f.answer("set_archive_storage", {{"archiveId", "arc-summer"}, {"locationId", ""}});
  EXPECT_EQ(moved, json::parse(archive::answer_json(f.saved().archives[1])));
  EXPECT_FALSE(moved.contains("storagePath"));
  EXPECT_FALSE(moved.contains("storageLocationId"));
  EXPECT_EQ(moved["storageWritable"], true);
  // The same-root branch saves and returns before any progress event.
  EXPECT_TRUE(f.events().empty());
  EXPECT_TRUE(open_package(f.root / "assets" / "a1"));

  // arc-raw has no package: one "done" of nothing, and the record points at the folder.
  const auto folder = f.program.make_folder("Empty");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  // With no asset in arc-raw the package loop never runs and total is 0, so the only event is done
  // 0/0.
  const json raw = f.answer("choose_archive_folder_for", {{"archiveId", "arc-raw"}});
  EXPECT_EQ(raw["storagePath"], fs::canonical(folder).string());
  EXPECT_EQ(f.events(), (std::vector<Event>{{"archive-move-progress",
                                             R"({"archiveId":"arc-raw","name":"Raw","filename":"","step":"done",)"
                                             R"("done":0,"total":0})"}}));
}

TEST(ArchiveMove, RefusalsLeaveEverythingAsItWas) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "bytes");
  const std::string bytes = f.save();

  // Both the id and the location are bad; the refusal names the location.
  EXPECT_EQ(f.program.call("set_archive_storage", {{"archiveId", "../x"}, {"locationId", "nowhere"}}).error(),
            "That storage location is not on this computer.");
  f.program.dialogs().add_answers({ScriptedAnswer::cancelled()});
  // A cancelled dialog answers null rather than an error.
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}), "null");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({f.program.home()})});
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}).error(),
            "Choose a dedicated folder for the Archive, not your home folder or the top of the disk.");
  // Neither refused choice registered a location.
  EXPECT_FALSE(fs::exists(f.program.data_dir() / "locations.json"));

  // An unknown Archive: the folder stays registered all the same.
  const auto folder = f.program.make_folder("Unplugged");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-none"}}).error(), kNotInLibrary);
  // The folder was registered although the Archive was unknown, so one location is listed.
  const json locations = f.answer("list_storage_locations", json::object());
  ASSERT_EQ(locations.size(), 1u);
  // With the registered folder gone, the move is refused as a drive that is not connected.
  fs::remove_all(folder);
  EXPECT_EQ(f.program.call("set_archive_storage", {{"archiveId", "arc-summer"}, {"locationId", locations[0]["id"]}})
                .error(),
            "This Archive's drive is not connected.");
  // Every refusal left the index bytes and the event list untouched.
  EXPECT_EQ(f.index_bytes(), bytes);
  EXPECT_TRUE(f.events().empty());

  // An asset id from the file that would lead out of the "assets" folder stops the move before anything is copied.
  f.index.assets.push_back(zd::testing::sample_asset("../up", f.archive("arc-summer")));
  // The saved bytes include the bad asset, so the comparison below shows the refusal wrote
  // nothing.
  const std::string with_bad_id = f.save();
  const auto fine = f.program.make_folder("Fine");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({fine})});
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}).error(),
            "The package is not in this Archive.");
  EXPECT_EQ(f.index_bytes(), with_bad_id);
  // No assets folder was made on the target.
  EXPECT_FALSE(fs::exists(fine / "ZizaroduDava Archive" / "assets"));
}

// Reads the Archive ids and locations a folder's identity file names. A failed or empty read gives
// a single "unreadable" id, so a comparison fails with a visible value.
archive::StorageIdentity named_in(const fs::path& folder) {
  const auto named = archive::read_storage_identity(folder / "ZizaroduDava Archive");
  return named && *named ? **named : archive::StorageIdentity{.archives = {"unreadable"}, .locations = {}};
}

// A storage folder that holds another Archive's package of an id of ours (restored from our backup): neither an
// Archive move there nor an asset move into an Archive kept there writes over it, and nothing moves.
TEST(ArchiveMove, APlaceAnotherPackageHoldsStopsTheMoveBeforeAnythingMoves) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  f.add_asset("a2", "arc-summer", "second");
  f.save();
  const fs::path shared = f.program.make_folder("Shared");
  const fs::path their_assets = shared / "ZizaroduDava Archive" / "assets";
  // The shared folder already names another Archive.
  ASSERT_TRUE(archive::name_in_storage_root(shared / "ZizaroduDava Archive",
                                            {.archives = {"arc-theirs"}, .locations = {}}));
  for (const char* file : {"package.key", "package.qvn", "original.qvrproof", "thumbnail.jpg"}) {
    // A package under a2's id whose files all hold the text "theirs"; no move may overwrite it.
    zd::testing::write_file(their_assets / "a2" / file, "theirs");
  }
  // Snapshot of their tree, compared after both refused moves.
  const auto theirs = zd::testing::tree_snapshot(their_assets);
  const std::string refusal = "Nothing was moved: the destination already holds a package for a2.mov.";

  f.program.dialogs().add_answers({ScriptedAnswer::chosen({shared})});
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}).error(), refusal);
  // arc-raw's record now points at the shared folder, so an asset move into arc-raw targets the
  // same assets folder.
  zd::testing::keep_archive_on(f.archive("arc-raw"), shared);
  const std::string with_raw_there = f.save();
  EXPECT_EQ(f.program.call("move_assets_to_archive", {{"assetIds", {"a1", "a2"}}, {"archiveId", "arc-raw"}}).error(),
            refusal);
  // Their package, the catalogue and our packages in the Archive root are all as before.
  EXPECT_EQ(zd::testing::tree_snapshot(their_assets), theirs);
  EXPECT_EQ(f.index_bytes(), with_raw_there);
  for (const char* id : {"a1", "a2"}) EXPECT_TRUE(open_package(f.root / "assets" / id)) << id;
}

// Moving an Archive off a drive takes its id out of that drive's archives.json, and only its id.
TEST(ArchiveMove, MovingOffADriveUnnamesOnlyThatArchive) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  f.add_asset("a2", "arc-raw", "second");
  f.save();
  const fs::path folder = f.program.make_folder("Drive");
  const json moved = choose_folder(f, folder);
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  f.answer("choose_archive_folder_for", {{"archiveId", "arc-raw"}});
  // Both Archives are named, in the order they moved there.
  EXPECT_EQ(named_in(folder).archives, (std::vector<std::string>{"arc-summer", "arc-raw"}));

  f.answer("set_archive_storage", {{"archiveId", "arc-summer"}});
  // Moving arc-summer back removes only its id; arc-raw's id and the location entry stay.
  EXPECT_EQ(named_in(folder).archives, std::vector<std::string>{"arc-raw"});
  EXPECT_EQ(named_in(folder).locations, std::vector<std::string>{moved["storageLocationId"]});
  EXPECT_TRUE(open_package(f.package_of("a2")));
}

// A damaged archives.json on the drive of an Archive: once another Archive moves there, the first is still named and
// can move off again, its package kept. Its location is named again too.
TEST(ArchiveMove, ADamagedDriveFileLocksNoArchiveOut) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  f.add_asset("a2", "arc-raw", "second");
  f.save();
  const fs::path folder = f.program.make_folder("Drive");
  const std::string location = choose_folder(f, folder)["storageLocationId"];
  // A JSON object followed by one extra closing brace, so the file no longer parses as a whole.
  zd::testing::write_file(folder / "ZizaroduDava Archive" / "archives.json",
                          R"({"archives": ["arc-summer"], "locations": [")" + location + R"("]})" + "}");
  // The page lists the Archive before it offers the move.
  f.answer("list_local_archive", json::object());
  // As the drive's file cannot be read, naming arc-raw there also names again the Archives with
  // packages in that root, arc-summer among them.
  const json raw = f.answer("set_archive_storage", {{"archiveId", "arc-raw"}, {"locationId", location}});
  EXPECT_EQ(raw["driveOnline"], true);
  EXPECT_EQ(named_in(folder).archives, (std::vector<std::string>{"arc-summer", "arc-raw"}));

  // arc-summer, still named, can move off, and its package reaches the Archive root.
  const json back = f.answer("set_archive_storage", {{"archiveId", "arc-summer"}});
  EXPECT_FALSE(back.contains("storagePath"));
  EXPECT_TRUE(open_package(f.package_of("a1")));
  EXPECT_EQ(f.package_of("a1"), f.root / "assets" / "a1");
}

// Packages not where the Archive keeps them stop the move before anything is copied, and are named.
TEST(ArchiveMove, MissingPackagesAreNamedAndNothingMoves) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  const archive::Asset kept = f.index.assets.front();
  const fs::path target = f.program.make_folder("Target");
  // missing_packages_text names up to three files but lists all of four. Four is not more than 3 +
  // 1, so 1.jpg to 4.jpg are all named. Five is, so three are named and the other 2 are counted.
  const struct {
    std::vector<std::string> missing;
    std::string_view text;
  } cases[] = {
      {{"Garden.jpg"}, "Nothing was moved: the sealed copy of Garden.jpg is missing from this Archive's folder."},
      {{"Garden.jpg", "Field.jpg"},
       "Nothing was moved: the sealed copies of Garden.jpg and Field.jpg are missing from this Archive's folder."},
      {{"1.jpg", "2.jpg", "3.jpg", "4.jpg"},
       "Nothing was moved: the sealed copies of 1.jpg, 2.jpg, 3.jpg and 4.jpg are missing from this Archive's folder."},
      {{"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"},
       "Nothing was moved: the sealed copies of 1.jpg, 2.jpg, 3.jpg and 2 more are missing from this Archive's "
       "folder."},
  };
  for (const auto& [missing, text] : cases) {
    // Each case starts from a1 alone, which has a package, then adds assets that have none.
    f.index.assets = {kept};
    for (std::size_t i = 0; i < missing.size(); ++i) {
      archive::Asset lost = zd::testing::sample_asset("lost-" + std::to_string(i), f.archive("arc-summer"));
      lost.filename = missing[i];
      f.index.assets.push_back(lost);
    }
    const std::string bytes = f.save();
    // The direct call uses the default key-derivation bound.
    const auto moved = move_archive_storage(f.root, "arc-summer", testing::location_at(target),
                                            f.program.app().key_store, f.program.events());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), text);
    EXPECT_EQ(f.index_bytes(), bytes);
    EXPECT_TRUE(open_package(f.root / "assets" / "a1"));
    // The missing packages are found before the journal or any event, so the target has no assets
    // folder and nothing is emitted.
    EXPECT_FALSE(fs::exists(target / "ZizaroduDava Archive" / "assets"));
    EXPECT_TRUE(f.events().empty());
  }
}

// A copy that does not check out stops the move: the copies made so far stay, the rest is untouched.
TEST(ArchiveMove, ACopyThatFailsItsCheckStopsTheMove) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  const auto second = f.add_asset("a2", "arc-summer", media_of(5000));
  // Sixty-four zeros cannot match a2's real digest, so its copy fails the check.
  f.index.assets.back().sha256 = std::string(64, '0');
  const std::string bytes = f.save();
  const auto folder = f.program.make_folder("Target");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}).error(),
            "The moved original no longer matches its seal.");
  EXPECT_EQ(f.index_bytes(), bytes);
  EXPECT_TRUE(open_package(f.root / "assets" / "a1"));
  EXPECT_TRUE(open_package(f.root / "assets" / "a2"));
  // Its copies went with it, and so did the folder they were in, the drive naming no Archive.
  EXPECT_FALSE(fs::exists(folder / "ZizaroduDava Archive" / "assets"));
  // No closing done event was emitted.
  EXPECT_EQ(f.events().back().payload.find("\"step\":\"done\""), std::string::npos);

  // A damaged original, and a package whose envelope is gone.
  f.index.assets.back().sha256 = second.sha256;
  // The digest is right again; instead, the proof file is damaged by flipping one byte twenty from
  // its end.
  f.save();
  auto proof = zd::testing::read_file(f.root / "assets" / "a2" / "original.qvrproof");
  proof[proof.size() - 20] ^= 0x5A;
  zd::testing::write_file(f.root / "assets" / "a2" / "original.qvrproof", proof);
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  const auto damaged = f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}});
  EXPECT_TRUE(damaged.error().starts_with("The moved original failed its integrity check: ")) << damaged.error();
  // With a1's package.qvn removed the move fails again, and the record still has no storage path.
  fs::remove(f.root / "assets" / "a1" / "package.qvn");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  EXPECT_FALSE(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}));
  EXPECT_FALSE(f.saved().archives[1].storage_path);
}

// An original asking for more key-derivation rounds than the program writes is refused before any is run; one within
// the bound is stopped by stop_proof_unlocks, whatever page asks for it.
TEST(ArchiveMove, AnOriginalsKeyDerivationIsBoundedAndStoppable) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", "first");
  f.add_asset("a2", "arc-summer", media_of(5000));
  const std::string bytes = f.save();
  const auto folder = f.program.make_folder("Target");
  const auto proof = f.root / "assets" / "a2" / "original.qvrproof";

  proof_format::testing::ask_for_rounds(proof, UINT32_MAX);  // some 17 minutes of derivation
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  // The asked rounds exceed the bound, so the refusal comes before any derivation and names both
  // numbers.
  EXPECT_EQ(f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}}).error(),
            "The moved original failed its integrity check: This proof package asks for 4294967295 key-derivation "
            "rounds, more than the 21000000 opened here, so it was not opened.");
  EXPECT_EQ(f.index_bytes(), bytes);

  // Exactly at the bound, so derivation runs and can only be stopped.
  proof_format::testing::ask_for_rounds(proof, proof_format::kMaxUnwatchedIterations);
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({folder})});
  // The move runs on another thread so that this one can send stops while it derives.
  auto answer = std::async(std::launch::async, [&] {
    return f.program.call("choose_archive_folder_for", {{"archiveId", "arc-summer"}});
  });
  // Stopped again until it answers, as a stop before its derivation began does not reach it.
  do {
    ASSERT_TRUE(f.program.call("stop_proof_unlocks"));
  } while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
  // A stopped check refuses the move like a failed one: no index change and no assets folder.
  EXPECT_EQ(answer.get().error(), "The check of the moved original was stopped.");
  EXPECT_EQ(f.index_bytes(), bytes);
  EXPECT_FALSE(fs::exists(folder / "ZizaroduDava Archive" / "assets"));
}

// The location's "ZizaroduDava Archive" is the Archive root through a link: one folder, so only the record changes.
// Takes a copied package away once every package is checked, as another program's start on the same Archive could.
class TakeAwayBeforeTheCommit final : public EventSink {
 public:
  explicit TakeAwayBeforeTheCommit(fs::path package) : package_(std::move(package)) {}
  void emit(std::string_view, std::string payload_json) override {
    const json payload = json::parse(payload_json);
    // With two packages, the event checking 2/2 comes from the last passed check, before the flush
    // and the final place checks. Removing a1's copy here therefore lands between checking and
    // committing.
    if (payload["step"] == "checking" && payload["done"] == payload["total"]) fs::remove_all(package_);
  }

 private:
  fs::path package_;
};

TEST(ArchiveMove, APackageGoneBeforeTheCommitUndoesTheMove) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", media_of(1000));
  f.add_asset("a2", "arc-summer", media_of(1000, 2));
  f.save();
  const std::string index_before = f.index_bytes();
  const auto folder = f.program.make_folder("Drive Folder");
  // The sink removes a1's moved package during the move.
  TakeAwayBeforeTheCommit events(folder / "ZizaroduDava Archive" / "assets" / "a1");
  const auto moved = move_archive_storage(f.root, "arc-summer", testing::location_at(folder, "loc-1"),
                                          f.program.app().key_store, events);
  EXPECT_EQ(moved.error(), "The moved package of a1.mov is no longer in its new place, so the move was undone.");
  // The move is undone: the index bytes are as before, both packages are in the Archive root, and
  // the drive has no assets folder.
  EXPECT_EQ(f.index_bytes(), index_before);
  EXPECT_TRUE(open_package(f.package_of("a1")));
  EXPECT_TRUE(open_package(f.package_of("a2")));
  EXPECT_FALSE(fs::exists(folder / "ZizaroduDava Archive" / "assets"));
}

TEST(ArchiveMove, RootsThatAreOneFolderThroughALinkKeepEveryPackage) {
  MoveFixture f;
  f.add_asset("a1", "arc-summer", media_of(70'000));
  f.save();
  const auto before = zd::testing::read_file(f.root / "assets" / "a1" / "original.qvrproof");
  const auto folder = f.program.make_folder("Linked");
  // The location's storage folder is a link to the Archive root, so both roots compare as one
  // path.
  fs::create_directory_symlink(f.root, folder / "ZizaroduDava Archive");
  const json moved = choose_folder(f, folder);
  EXPECT_EQ(moved["storagePath"], fs::canonical(folder).string());
  // No copy ran, so no event was emitted and the proof bytes are unchanged.
  EXPECT_TRUE(f.events().empty());
  EXPECT_EQ(zd::testing::read_file(f.package_of("a1") / "original.qvrproof"), before);
  EXPECT_TRUE(open_package(f.package_of("a1")));

  // And back: the Archive root is the same folder again.
  f.answer("set_archive_storage", {{"archiveId", "arc-summer"}});
  // Moving back stays in the same folder, so the bytes are unchanged again.
  EXPECT_EQ(zd::testing::read_file(f.root / "assets" / "a1" / "original.qvrproof"), before);
}

TEST(ArchiveMove, OriginalsFolderIsSetClearedOrLeft) {
  MoveFixture f;
  f.archive("arc-raw").id = "arc raw";  // refused by is_safe_id, found by a cancelled dialog all the same
  f.save();
  f.program.dialogs().add_answers({ScriptedAnswer::cancelled()});
  // A cancelled dialog gives back the record unchanged, found under its unsafe id.
  const json unchanged = f.answer("set_archive_originals_folder", {{"archiveId", "arc raw"}, {"clear", false}});
  EXPECT_EQ(unchanged["name"], "Raw");
  EXPECT_EQ(f.program.dialogs().requests().back().title, "Originals stay in this folder");

  // Counter of index saves, used to show that clearing saves the catalogue.
  const std::uint64_t saves = archive::index_saves();
  const json cleared = f.answer("set_archive_originals_folder", {{"archiveId", "arc-summer"}, {"clear", true}});
  EXPECT_FALSE(cleared.contains("originalsFolder"));
  EXPECT_GT(archive::index_saves(), saves);

  const auto originals = f.program.make_folder("Originals");
  // The chosen path's trailing slash is stored as given.
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({originals.string() + "/"})});
  const json set = f.answer("set_archive_originals_folder", {{"archiveId", "arc-summer"}, {"clear", false}});
  EXPECT_EQ(set["originalsFolder"], originals.string() + "/");
  EXPECT_EQ(f.saved().archives[1].originals_folder, originals.string() + "/");
  f.program.dialogs().add_answers({ScriptedAnswer::chosen({f.program.home()})});
  EXPECT_EQ(f.program.call("set_archive_originals_folder", {{"archiveId", "arc-summer"}, {"clear", false}}).error(),
            "Choose a dedicated folder for the Archive, not your home folder or the top of the disk.");
  // With clear set, the unsafe id is refused as not in this library.
  EXPECT_EQ(f.program.call("set_archive_originals_folder", {{"archiveId", "arc raw"}, {"clear", true}}).error(),
            kNotInLibrary);
}

}  // namespace
}  // namespace zd::moves
