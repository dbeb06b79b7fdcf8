// Moves cut off or refused half-way: every package stays readable where the catalogue says it is.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>

#include "base/testing/tmpfs_drive.h"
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
using zd::testing::TmpfsDrive;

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

std::optional<TmpfsDrive> mount_drive(std::string_view size = "4m") {
  std::string refusal;
  auto drive = TmpfsDrive::mount(&refusal, size);
  if (!drive) std::cout << "No second drive: " << refusal << "\n";
  return drive;
}

TEST(MoveFaults, AnArchiveMoveKilledMidWayChangesNothing) {
  MoveFixture f;
  for (const char* id : {"a1", "a2", "a3"}) f.add_asset(id, "arc-summer", media_of(50'000), false);
  const std::string bytes = f.save();
  const StorageTarget target{"loc-1", f.program.make_folder("Target")};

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
  for (const std::string& name : list_folder(f.root)) EXPECT_FALSE(name.find(".journal") != std::string::npos) << name;

  auto moved = move_archive_storage(f.root, "arc-summer", target, f.program.app().key_store, f.program.events());
  ASSERT_TRUE(moved) << moved.error();
  for (const char* id : {"a1", "a2", "a3"}) {
    EXPECT_EQ(f.package_of(id), target.folder / "ZizaroduDava Archive" / "assets" / id);
    EXPECT_TRUE(open_package(f.package_of(id))) << id;
  }
}

// The first package renamed on the drive, the second copied from the disk: killed while that copy is under way,
// then the next start puts both back.
TEST(MoveFaults, AnAssetMoveKilledMidWayIsRepairedAtTheNextStart) {
  auto drive = mount_drive();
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
  EXPECT_EQ(list_folder(target_assets), (std::vector<std::string>{".a2.moving", "a1"}));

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
    AssetMove committed{asset, source, target_assets / asset.id, MoveOutcome::kCopied};
    fs::copy(source, committed.destination, fs::copy_options::recursive);
    if (hidden) fs::rename(source, removing_folder(source, asset.id));
    const auto journal = write_move_journal(f.root, std::span(&committed, 1));
    ASSERT_TRUE(journal);
    asset.archive_id = "arc-raw";
    f.save();
    repair_interrupted_asset_moves(f.root);
    EXPECT_EQ(f.package_of(asset.id), committed.destination);
    EXPECT_TRUE(open_package(committed.destination)) << asset.id;
    EXPECT_EQ(list_folder(source.parent_path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(*journal));
  }

  // The package moved straight back, and the process cut off while both old copies were being removed: the first
  // move's journal finds the catalogue at its source, where its old copy still lies hidden.
  const fs::path back = f.package_of("a1");
  AssetMove first{f.index.assets[0], back, f.root / "assets" / "a1", MoveOutcome::kCopied};
  fs::copy(back, removing_folder(back, "a1"), fs::copy_options::recursive);
  const auto journal = write_move_journal(f.root, std::span(&first, 1));
  ASSERT_TRUE(journal);
  repair_interrupted_asset_moves(f.root);
  EXPECT_TRUE(open_package(f.package_of("a1")));
  EXPECT_EQ(list_folder(target_assets), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_FALSE(fs::exists(*journal));
}

// A drive too small for the Archive: the copies made go again and the answer says that nothing moved.
TEST(MoveFaults, AFullDriveMovesNothingAndSaysSo) {
  auto drive = mount_drive("1m");
  if (!drive) GTEST_SKIP();
  MoveFixture f;
  f.add_asset("a1", "arc-summer", media_of(10'000), false);
  f.add_asset("a2", "arc-summer", media_of(2'000'000));
  const std::string bytes = f.save();
  const auto moved = move_archive_storage(f.root, "arc-summer", StorageTarget{"loc", drive->path()},
                                          f.program.app().key_store, f.program.events());
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error(), kNoRoomText);
  EXPECT_EQ(f.index_bytes(), bytes);
  for (const char* id : {"a1", "a2"}) EXPECT_TRUE(open_package(f.package_of(id))) << id;
  EXPECT_EQ(list_folder(drive->path() / "ZizaroduDava Archive" / "assets"), std::vector<std::string>{});
}

TEST(MoveFaults, AnUnreadablePackageIsRefusedWithTheSystemText) {
  auto drive = mount_drive();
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
    const auto moved = move_archive_storage(f.root, "arc-summer", StorageTarget{"loc", drive->path()},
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

}  // namespace
}  // namespace zd::moves
