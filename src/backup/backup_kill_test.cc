// Backups cut off at each change they make once the new backup is written: a child process runs the backup and
// kills itself at that step. The chosen folder is then restored by another child as on a computer that never saw
// the backup run, and the next backup here settles what the kill left, by the record in this data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "backup/background_settles.h"
#include "backup/backup_check.h"
#include "backup/backup_folder_lock.h"
#include "backup/backup_format.h"
#include "backup/backup_writer.h"
#include "backup/testing/backup_records.h"
#include "backup/testing/sealed_archive.h"
#include "base/testing/folder_changes.h"
#include "base/testing/look_alike_drives.h"
#include "base/testing/loop_drive.h"
#include "base/testing/private_mounts.h"
#include "base/testing/silent_share.h"
#include "base/testing/temp_dir.h"
#include "commands/testing/catalogue_files.h"
#include "util/folder_below.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using testing::media_of;
using testing::SealedArchive;
using zd::testing::CommandFixture;
using zd::testing::file_bytes;
using zd::testing::list_folder;
using zd::testing::write_file;

constexpr const char* kUsersLookAlike = ".backup-new-0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e10";

// The user's own files in the chosen folder: beside the backup, inside its assets folder, and in a folder named
// like the program's staging folder that no record of this program names.
std::vector<std::pair<std::string, std::string>> users_files() {
  return {
      {"thesis.txt", "my thesis"},
      {"photos/wedding.jpg", media_of(20'000, 3)},
      {"assets/a1/notes.txt", "my notes beside the backup"},
      {std::string(kUsersLookAlike) + "/receipt.json", R"({"files": [], "kind": "zizarodudava-archive-backup"})"},
      {std::string(kUsersLookAlike) + "/.replaced/index.json", "my index"},
  };
}

struct Row {
  std::string step;
  std::string restored;
  bool users_files_kept = false;
  std::string next_backup{};
};

struct CutOffBackups : ::testing::Test {
  CommandFixture program;  // the scripted key store: the child backs up with a copy of it
  SealedArchive archive{program};
  zd::testing::TempDir scratch;
  int runs = 0;

  CutOffBackups() {
    archive.seal("a1", media_of(300'000, 1));
    archive.seal_legacy("l1", media_of(40'000, 2), "old.mov");
  }

  // The title of "a1" in the catalogue and a record in its package: its backup's index.json and package.qvn change
  // with them, while its original stays the same.
  void edit_a1(const std::string& edition) {
    for (archive::Asset& asset : archive.catalogue().assets) {
      if (asset.id == "a1") asset.title = edition;
    }
    archive.save();
    archive.edit_records("a1", [&](PackageRecords& records) { records.certificate["edition"] = edition; });
  }

  // A chosen folder holding the user's files and, when asked, the earlier backup of "a1" alone.
  fs::path folder_with_users_files(bool earlier_backup) {
    const fs::path folder = scratch / ("chosen-" + std::to_string(++runs));
    for (const auto& [path, content] : users_files()) write_file(folder / path, content);
    if (earlier_backup) {
      edit_a1("Before");
      const auto written = write_backup(program.app().key_store, archive.root(), folder, {.asset_id = "a1"});
      EXPECT_TRUE(written) << written.error();
    }
    edit_a1("After");
    return folder;
  }

  bool users_files_kept(const fs::path& folder) {
    bool kept = true;
    for (const auto& [path, content] : users_files()) {
      const bool same = fs::is_regular_file(fs::symlink_status(folder / path)) && file_bytes(folder / path) == content;
      EXPECT_TRUE(same) << path;
      kept = kept && same;
    }
    return kept;
  }

  std::string restored(const fs::path& folder) {
    return testing::restore_elsewhere(folder, scratch / ("computer-" + std::to_string(++runs)));
  }

  std::vector<std::string> journals() { return testing::backup_record_files(program.data_dir()); }

  // The steps of one whole backup into such a folder, as the backup tells them.
  std::vector<std::string> steps(bool earlier_backup) {
    const fs::path folder = folder_with_users_files(earlier_backup);
    std::vector<std::string> told;
    const auto written = write_backup(program.app().key_store, archive.root(), folder, {},
                                      [&](const std::string& step) { told.push_back(step); });
    EXPECT_TRUE(written) << written.error();
    return told;
  }

  int step_named(bool earlier_backup, std::string_view name) {
    const auto told = steps(earlier_backup);
    const auto found = std::ranges::find(told, name);
    EXPECT_NE(found, told.end()) << name;
    return static_cast<int>(found - told.begin()) + 1;
  }

  fs::path staging_in(const fs::path& folder) {
    for (const std::string& name : list_folder(folder)) {
      if (name.starts_with(".backup-new-") && name != kUsersLookAlike) return folder / name;
    }
    ADD_FAILURE() << "no staging folder in " << folder;
    return folder;
  }

  // Kills a backup at each step in turn; answers a row for each.
  std::vector<Row> sweep(bool earlier_backup, const std::string& earlier_restored, const std::string& new_restored,
                         const std::string& new_index) {
    const std::vector<std::string> told = steps(earlier_backup);
    std::vector<Row> rows;
    for (std::size_t stop_at = 1; stop_at <= told.size(); ++stop_at) {
      const std::string at = "killed at " + std::to_string(stop_at) + " (" + told[stop_at - 1] + ")";
      const fs::path folder = folder_with_users_files(earlier_backup);
      EXPECT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), folder,
                                               static_cast<int>(stop_at)))
          << at;
      Row row{.step = told[stop_at - 1], .restored = restored(folder)};
      EXPECT_TRUE(row.restored == earlier_restored || row.restored == new_restored) << at << ": " << row.restored;
      row.users_files_kept = users_files_kept(folder);

      const auto next = write_backup(program.app().key_store, archive.root(), folder, {});
      row.next_backup = next ? "ok" : next.error();
      EXPECT_EQ(next, 2u) << at;
      EXPECT_TRUE(users_files_kept(folder)) << at;
      EXPECT_TRUE(check_backup(folder)) << at;
      EXPECT_EQ(file_bytes(folder / "index.json"), new_index) << at;
      EXPECT_EQ(list_folder(folder), (std::vector<std::string>{kUsersLookAlike, "assets", "index.json", "photos",
                                                               "receipt.json", "thesis.txt"}))
          << at;
      EXPECT_EQ(journals(), std::vector<std::string>{}) << at;
      rows.push_back(std::move(row));
    }
    return rows;
  }
};

void print(const char* title, const std::vector<Row>& rows) {
  std::printf("%s\n| step | cut off there | restore elsewhere | user's files | next backup |\n|---|---|---|---|---|\n",
              title);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::printf("| %zu | %s | %s | %s | %s |\n", i + 1, rows[i].step.c_str(), rows[i].restored.c_str(),
                rows[i].users_files_kept ? "byte-identical" : "CHANGED", rows[i].next_backup.c_str());
  }
}

// Over an earlier backup, at every step the folder restores whole elsewhere, the earlier backup or the new one,
// the user's files stay byte-identical, and the next backup settles everything the kill left.
TEST_F(CutOffBackups, EveryStepOverAnEarlierBackupLeavesItRestorable) {
  const fs::path earlier = folder_with_users_files(true);
  const std::string earlier_restored = restored(earlier);
  ASSERT_TRUE(earlier_restored.starts_with("restored 1: a1 \"Before\"")) << earlier_restored;
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), earlier, {}), 2u);
  const std::string new_restored = restored(earlier);
  ASSERT_TRUE(new_restored.starts_with("restored 2:")) << new_restored;

  const auto rows = sweep(true, earlier_restored, new_restored, file_bytes(earlier / "index.json"));
  EXPECT_EQ(rows.front().restored, earlier_restored);
  EXPECT_EQ(rows.back().restored, new_restored);
  print("Killed over an earlier backup", rows);
}

