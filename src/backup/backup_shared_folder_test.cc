// Backups that two programs (two users, or two computers on a network drive) make of the same Archive into one
// folder: the other program is a child process with a data folder of its own, stopped at an exact step of its backup.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace
}  // namespace zd::backup
