// Moves cut off or refused half-way: every package stays readable where the catalogue says it is.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <iostream>
#include <tuple>

#include "base/testing/folder_changes.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/loop_drive.h"
#include "base/testing/private_mounts.h"
#include "base/testing/tmpfs_drive.h"
#include "util/file_identity.h"
#include "util/folder_below.h"
#include "archive/storage_identity.h"
#include "moves/archive_move.h"
#include "moves/asset_moves.h"
#include "moves/move_journal.h"
#include "moves/package_copy.h"
#include "moves/testing/move_fixture.h"
#include "package/package_envelope.h"

namespace zd::moves {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::media_of;
using testing::MoveFixture;
using zd::testing::list_folder;
using zd::testing::read_file;
using zd::testing::write_file;
using zd::testing::FolderChange;
using zd::testing::LookAlikeDrives;
using zd::testing::LoopDrive;
using zd::testing::TmpfsDrive;
using zd::testing::tree_snapshot;

// Hands each event to the parent process as one line and goes on only once the parent answers.
class PipedEvents final : public EventSink {
 public:
  PipedEvents(int to_parent, int from_parent) : to_parent_(to_parent), from_parent_(from_parent) {}
  void emit(std::string_view, std::string payload_json) override {
    payload_json += '\n';
    if (::write(to_parent_, payload_json.data(), payload_json.size()) < 0) ::_exit(3);
    char go = 0;
    if (::read(from_parent_, &go, 1) != 1) ::_exit(3);
  }