// A first backup into a folder of the user's: cut off anywhere, the user's files stay byte-identical, the folder is
// no backup until the receipt is in and the new backup from then on.
TEST_F(CutOffBackups, EveryStepOfAFirstBackupKeepsTheUsersFiles) {
  const fs::path first = folder_with_users_files(false);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), first, {}), 2u);
  const std::string new_restored = restored(first);
  ASSERT_TRUE(new_restored.starts_with("restored 2:")) << new_restored;

  const auto rows = sweep(false, std::string(kMissingReceiptText), new_restored, file_bytes(first / "index.json"));
  EXPECT_EQ(rows.back().restored, new_restored);
  print("Killed during a first backup", rows);
}

// A chosen folder away (its drive unplugged, its empty mount folder left behind) keeps its record: once it is back,
// the next backup into any folder finishes the move-in the kill cut off (on a thread of its own).
TEST_F(CutOffBackups, ARecordWaitsWhileItsChosenFolderIsAway) {
  const int put_aside = step_named(true, "put aside index.json");
  const fs::path folder = folder_with_users_files(true);
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), folder, put_aside));
  const fs::path away = scratch / "unplugged";
  fs::rename(folder, away);
  fs::create_directory(folder);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(journals().size(), 1u);
  EXPECT_TRUE(check_backup(away));
  EXPECT_EQ(list_folder(folder), std::vector<std::string>{});

  fs::remove(folder);
  fs::rename(away, folder);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(journals(), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(folder / "index.json"), file_bytes(scratch / "other" / "index.json"));
  EXPECT_TRUE(check_backup(folder));
  EXPECT_TRUE(users_files_kept(folder));
  EXPECT_EQ(list_folder(folder),
            (std::vector<std::string>{kUsersLookAlike, "assets", "index.json", "photos", "receipt.json", "thesis.txt"}));
}

