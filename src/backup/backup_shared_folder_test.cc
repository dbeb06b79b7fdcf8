// Backups that two programs (two users, or two computers on a network drive) make of the same Archive into one
// folder: the other program is a child process with a data folder of its own, stopped at an exact step of its backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/backup_check.h"
#include "backup/backup_format.h"
#include "backup/backup_writer.h"
#include "backup/testing/backup_records.h"
#include "backup/testing/sealed_archive.h"
#include "base/file_sync.h"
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

  // The step of a first backup right before its receipt goes in: every file of it is in place then.
  std::string step_before_the_receipt() {
    std::vector<std::string> told;
    EXPECT_TRUE(back_up(scratch / "trial", [&](const std::string& step) { told.push_back(step); }));
    const auto receipt = std::ranges::find(told, "moved in " + std::string(kReceiptFileName));
    EXPECT_TRUE(receipt != told.end() && receipt != told.begin());
    return receipt == told.begin() ? std::string() : *(receipt - 1);
  }

  std::string restored(const fs::path& folder, const std::string& name) {
    return testing::restore_elsewhere(folder, scratch / name);
  }
};

// This program's backup checks the folder and starts writing; meanwhile the other program's backup moves every file in
// and stops right before its receipt, holding the folder: this one is told the folder is busy as it would move in, and
// changes nothing; the other goes on and answers, and the folder restores its backup whole.
TEST_F(SharedBackupFolders, TwoProgramsBackingUpIntoOneFolderAtOnceLeaveOneWholeBackup) {
  const std::string pause_at = step_before_the_receipt();
  const fs::path folder = scratch / "Backups";
  std::optional<OtherProgramsBackup> other;
  const auto refused = back_up(folder, [&](const std::string& step) {
    if (step != "made the staging folder") return;
    other.emplace(program.app().key_store, archive.root(), folder, scratch / "other", pause_at);
    EXPECT_EQ(other->next(), "paused");
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kBackupFolderBusyText);
  other->resume();
  EXPECT_EQ(other->next(), "ok");
  EXPECT_TRUE(check_backup(folder));
  EXPECT_TRUE(restored(folder, "computer-1").starts_with("restored 2:"));

  EXPECT_EQ(back_up(folder), 2u);
  EXPECT_TRUE(restored(folder, "computer-2").starts_with("restored 2:"));
  EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"assets", "index.json", "receipt.json"}));
  EXPECT_EQ(testing::backup_record_files(program.data_dir()), std::vector<std::string>{});
}

// A move-in that fails once another backup's receipt (of a program that took no lock) lists the files it moved in:
// its undo leaves them to that receipt, and the folder restores whole.
TEST_F(SharedBackupFolders, AFailedMoveInLeavesTheFilesAnotherReceiptNowLists) {
  const std::string pause_at = step_before_the_receipt();
  const fs::path folder = scratch / "Backups";
  const auto refused = back_up(folder, [&](const std::string& step) {
    if (step != pause_at) return;
    for (const std::string& name : list_folder(folder)) {
      if (!name.starts_with(kBackupStagingPrefix)) continue;
      fs::copy_file(folder / name / kReceiptFileName, folder / kReceiptFileName);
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

}  // namespace
}  // namespace zd::backup