 private:
  int to_parent_;
  int from_parent_;
};

// Runs `work` in a child process, hands its events to `kill_at` one by one and kills the child (SIGKILL) at the
// first event that `kill_at` accepts. True when the child was killed.
bool run_until_killed(const std::function<void(EventSink&)>& work, const std::function<bool(const json&)>& kill_at) {
  int events[2];
  int answers[2];
  if (::pipe(events) != 0 || ::pipe(answers) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(events[0]);
    ::close(answers[1]);
    PipedEvents sink(events[1], answers[0]);
    work(sink);
    ::_exit(0);
  }
  ::close(events[1]);
  ::close(answers[0]);
  FILE* lines = ::fdopen(events[0], "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  bool killed = false;
  while (::getline(&line, &capacity, lines) > 0) {
    if (kill_at(json::parse(line))) {
      ::kill(child, SIGKILL);
      killed = true;
      break;
    }
    if (::write(answers[1], "y", 1) != 1) break;
  }
  std::free(line);
  ::close(answers[1]);
  ::fclose(lines);
  int status = 0;
  ::waitpid(child, &status, 0);
  return killed;
}

// The text `work` answers in a child that runs as the unprivileged user "nobody" (root reads every file whatever
// its mode), over a tree handed to that user.
std::string answer_without_privileges(const std::vector<fs::path>& trees, const std::function<std::string()>& work) {
  constexpr uid_t kNobody = 65534;
  for (const fs::path& tree : trees) {
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "chown failed";
    }
    if (::lchown(tree.c_str(), kNobody, kNobody) != 0) return "chown failed";
    for (fs::path up = tree.parent_path(); up != up.root_path(); up = up.parent_path()) {
      fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
    }
  }
  int answer[2];
  if (::pipe(answer) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    const std::string text = work();
    if (::write(answer[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

std::optional<TmpfsDrive> mount_fault_drive(std::string_view size = "4m") {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal, size);
  if (!drive) std::cout << "No second drive: " << refusal << "\n";
  return drive;
}

// The program's journals of unfinished work, in its data folder.
std::vector<std::string> journals_of(const MoveFixture& f) { return list_folder(f.program.data_dir() / "journals"); }

// A journal of one committed or cut-off move, as the move itself writes it: the package's copy journalled under its
// temporary name and then put at the destination.
fs::path journal_copy(MoveFixture& f, AssetMove& move) {
  move.source_identity = folder_identity(move.source).value();
  const auto journal = write_move_journal(f.root, std::span(&move, 1));
  EXPECT_TRUE(journal) << journal.error();
  const fs::path temporary = move.destination.parent_path() / ".copy";
  EXPECT_TRUE(record_made_folder(*journal, move, ".copy"));
  fs::create_directories(temporary.parent_path());
  fs::copy(move.source, temporary, fs::copy_options::recursive);
  fs::rename(temporary, move.destination);
  return *journal;
}

TEST(MoveFaults, AnArchiveMoveKilledMidWayChangesNothing) {
  MoveFixture f;
  for (const char* id : {"a1", "a2", "a3"}) f.add_asset(id, "arc-summer", media_of(50'000), false);
  const std::string bytes = f.save();
  const StorageTarget target = testing::location_at(f.program.make_folder("Target"), "loc-1");

  EXPECT_TRUE(run_until_killed(
      [&](EventSink& events) {
        (void)move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, events);
      },
      [](const json& event) { return event["step"] == "copying" && event["done"] == 1; }));
  EXPECT_EQ(f.index_bytes(), bytes);
  for (const char* id : {"a1", "a2", "a3"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  // The next start removes the copies the move made before it was cut off.
  const fs::path target_assets = target.folder / "ZizaroduDava Archive" / "assets";
  EXPECT_FALSE(list_folder(target_assets).empty());
  repair_interrupted_asset_moves(f.root);
  EXPECT_TRUE(list_folder(target_assets).empty());
  EXPECT_EQ(journals_of(f), std::vector<std::string>{});

  auto moved = move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, f.program.events());
  ASSERT_TRUE(moved) << moved.error();
  for (const char* id : {"a1", "a2", "a3"}) {
    EXPECT_EQ(f.package_of(id), target.folder / "ZizaroduDava Archive" / "assets" / id);
    EXPECT_TRUE(open_package(f.package_of(id))) << id;
  }
}

// A journal is the program's own record, in its data folder: one planted in the Archive folder is never read, and a
// repair acts only on the folders a journal names, by a package's mark or a made folder's name, in a storage folder
// proven the one the journal names.
// Another folder at a package's place, a link where "ZizaroduDava Archive" should be, and a copy put back in place
// by hand all stay.
TEST(MoveFaults, ARepairTouchesOnlyTheFoldersItsJournalNames) {
  MoveFixture f;
  const fs::path drive = f.program.make_folder("Drive");
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive);
  f.add_asset("a1", "arc-summer", "first", false);
  f.add_asset("a2", "arc-summer", "second", false);
  f.save();
  const fs::path outside = f.program.make_folder("Outside");
  const fs::path drive_assets = drive / "ZizaroduDava Archive" / "assets";
  write_file(outside / "Documents" / "mine.txt", "mine");
  std::string planted = "ZDMV3\n";
  for (const std::string& field :
       std::vector<std::string>{"move", "a1", "", "arc-summer", outside.native(), "arc-raw", "0:0"}) {
    planted += field + '\0';
  }
  write_file(f.root / ".asset-moves-planted.journal", planted);

  // a1's move cut off once its copy was made: a folder of someone else's has taken the copy's place since.
  AssetMove cut_off{.asset = f.index.assets[0], .source = f.root / "assets" / "a1",
                    .destination = drive_assets / "a1", .destination_archive_id = "arc-raw"};
  journal_copy(f, cut_off);
  fs::rename(drive_assets / "a1", outside / "our copy");
  write_file(drive_assets / "a1" / "mine.txt", "mine");
  // a2's move into a storage folder that a link has taken the place of since, naming the Archive as it did.
  const fs::path linked = f.program.make_folder("Linked");
  ASSERT_TRUE(archive::name_in_storage_root(linked / "ZizaroduDava Archive",
                                            {.archives = {"arc-raw"}, .locations = {}}));
  AssetMove through_link{.asset = f.index.assets[1], .source = f.root / "assets" / "a2",
                         .destination = linked / "ZizaroduDava Archive" / "assets" / "a2",
                         .destination_archive_id = "arc-raw"};
  through_link.source_identity = folder_identity(through_link.source).value();
  ASSERT_TRUE(write_move_journal(f.root, std::span(&through_link, 1)));
  fs::rename(linked / "ZizaroduDava Archive" / "archives.json", outside / "archives.json");
  fs::remove_all(linked / "ZizaroduDava Archive");
  fs::create_directory_symlink(outside, linked / "ZizaroduDava Archive");
  write_file(outside / "assets" / "a2" / "mine.txt", "mine");
  const auto outside_before = tree_snapshot(outside);
  const auto drive_before = tree_snapshot(drive);

  repair_interrupted_asset_moves(f.root);
  EXPECT_EQ(tree_snapshot(outside), outside_before);
  EXPECT_EQ(tree_snapshot(drive), drive_before);
  for (const char* id : {"a1", "a2"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  EXPECT_TRUE(fs::exists(f.root / ".asset-moves-planted.journal"));
  EXPECT_EQ(journals_of(f).size(), 1u) << "the journal of the storage folder behind a link waits";
}

// A journal copied with the Archive folder names the places of the folder it came from: a start on the copy
// leaves the packages the original has moved since.
TEST(MoveFaults, AJournalCopiedWithTheArchiveFolderLeavesTheOriginalsPackages) {
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-summer"), f.program.make_folder("First"));
  for (const char* id : {"a1", "a2", "a3"}) f.add_asset(id, "arc-summer", media_of(50'000), false);
  f.save();
  const StorageTarget target = testing::location_at(f.program.make_folder("Second"), "loc-2");
  EXPECT_TRUE(run_until_killed(
      [&](EventSink& events) {
        (void)move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, events);
      },
      [](const json& event) { return event["step"] == "copying" && event["done"] == 2; }));
  const fs::path copy = f.root.native() + " copy";
  fs::copy(f.root, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);

  repair_interrupted_asset_moves(f.root);
  ASSERT_TRUE(move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, f.program.events()));
  repair_interrupted_asset_moves(copy);
  for (const char* id : {"a1", "a2", "a3"}) {
    EXPECT_EQ(f.package_of(id), target.folder / "ZizaroduDava Archive" / "assets" / id);
    EXPECT_TRUE(open_package(f.package_of(id))) << id;
  }
}

// The first package renamed on the drive, the second copied from the disk: killed while that copy is under way,
// then the next start puts both back.
TEST(MoveFaults, AnAssetMoveKilledMidWayIsRepairedAtTheNextStart) {
  auto drive = mount_fault_drive();
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  fs::create_directories(drive->path() / "A");
  zd::testing::keep_archive_on(f.archive("arc-summer"), drive->path() / "A");
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive->path());
  f.add_asset("a1", "arc-summer", media_of(10'000), false);
  f.add_asset("a2", "arc-welcome", media_of(20'000), false);
  const std::string bytes = f.save();
  const auto target_assets = drive->path() / "ZizaroduDava Archive" / "assets";

  const std::vector<std::string> ids{"a1", "a2"};
  EXPECT_TRUE(run_until_killed(
      [&](EventSink& events) { (void)move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, &events); },
      [](const json& event) { return event["step"] == "copying"; }));
  EXPECT_EQ(f.index_bytes(), bytes);
  EXPECT_FALSE(fs::exists(f.package_of("a1")));  // renamed away: what the repair is for
  const auto left = list_folder(target_assets);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].starts_with(".a2.moving-")) << left[0];
  EXPECT_EQ(left[1], "a1");

  repair_interrupted_asset_moves(f.root);
  for (const char* id : {"a1", "a2"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  EXPECT_EQ(list_folder(target_assets), std::vector<std::string>{});
  EXPECT_EQ(list_folder(f.root), (std::vector<std::string>{"assets", "index.json"}));
  EXPECT_EQ(f.index_bytes(), bytes);

  // Cut off after the save, before the old copy was hidden or while the hidden one was being removed after the
  // answer: the catalogue's place wins, the old copy goes.
  for (const bool hidden : {false, true}) {
    archive::Asset& asset = f.index.assets[hidden ? 0 : 1];
    const fs::path source = f.package_of(asset.id);
    AssetMove committed{.asset = asset, .source = source, .destination = target_assets / asset.id,
                        .destination_archive_id = "arc-raw"};
    const fs::path journal = journal_copy(f, committed);
    if (hidden) fs::rename(source, removing_folder(source, asset.id));
    asset.archive_id = "arc-raw";
    f.save();
    repair_interrupted_asset_moves(f.root);
    EXPECT_EQ(f.package_of(asset.id), committed.destination);
    EXPECT_TRUE(open_package(committed.destination)) << asset.id;
    EXPECT_EQ(list_folder(source.parent_path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(journal));
  }

  // The package moved straight back, and the process cut off while both old copies were being removed: the first
  // move's journal finds the catalogue at its source, where its old copy still lies hidden.
  const fs::path back = f.package_of("a1");
  AssetMove first{.asset = f.index.assets[0], .source = back, .destination = f.root / "assets" / "a1",
                  .destination_archive_id = "arc-summer"};
  first.asset.archive_id = "arc-raw";
  fs::copy(back, removing_folder(back, "a1"), fs::copy_options::recursive);
  first.source_identity = folder_identity(removing_folder(back, "a1")).value();
  const auto journal = write_move_journal(f.root, std::span(&first, 1));
  ASSERT_TRUE(journal);
  repair_interrupted_asset_moves(f.root);
  EXPECT_TRUE(open_package(f.package_of("a1")));
  EXPECT_EQ(list_folder(target_assets), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_FALSE(fs::exists(*journal));
}

// A drive too small for the Archive: the copies made go again and the answer says that nothing moved.
TEST(MoveFaults, AFullDriveMovesNothingAndSaysSo) {
  auto drive = mount_fault_drive("1m");
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  f.add_asset("a1", "arc-summer", media_of(10'000), false);
  f.add_asset("a2", "arc-summer", media_of(2'000'000));
  const std::string bytes = f.save();
  const auto moved = move_archive_storage(f.root, "arc-summer", testing::location_at(drive->path()),
                                          f.program.app().key_store, f.program.events());
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), kNoRoomText);
  EXPECT_EQ(f.index_bytes(), bytes);
  for (const char* id : {"a1", "a2"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  EXPECT_FALSE(fs::exists(drive->path() / "ZizaroduDava Archive" / "assets"));
  // The drive named the Archive for this move alone: no longer.
  const auto named = archive::read_storage_identity(drive->path() / "ZizaroduDava Archive");
  ASSERT_TRUE(named && *named);
  EXPECT_EQ((*named)->archives, std::vector<std::string>{});
}

TEST(MoveFaults, AnUnreadablePackageIsRefusedWithTheSystemText) {
  auto drive = mount_fault_drive();
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  zd::testing::keep_archive_on(f.archive("arc-raw"), drive->path());
  f.add_asset("a0", "arc-summer", "first", false);
  f.add_asset("a1", "arc-summer", "second", false);
  const std::string bytes = f.save();
  fs::permissions(f.root / "assets" / "a1" / "package.qvn", fs::perms::none);
  const std::vector<std::string> ids{"a0", "a1"};
  const auto move_assets = [&]() -> std::string {
    const auto moved = move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, nullptr);
    return moved ? "moved" : moved.error();
  };
  const auto move_archive = [&]() -> std::string {
    const auto moved = move_archive_storage(f.root, "arc-summer", testing::location_at(drive->path()),
                                            f.program.app().key_store, f.program.events());
    return moved ? "moved" : moved.error();
  };
  const std::vector<fs::path> trees{f.program.home().parent_path(), drive->path()};
  for (const std::function<std::string()>& move : {std::function<std::string()>(move_assets),
                                                    std::function<std::string()>(move_archive)}) {
    const std::string answer = ::geteuid() == 0 ? answer_without_privileges(trees, move) : move();
    EXPECT_EQ(answer, "Permission denied (os error 13)");
    EXPECT_EQ(f.index_bytes(), bytes);
    fs::permissions(f.root / "assets" / "a1" / "package.qvn", fs::perms::owner_read);
    for (const char* id : {"a0", "a1"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
    fs::permissions(f.root / "assets" / "a1" / "package.qvn", fs::perms::none);
  }
}

// Kill tables on a drive that two people share and one label: our drive holds our Archive's storage beside another
// person's Archive, and their own drive, mounted at the same place while ours is away, holds their Archive with
// packages of the same ids (restored from our backup). A move cut off at any step leaves their packages as they are on
// both drives, the start that finds their drive in our drive's place touches nothing there and keeps its journal,
// and the start that finds ours back puts everything where our catalogue says.
struct SharedDrive {
  static constexpr std::string_view kTheirArchive = "arc-theirs";

  // Our drive at the mount point, holding their Archive; theirs holding their packages of `our_ids` and more.
  SharedDrive(LookAlikeDrives& both, std::span<const std::string> our_ids) : drives(both) {
    for (const fs::path& drive : {drives.ours(), drives.theirs()}) {
      const fs::path storage_root = drive / "ZizaroduDava Archive";
      const archive::StorageIdentity theirs{.archives = {std::string(kTheirArchive)}, .locations = {"their-loc"}};
      EXPECT_TRUE(archive::name_in_storage_root(storage_root, theirs));
      for (const char* id : {"t1", "t2"}) write_file(storage_root / "assets" / id / "package.qvn", "theirs");
    }
    for (const std::string& id : our_ids) {
      write_file(drives.theirs() / "ZizaroduDava Archive" / "assets" / id / "package.qvn", "theirs, restored");
    }
    EXPECT_TRUE(drives.plug_ours());
  }

  // Our start with their drive in our drive's place, then with ours back.
  void repair_with_their_drive_then_ours(const fs::path& root, const std::string& trial) {
    const auto theirs_before = tree_snapshot(drives.theirs());
    ASSERT_TRUE(drives.plug_theirs());
    repair_interrupted_asset_moves(root);
    EXPECT_EQ(tree_snapshot(drives.theirs()), theirs_before) << trial;
    ASSERT_TRUE(drives.plug_ours());
    repair_interrupted_asset_moves(root);
  }

  // Their Archive on our drive as it was.
  void expect_theirs_kept(const std::string& trial) const {
    const fs::path storage_root = drives.ours() / "ZizaroduDava Archive";
    for (const char* id : {"t1", "t2"}) {
      EXPECT_EQ(read_file(storage_root / "assets" / id / "package.qvn"), "theirs") << trial << " " << id;
    }
    const auto named = archive::read_storage_identity(storage_root);
    ASSERT_TRUE(named && *named) << trial;
    EXPECT_TRUE((*named)->names_archive(kTheirArchive)) << trial;
    EXPECT_TRUE((*named)->names_location("their-loc")) << trial;
  }

  LookAlikeDrives& drives;
};

std::optional<LookAlikeDrives> look_alike_drives(const fs::path& mount_point) {
  std::string refusal;
  auto drives = LookAlikeDrives::make(mount_point, &refusal);
  if (!drives) std::cout << "No drives: " << refusal << "\n";
  return drives;
}

// Pulls the drive out at the first event of a step.
class PullAtStep final : public EventSink {
 public:
  PullAtStep(LookAlikeDrives& drives, std::string step) : drives_(drives), step_(std::move(step)) {}
  void emit(std::string_view, std::string payload_json) override {
    if (pulled_ || json::parse(payload_json)["step"] != step_) return;
    pulled_ = drives_.unplug();
  }

 private:
  LookAlikeDrives& drives_;
  std::string step_;
  bool pulled_ = false;
};

// A drive pulled between the check and the copy: the move fails with the drive's text, leaves every package whole
// where the catalogue says, and writes nothing on the computer's own disk under the empty mount folder.
TEST(MoveFaults, ADrivePulledBetweenTheCheckAndTheCopyFailsAndWritesNothing) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  MoveFixture f;
  auto drives = look_alike_drives(f.program.make_folder("Field"));
  if (!drives) GTEST_SKIP();
  ASSERT_TRUE(drives->plug_ours());
  const fs::path mount_point = drives->mount_point();
  const fs::path our_assets = drives->ours() / "ZizaroduDava Archive" / "assets";
  for (const char* id : {"a1", "a2", "a3"}) f.add_asset(id, "arc-summer", media_of(30'000));
  f.add_asset("a4", "arc-welcome", media_of(20'000));
  zd::testing::keep_archive_on(f.archive("arc-raw"), mount_point);
  const std::string bytes = f.save();
  const StorageTarget target = testing::location_at(mount_point);
  const auto expect_nothing_moved = [&](const std::string& trial) {
    EXPECT_EQ(list_folder(mount_point), std::vector<std::string>{}) << trial;
    EXPECT_EQ(f.index_bytes(), bytes) << trial;
    for (const char* id : {"a1", "a2", "a3", "a4"}) EXPECT_TRUE(open_package(f.package_of(id))) << trial << " " << id;
    ASSERT_TRUE(drives->plug_ours());
    EXPECT_EQ(list_folder(our_assets), std::vector<std::string>{}) << trial;
    EXPECT_EQ(journals_of(f), std::vector<std::string>{}) << trial;
  };

  PullAtStep pull(*drives, "copying");
  const auto moved = move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, pull);
  EXPECT_EQ(moved ? "moved" : moved.error(), archive::kDriveNotConnectedText);
  expect_nothing_moved("Archive move");

  // An item move, pulled as it writes its journal, once its plan checked the drive.
  zd::testing::watch_folder_changes([&](const FolderChange& change) {
    if (change.call == "rename" && change.path.ends_with(".journal")) drives->unplug();
  });
  const std::vector<std::string> ids{"a4"};
  const auto assets_moved = move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, nullptr);
  zd::testing::watch_folder_changes({});
  EXPECT_EQ(assets_moved ? "moved" : assets_moved.error(), archive::kDriveNotConnectedText);
  expect_nothing_moved("item move");
}

// Our Archive moved from the Archive root onto the shared drive, killed at each of its events: the copying, checking
// and check passed of three packages, and the "done" after the commit.
TEST(MoveFaults, AnArchiveMoveKilledAnywhereOnASharedDriveTouchesNoOtherArchive) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  const std::vector<std::string> ids{"a1", "a2", "a3"};
  for (int kill_at = 0; kill_at < 10; ++kill_at) {
    const std::string trial = "killed at event " + std::to_string(kill_at);
    MoveFixture f;
    auto drives = look_alike_drives(f.program.make_folder("Field"));
    if (!drives) GTEST_SKIP();
    SharedDrive shared(*drives, ids);
    for (const std::string& id : ids) f.add_asset(id, "arc-summer", media_of(50'000), false);
    const std::string bytes = f.save();
    const StorageTarget target = testing::location_at(drives->mount_point());

    EXPECT_TRUE(run_until_killed(
        [&](EventSink& events) {
          (void)move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, events);
        },
        [&, seen = 0](const json&) mutable { return seen++ == kill_at; }))
        << trial;
    shared.repair_with_their_drive_then_ours(f.root, trial);
    shared.expect_theirs_kept(trial);
    const bool committed = kill_at == 9;
    EXPECT_EQ(f.index_bytes() == bytes, !committed) << trial;
    const fs::path our_assets = drives->ours() / "ZizaroduDava Archive" / "assets";
    const std::vector<std::string> expected =
        committed ? std::vector<std::string>{"a1", "a2", "a3", "t1", "t2"} : std::vector<std::string>{"t1", "t2"};
    EXPECT_EQ(list_folder(our_assets), expected) << trial;
    for (const std::string& id : ids) {
      EXPECT_TRUE(open_package(f.package_of(id))) << trial << " " << id;
      EXPECT_EQ(fs::exists(f.root / "assets" / id), !committed) << trial << " " << id;
    }
    EXPECT_EQ(journals_of(f), std::vector<std::string>{}) << trial;
  }
}

// Two of our assets moved into our Archive on the shared drive, copied there, killed at each of their events.
TEST(MoveFaults, AnAssetMoveKilledAnywhereOnASharedDriveTouchesNoOtherArchive) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  const std::vector<std::string> ids{"a1", "a2"};
  for (int kill_at = 0; kill_at < 6; ++kill_at) {
    const std::string trial = "killed at event " + std::to_string(kill_at);
    MoveFixture f;
    auto drives = look_alike_drives(f.program.make_folder("Field"));
    if (!drives) GTEST_SKIP();
    SharedDrive shared(*drives, ids);
    zd::testing::keep_archive_on(f.archive("arc-raw"), drives->mount_point());
    f.add_asset("a1", "arc-summer", media_of(20'000), false);
    f.add_asset("a2", "arc-welcome", media_of(30'000), false);
    const std::string bytes = f.save();

    EXPECT_TRUE(run_until_killed(
        [&](EventSink& events) { (void)move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, &events); },
        [&, seen = 0](const json&) mutable { return seen++ == kill_at; }))
        << trial;
    shared.repair_with_their_drive_then_ours(f.root, trial);
    shared.expect_theirs_kept(trial);
    // The events: each package's copying and checking, then both done once the catalogue is saved.
    const bool committed = kill_at >= 4;
    EXPECT_EQ(f.index_bytes() == bytes, !committed) << trial;
    const fs::path our_assets = drives->ours() / "ZizaroduDava Archive" / "assets";
    const std::vector<std::string> on_drive =
        committed ? std::vector<std::string>{"a1", "a2", "t1", "t2"} : std::vector<std::string>{"t1", "t2"};
    EXPECT_EQ(list_folder(our_assets), on_drive) << trial;
    const std::vector<std::string> in_root = committed ? std::vector<std::string>{} : ids;
    EXPECT_EQ(list_folder(f.root / "assets"), in_root) << trial;
    for (const std::string& id : ids) EXPECT_TRUE(open_package(f.package_of(id))) << trial << " " << id;
    EXPECT_EQ(journals_of(f), std::vector<std::string>{}) << trial;
  }
}

// Two Archives on one drive, an item move between them killed right after its rename, before the catalogue's save.
// The drive comes back on another loop device, so with another device number (and, on exFAT, other inode numbers):
// the start still knows both places by what the program wrote there, and puts the package back where the catalogue
// files it. A look-alike drive at the same folder first, formatted alike with the same folders and names, is never
// taken for it: it stays as it is, and so does the journal.
TEST(MoveFaults, AMoveCutOffAfterItsRenameIsPutBackWhenItsDriveReturnsAsAnotherDevice) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  for (const LoopDrive::Format format : {LoopDrive::Format::kExt4, LoopDrive::Format::kExfat}) {
    const std::string trial = format == LoopDrive::Format::kExt4 ? "ext4" : "exFAT";
    MoveFixture f;
    const fs::path images = f.program.make_folder("Images");
    const fs::path mount_point = f.program.make_folder("Field");
    const std::string uuid = "6d2f3c1e-8b4a-4f0e-9c5d-2a7b1e3f4d60";
    std::string refusal;
    auto drive = LoopDrive::make(images / "ours.img", mount_point, format, &refusal, uuid);
    if (!drive) {
      std::cout << "No " << trial << " drive: " << refusal << "\n";
      continue;
    }
    const auto lay_out = [&](archive::ArchiveIndex& index) {
      for (const char* folder : {"A", "B"}) fs::create_directories(mount_point / folder);
      zd::testing::keep_archive_on(*std::ranges::find(index.archives, "arc-summer", &archive::Archive::id),
                                   mount_point / "A");
      zd::testing::keep_archive_on(*std::ranges::find(index.archives, "arc-raw", &archive::Archive::id),
                                   mount_point / "B");
    };
    lay_out(f.index);
    f.add_asset("a1", "arc-summer", media_of(20'000));
    const std::string bytes = f.save();
    const dev_t first_device = drive->device();

    const std::vector<std::string> ids{"a1"};
    ASSERT_TRUE(zd::testing::run_killed_at(
        [&] { (void)move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, nullptr); },
        [](const FolderChange& change) { return change.call == "rename" && change.path == "index.json"; }))
        << trial;
    const fs::path in_a = mount_point / "A" / "ZizaroduDava Archive" / "assets" / "a1";
    const fs::path in_b = mount_point / "B" / "ZizaroduDava Archive" / "assets" / "a1";
    ASSERT_TRUE(fs::exists(in_b) && !fs::exists(in_a)) << trial;
    ASSERT_EQ(f.index_bytes(), bytes) << trial;

    ASSERT_TRUE(drive->unplug()) << trial;
    auto look_alike = LoopDrive::make(images / "theirs.img", mount_point, format, &refusal, uuid);
    ASSERT_TRUE(look_alike) << refusal;
    archive::ArchiveIndex theirs = f.index;
    lay_out(theirs);
    write_file(in_b / "package.key", "their key");
    write_file(in_b / "package.qvn", "their package");
    for (const char* folder : {"A", "B"}) {
      const auto given = archive::storage_id_in(
          zd::open_folders_below(mount_point / folder / "ZizaroduDava Archive", {}).get());
      ASSERT_TRUE(given && !given->empty()) << trial;
    }
    const auto their_files = tree_snapshot(mount_point);
    repair_interrupted_asset_moves(f.root);
    EXPECT_EQ(tree_snapshot(mount_point), their_files) << trial;
    EXPECT_EQ(journals_of(f).size(), 1u) << trial;
    ASSERT_TRUE(look_alike->unplug()) << trial;

    ASSERT_TRUE(drive->plug_back()) << trial;
    EXPECT_NE(drive->device(), first_device) << trial;
    repair_interrupted_asset_moves(f.root);
    EXPECT_EQ(f.index_bytes(), bytes) << trial;
    EXPECT_EQ(f.package_of("a1"), in_a) << trial;
    EXPECT_TRUE(open_package(in_a)) << trial;
    EXPECT_FALSE(fs::exists(in_b)) << trial;
    EXPECT_EQ(journals_of(f), std::vector<std::string>{}) << trial;
  }
}

// After a cut-off move and the start that repairs it: every package opens where the catalogue says, each assets
// folder holds exactly the packages the catalogue files there and nothing else, and no journal is left.
void expect_nothing_misplaced(const MoveFixture& f, const std::vector<fs::path>& assets_folders, const std::string& trial) {
  std::map<fs::path, std::vector<std::string>> filed;
  for (const fs::path& folder : assets_folders) filed[folder];
  for (const archive::Asset& asset : f.saved().assets) {
    const fs::path package = f.package_of(asset.id);
    EXPECT_TRUE(open_package(package)) << trial << " " << asset.id;
    filed[package.parent_path()].push_back(asset.id);
  }
  for (auto& [folder, ids] : filed) {
    std::ranges::sort(ids);
    const std::vector<std::string> held = fs::exists(folder) ? list_folder(folder) : std::vector<std::string>{};
    EXPECT_EQ(held, ids) << trial << " in " << folder;
  }
  EXPECT_EQ(journals_of(f), std::vector<std::string>{}) << trial;
}

// The kill tables: an Archive move onto a drive and an item move onto it (one package copied, one renamed on the
// drive), each killed just before every change it makes to its folders, the drive then unplugged and plugged back on
// another loop device before the start's repair: nothing is misplaced, nothing is left over.
TEST(MoveFaults, AMoveKilledAtAnyChangeOnADriveBackAsAnotherDeviceLeavesNothingMisplaced) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  enum class Kind { kArchiveMove, kItemMove };
  for (const Kind kind : {Kind::kArchiveMove, Kind::kItemMove}) {
    int change = 1;
    for (bool killed = true; killed; ++change) {
      const std::string trial = std::string(kind == Kind::kArchiveMove ? "Archive" : "item") +
                                " move killed before change " + std::to_string(change);
      MoveFixture f;
      std::string refusal;
      auto drive = LoopDrive::make(f.program.make_folder("Images") / "drive.img", f.program.make_folder("Field"),
                                   LoopDrive::Format::kExt4, &refusal);
      if (!drive) GTEST_SKIP() << refusal;
      const fs::path drive_assets = drive->mount_point() / "ZizaroduDava Archive" / "assets";
      fs::create_directories(drive->mount_point() / "B");
      zd::testing::keep_archive_on(f.archive("arc-raw"), drive->mount_point());
      zd::testing::keep_archive_on(f.archive("arc-welcome"), drive->mount_point() / "B");
      // Without originals: a killed child never waits on the keyring.
      for (const char* id : {"a1", "a2"}) f.add_asset(id, "arc-summer", media_of(20'000), false);
      f.add_asset("b1", "arc-welcome", media_of(10'000), false);
      f.save();
      const StorageTarget target = testing::location_at(drive->mount_point() / "B", "loc-b");
      const std::vector<std::string> ids{"a1", "b1"};
      killed = zd::testing::run_killed_at_change(
          [&] {
            if (kind == Kind::kArchiveMove) {
              (void)move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, f.program.events());
            } else {
              (void)move_assets_into(f.root, ids, "arc-raw", f.program.app().key_store, nullptr);
              wait_for_background_removals();
            }
          },
          change);
      ASSERT_TRUE(drive->unplug() && drive->plug_back()) << trial;
      repair_interrupted_asset_moves(f.root);
      expect_nothing_misplaced(
          f, {f.root / "assets", drive_assets, drive->mount_point() / "B" / "ZizaroduDava Archive" / "assets"}, trial);
    }
    std::printf("An %s move killed before each of its %d changes, its drive back as another device: nothing "
                "misplaced or left over\n",
                kind == Kind::kArchiveMove ? "Archive" : "item", change - 2);
  }
}

}  // namespace
}  // namespace zd::moves