// A settle waits while another program moves a backup into the folder, holding its lock: the record stays and nothing
// there changes; with the folder free again, the next backup settles it.
TEST_F(CutOffBackups, ASettleWaitsWhileAnotherProgramMovesABackupIn) {
  const int put_aside = step_named(true, "put aside index.json");
  const fs::path folder = folder_with_users_files(true);
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), folder, put_aside));
  {
    const FileDescriptor opened = open_folders_below(folder, {});
    const auto held = BackupFolderLock::take(opened.get());
    ASSERT_TRUE(held) << held.error();
    const auto before = zd::testing::tree_snapshot(folder);
    ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
    wait_for_settles();
    EXPECT_EQ(journals().size(), 1u);
    EXPECT_TRUE(zd::testing::tree_snapshot(folder) == before) << "the folder changed";
  }
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(journals(), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(folder / "index.json"), file_bytes(scratch / "other" / "index.json"));
  EXPECT_TRUE(users_files_kept(folder));
}

// A record acts only on the very folder it names, by the token in it: a folder of the user's that took the staging
// folder's name stays as it is, and the record waits; a staging folder named by a record that came in with a copied
// data folder stays too.
TEST_F(CutOffBackups, OnlyTheStagingFolderARecordNamesIsSettled) {
  const int made = step_named(false, "made the staging folder");
  const fs::path first = folder_with_users_files(false);
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), first, made));
  const fs::path replaced = staging_in(first);
  fs::rename(replaced, scratch / "elsewhere");
  write_file(replaced / "mine.txt", "mine");
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(file_bytes(replaced / "mine.txt"), "mine");
  EXPECT_EQ(journals().size(), 1u) << "kept: nothing is settled by a mismatch";
  fs::remove_all(replaced);
  fs::rename(scratch / "elsewhere", replaced);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_FALSE(fs::exists(replaced)) << "its own staging folder, back at its name, goes";
  EXPECT_EQ(journals(), std::vector<std::string>{});

  const fs::path second = folder_with_users_files(false);
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), second, made));
  const fs::path staging = staging_in(second);
  write_file(staging / "assets/a1/package.qvn", "partly written");
  const fs::path data = program.data_dir();
  fs::rename(data, scratch / "old-data");
  fs::copy(scratch / "old-data", data, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "other", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(file_bytes(staging / "assets/a1/package.qvn"), "partly written");
  EXPECT_EQ(journals().size(), 1u);
}

// A backup into a network share cut off, the share then back with a server that never answers: a backup into a local
// folder answers as ever, and the share's record waits; once the share is back as it was, the next backup settles it.
TEST_F(CutOffBackups, AShareThatDoesNotAnswerHoldsUpNoOtherBackup) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  const int put_aside = step_named(true, "put aside index.json");
  const fs::path share = folder_with_users_files(true);
  ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), share, put_aside));
  std::string refusal;
  auto silent = zd::testing::SilentShare::mount(share, &refusal);
  if (!silent) GTEST_SKIP() << refusal;

  auto local = std::async(std::launch::async, [&] {
    return write_backup(program.app().key_store, archive.root(), scratch / "local", {});
  });
  // Not a measure of speed: a backup held up by the share would wait for ever, so the share is cut off then.
  const bool answered = local.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
  if (!answered) silent->cut_off();
  EXPECT_TRUE(answered) << "the backup into a local folder waited on the silent share";
  EXPECT_EQ(local.get(), 2u);
  EXPECT_EQ(journals().size(), 1u);

  silent->cut_off();
  wait_for_settles();
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), scratch / "local", {}), 2u);
  wait_for_settles();
  EXPECT_EQ(journals(), std::vector<std::string>{});
  EXPECT_EQ(file_bytes(share / "index.json"), file_bytes(scratch / "local" / "index.json"));
  EXPECT_TRUE(check_backup(share));
  EXPECT_TRUE(users_files_kept(share));
}

