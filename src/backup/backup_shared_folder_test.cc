// Backups that two programs (two users, or two computers on a network drive) make of the same Archive into one
// folder: the other program is a child process with a data folder of its own, stopped at an exact step of its backup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_folder_lock.h"
#include "backup/backup_format.h"
#include "backup/backup_move_in.h"
#include "backup/receipt_listing.h"
#include "backup/backup_writer.h"
#include "backup/testing/backup_records.h"
#include "backup/staging_judgements.h"
#include "backup/testing/sealed_archive.h"
#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "base/testing/settled_stamp.h"
#include "base/testing/temp_dir.h"
#include "commands/testing/catalogue_files.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using testing::media_of;
using zd::testing::file_bytes;
using zd::testing::list_folder;

// Another program's backup of the whole catalogue under `root` into `folder`, run in a child process with its own
// HOME and data folder under `home` and a copy of `store`, stopped at its step `pause_at` until resumed.
class OtherProgramsBackup {
 public:
  OtherProgramsBackup(KeyStore& store, const fs::path& root, const fs::path& folder, const fs::path& home,
                      const std::string& pause_at) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      // Its own ends only: a test that ends early closes the other end, and the child must see it.
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      const auto tell = [&](const std::string& text) {
        (void)write_all(from_child[1], {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
      };
      const auto written = write_backup(store, root, folder, {}, [&](const std::string& step) {
        if (step != pause_at) return;
        tell("paused\n");
        char go = 0;
        (void)::read(to_child[0], &go, 1);
      });
      tell(written ? "ok\n" : written.error() + "\n");
      ::_exit(0);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_child_ = to_child[1];
    from_child_ = from_child[0];
  }
  ~OtherProgramsBackup() {
    ::close(to_child_);
    ::close(from_child_);
    int status = 0;
    ::waitpid(child_, &status, 0);
  }

  // The next line the other program tells: "paused", "ok" or its error text.
  std::string next() {
    std::string line;
    char c = 0;
    while (::read(from_child_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  void resume() { (void)::write(to_child_, "g", 1); }

 private:
  pid_t child_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

struct SharedBackupFolders : ::testing::Test {
  zd::testing::CommandFixture program;
  testing::SealedArchive archive{program};
  zd::testing::TempDir scratch;

  SharedBackupFolders() {
    archive.seal("a1", media_of(300'000, 1));
    archive.seal_legacy("l1", media_of(40'000, 2), "old.mov");
  }

  Result<std::size_t> back_up(const fs::path& folder, const BackupStepHook& step = [](const std::string&) {}) {
    return write_backup(program.app().key_store, archive.root(), folder, {}, step);
  }

  // A record in the package of "a1": its package.qvn in a backup changes, the backup's index.json stays the same.
  void edit_a1(const std::string& edition) {
    archive.edit_records("a1", [&](PackageRecords& records) { records.certificate["edition"] = edition; });
  }

  // A folder holding a backup of the catalogue as it was before "a1" changed.
  fs::path with_earlier_backup(const std::string& name) {
    const fs::path folder = scratch / name;
    edit_a1("Before");
    EXPECT_EQ(back_up(folder), 2u);
    edit_a1("After");
    return folder;
  }

  std::string restored(const fs::path& folder, const std::string& name) {
    return testing::restore_elsewhere(folder, scratch / name);
  }
};

// The step of a backup over an earlier one right before its receipt takes the earlier one's place: every new file is
// in, every earlier one it replaces put aside.
constexpr const char* kBeforeTheReceipt = "kept the earlier receipt";

// The other program stopped right before its receipt goes in: a backup here meanwhile is told the folder is busy and
// changes nothing; the other goes on and answers, and the folder restores its backup whole.
TEST_F(SharedBackupFolders, TwoProgramsBackingUpIntoOneFolderAtOnceLeaveOneWholeBackup) {
  const fs::path folder = with_earlier_backup("Backups");
  OtherProgramsBackup other(program.app().key_store, archive.root(), folder, scratch / "other", kBeforeTheReceipt);
  ASSERT_EQ(other.next(), "paused");

  const auto refused = back_up(folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kBackupFolderBusyText);
  other.resume();
  EXPECT_EQ(other.next(), "ok");
  EXPECT_TRUE(check_backup(folder));
  const std::string restore = restored(folder, "computer-1");
  EXPECT_TRUE(restore.starts_with("restored 2:")) << restore;

  EXPECT_EQ(back_up(folder), 2u);
  EXPECT_EQ(restored(folder, "computer-2"), restore);
  EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// A move-in that fails once another backup's receipt (of a program that took no lock) lists the files it moved in:
// its undo leaves them to that receipt, the earlier files it put aside go with its staging folder, and the folder
// restores whole.
TEST_F(SharedBackupFolders, AFailedMoveInLeavesTheFilesAnotherReceiptNowLists) {
  const fs::path folder = with_earlier_backup("Backups");
  const auto refused = back_up(folder, [&](const std::string& step) {
    if (step != kBeforeTheReceipt) return;
    for (const std::string& name : list_folder(folder)) {
      if (!name.starts_with(kBackupStagingPrefix)) continue;
      fs::copy_file(folder / name / kReceiptFileName, folder / kReceiptFileName, fs::copy_options::overwrite_existing);
    }
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), not_a_backups_file_text(kReceiptFileName));
  EXPECT_TRUE(check_backup(folder));
  EXPECT_TRUE(restored(folder, "computer").starts_with("restored 2:"));
  EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// A file with the very bytes of the new backup that no receipt lists (copied there by the user, or left by another
// program's cut-off backup) is not taken into the backup, which would replace it later: the backup is refused.
TEST_F(SharedBackupFolders, AFileOfTheNewBytesThatNoReceiptListsIsNotTakenIn) {
  ASSERT_EQ(back_up(scratch / "trial"), 2u);
  const fs::path folder = scratch / "Backups";
  const std::string package = "assets/a1/package.qvn";
  fs::create_directories(folder / "assets/a1");
  fs::copy(scratch / "trial" / package, folder / package);
  const auto refused = back_up(folder);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), not_a_backups_file_text(package));
  EXPECT_EQ(list_folder(folder), std::vector<std::string>{"assets"});
  EXPECT_EQ(file_bytes(folder / package), file_bytes(scratch / "trial" / package));
}

// Staging folders no record here names (planted, or another computer's cut-off backups) are judged without the
// folder's lock, once each as they stand, and no more than kMaxStagingFoldersJudged at a settle; those that prove a
// cut-off move-in are finished under the lock. A receipt of 20,000 files beside 200 such folders took 71 s at every
// backup, each folder judged again with the lock held.
TEST_F(SharedBackupFolders, StagingFoldersNoRecordNamesAreJudgedOnceEachAFewAtATime) {
  const fs::path folder = with_earlier_backup("Backups");
  const auto staging_name = [](char first, std::size_t i) {
    return std::string(kBackupStagingPrefix) + std::string(8, first) + "-0000-0000-0000-" + std::string(11, '0') +
           std::to_string(i);
  };
  // Planted first in name order, their index.json put aside is not the one the receipt lists. Each cut-off one is
  // as a move-in cut off once its receipt was in leaves it: the replaced receipt kept beside the index.json put aside
  // (here the receipt in place itself, and its index.json).
  std::vector<fs::path> planted;
  std::vector<fs::path> cut_off;
  for (std::size_t i = 0; i < kMaxStagingFoldersJudged; ++i) {
    planted.push_back(folder / staging_name('0', i));
    zd::testing::write_file(planted.back() / ".replaced/index.json", "planted");
    fs::copy_file(folder / kReceiptFileName, planted.back() / kReceiptFileName);
    zd::testing::wait_until_settled(planted.back() / ".replaced");
    zd::testing::wait_until_settled(planted.back());
  }
  for (std::size_t i = 0; i <= kMaxStagingFoldersJudged; ++i) {
    cut_off.push_back(folder / staging_name('1', i));
    fs::create_directories(cut_off.back() / ".replaced");
    fs::copy_file(folder / kIndexFileName, cut_off.back() / ".replaced" / kIndexFileName);
    fs::copy_file(folder / kReceiptFileName, cut_off.back() / ".replaced" / kReceiptFileName);
  }
  const FileDescriptor chosen(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto settle = [&] { settle_interrupted_backups(chosen.get(), [](const std::string&) {}); };
  const auto left = [](const std::vector<fs::path>& folders) {
    return std::ranges::count_if(folders, [](const fs::path& staging) { return fs::exists(staging); });
  };
  {
    // Another program backing up into the folder holds no judgement up.
    const auto busy = BackupFolderLock::take(chosen.get());
    ASSERT_TRUE(busy);
    settle();
  }
  EXPECT_EQ(left(cut_off), kMaxStagingFoldersJudged + 1);
  settle();
  EXPECT_EQ(left(cut_off), 1);
  settle();
  EXPECT_EQ(left(cut_off), 0);
  EXPECT_EQ(left(planted), kMaxStagingFoldersJudged);
  EXPECT_TRUE(check_backup(folder));
}

// A receipt in place whose index.json a cut-off move-in put aside counts as a backup's when a staging folder keeps
// that index.json by its digest: each staging folder's is hashed once as it stands, and no more than
// kMaxStagingFoldersJudged at a check. 400 staging folders each holding a sparse index.json of 64 MiB took 38 s.
TEST_F(SharedBackupFolders, TheIndexPutAsideIsLookedForAFewStagingFoldersAtATime) {
  const fs::path folder = with_earlier_backup("Backups");
  const fs::path cut_off = folder / (std::string(kBackupStagingPrefix) + "ffffffff-0000-0000-0000-000000000000");
  fs::create_directories(cut_off / ".replaced");
  fs::rename(folder / kIndexFileName, cut_off / ".replaced" / kIndexFileName);
  for (std::size_t i = 0; i < kMaxStagingFoldersJudged; ++i) {
    const fs::path planted =
        folder / (std::string(kBackupStagingPrefix) + "00000000-0000-0000-0000-00000000000" + std::to_string(i));
    zd::testing::write_file(planted / ".replaced" / kIndexFileName, "planted");
    zd::testing::wait_until_settled(planted / ".replaced" / kIndexFileName);
  }
  const FileDescriptor chosen(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(check_earlier_backup(chosen.get()).error(), not_a_backups_file_text(kReceiptFileName));
  EXPECT_TRUE(check_earlier_backup(chosen.get()));
}

}  // namespace
}  // namespace zd::backup