// What a cut-off move-in's staging folder holds that no receipt proves is the user's: the next backup's settle leaves
// it, as only files proven by their digests go. (A folder at a staging folder's name without its token keeps all it
// holds too: see OnlyTheStagingFolderARecordNamesIsSettled.)
TEST_F(CutOffBackups, TheSettleLeavesWhatNoReceiptProves) {
  const std::vector<std::string> planted = {"mine.txt", ".replaced/mine.txt", "assets/a1/mine.txt"};
  for (const char* step : {"recorded the move-in", "moved in receipt.json"}) {
    const int stop_at = step_named(true, step);
    const fs::path folder = folder_with_users_files(true);
    ASSERT_TRUE(testing::kill_backup_at_step(program.app().key_store, archive.root(), folder, stop_at)) << step;
    const fs::path staging = staging_in(folder);
    for (const std::string& path : planted) write_file(staging / path, "mine");
    ASSERT_EQ(write_backup(program.app().key_store, archive.root(), folder, {}), 2u) << step;
    for (const std::string& path : planted) EXPECT_EQ(file_bytes(staging / path), "mine") << step << ": " << path;
    EXPECT_TRUE(check_backup(folder)) << step;
    EXPECT_TRUE(users_files_kept(folder)) << step;
  }
}

// The kill table on a drive: a backup over an earlier one into a folder on a drive, killed just before every change it
// makes to its folders (each folder made, rename and removal, its writing included), the drive then unplugged and
// plugged back on another loop device: the folder restores whole elsewhere, the earlier backup or the new one, the
// user's files stay, and the next backup settles what the kill left.
TEST_F(CutOffBackups, EveryChangeOnADriveBackAsAnotherDeviceLeavesItRestorable) {
  if (const std::string refused = zd::testing::enter_private_mounts(); !refused.empty()) GTEST_SKIP() << refused;
  std::string refusal;
  auto drive = zd::testing::LoopDrive::make(scratch / "drive.img", scratch / "Field",
                                            zd::testing::LoopDrive::Format::kExt4, &refusal);
  if (!drive) GTEST_SKIP() << refusal;
  const fs::path folder = drive->mount_point() / "Backups";
  const auto reset = [&] {
    fs::remove_all(folder);
    for (const auto& [path, content] : users_files()) write_file(folder / path, content);
    edit_a1("Before");
    EXPECT_EQ(write_backup(program.app().key_store, archive.root(), folder, {.asset_id = "a1"}), 1u);
    edit_a1("After");
  };
  reset();
  const std::string earlier_restored = restored(folder);
  ASSERT_EQ(write_backup(program.app().key_store, archive.root(), folder, {}), 2u);
  const std::string new_restored = restored(folder);
  const std::string new_index = file_bytes(folder / "index.json");
  int change = 1;
  for (bool killed = true; killed; ++change) {
    const std::string at = "killed before change " + std::to_string(change);
    reset();
    killed = zd::testing::run_killed_at_change(
        [&] { (void)write_backup(program.app().key_store, archive.root(), folder, {}); }, change);
    ASSERT_TRUE(drive->unplug() && drive->plug_back()) << at;
    const std::string restore = restored(folder);
    EXPECT_TRUE(restore == earlier_restored || restore == new_restored) << at << ": " << restore;
    EXPECT_EQ(write_backup(program.app().key_store, archive.root(), folder, {}), 2u) << at;
    EXPECT_TRUE(check_backup(folder)) << at;
    EXPECT_EQ(file_bytes(folder / "index.json"), new_index) << at;
    EXPECT_TRUE(users_files_kept(folder)) << at;
    EXPECT_EQ(list_folder(folder), (std::vector<std::string>{kUsersLookAlike, "assets", "index.json", "photos",
                                                             "receipt.json", "thesis.txt"}))
        << at;
    EXPECT_EQ(journals(), std::vector<std::string>{}) << at;
  }
  std::printf("A backup killed before each of its %d changes, its drive back as another device: restorable, "
              "settled by the next\n", change - 2);
}

// The staging folder moved away right after the new receipt took its place, and a folder of the user's put at its
// name: the clear goes through the staging folder the backup made, so the user's folder keeps both files.
TEST_F(CutOffBackups, TheClearOfTheStagingFolderLeavesAUsersFolderPutAtItsName) {
  const fs::path folder = folder_with_users_files(true);
  const fs::path away = scratch / "moved away";
  fs::path staging;
  const auto written = write_backup(program.app().key_store, archive.root(), folder, {}, [&](const std::string& step) {
    if (step != "moved in receipt.json") return;
    staging = staging_in(folder);
    fs::rename(staging, away);
    write_file(staging / "mine.txt", "mine");
    write_file(staging / "assets/a1/notes.txt", "my notes");
  });
  ASSERT_EQ(written, 2u);
  EXPECT_EQ(file_bytes(staging / "mine.txt"), "mine");
  EXPECT_EQ(file_bytes(staging / "assets/a1/notes.txt"), "my notes");
  EXPECT_EQ(list_folder(away), std::vector<std::string>{}) << "the backup's own staging folder was cleared";
  EXPECT_TRUE(check_backup(folder));
  EXPECT_TRUE(users_files_kept(folder));
  EXPECT_EQ(journals(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zd::backup
