#include "util/shared_folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <future>
#include <optional>
#include <string>

#include "base/system_error.h"
#include "base/testing/held_calls.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr std::string_view kBusy = "busy";

// The error a lock was refused with; "locked" when it was not.
std::string refusal(const Result<SharedFolderLock>& lock) { return lock ? "locked" : lock.error(); }

struct Folder {
  TempDir dir;
  FileDescriptor fd{::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};

  Result<SharedFolderLock> lock(std::chrono::milliseconds wait = 50ms) const {
    return lock_shared_folder(fd.get(), "folder.lock", kBusy, wait);
  }
};

// One holder at a time, threads of one process too; the file is open to other users' programs.
TEST(SharedFolderLock, OneHolderAtATimeAndOthersAreToldItIsBusy) {
  Folder folder;
  const mode_t umask = ::umask(022);
  std::optional<Result<SharedFolderLock>> held(folder.lock());
  ASSERT_TRUE(*held) << held->error();
  EXPECT_EQ(refusal(folder.lock()), kBusy);
  struct stat info {};
  ASSERT_EQ(::stat((folder.dir / "folder.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  ::umask(umask);

  // A waiter gets it once the holder lets go.
  auto waiter = std::async(std::launch::async, [&] { return folder.lock(60s).has_value(); });
  held.reset();
  EXPECT_TRUE(waiter.get());
}

// A holder that removes the file and lets go just as a waiter, which had opened that file, locks it: the waiter finds
// the file gone from the name and locks the one at the name then, never the one gone, so that no third program
// locks a new file beside it.
TEST(SharedFolderLock, AFileRemovedByItsHolderIsNeverLockedAgain) {
  Folder folder;
  std::optional<Result<SharedFolderLock>> held(folder.lock());
  ASSERT_TRUE(*held);
  std::optional<Result<SharedFolderLock>> waiter;
  const std::string refused = testing::run_with_calls_held(
      SYS_fcntl,
      [&](const testing::SystemCallArguments& call) {
        if (call[1] != F_OFD_SETLK || !held) return;
        (*held)->remove_file();
        held.reset();
      },
      [&] { waiter.emplace(folder.lock(60s)); });
  if (!refused.empty()) GTEST_SKIP() << refused;
  ASSERT_TRUE(waiter);
  ASSERT_TRUE(*waiter) << waiter->error();
  EXPECT_EQ(refusal(folder.lock()), kBusy);
}

TEST(SharedFolderLock, ALinkOrAFolderAtItsNameIsNeverFollowed) {
  Folder folder;
  std::filesystem::create_symlink(folder.dir / "elsewhere", folder.dir / "folder.lock");
  EXPECT_EQ(refusal(folder.lock()), system_error_text(ELOOP));
  EXPECT_FALSE(std::filesystem::exists(folder.dir / "elsewhere"));
  std::filesystem::remove(folder.dir / "folder.lock");
  std::filesystem::create_directory(folder.dir / "folder.lock");
  EXPECT_FALSE(folder.lock());
  // A pipe opens without a writer and takes a lock as a file does: it is no lock file.
  std::filesystem::remove(folder.dir / "folder.lock");
  ASSERT_EQ(::mkfifo((folder.dir / "folder.lock").c_str(), 0600), 0);
  EXPECT_EQ(refusal(folder.lock()), system_error_text(EINVAL));
}

// A holder whose file another program removed meanwhile, so that a second holder locks a new file at the name, leaves
// that file as it lets go: the second holder's lock stays the only one.
TEST(SharedFolderLock, AHolderLetsGoOnlyOfTheFileItLocked) {
  Folder folder;
  std::optional<Result<SharedFolderLock>> first(folder.lock());
  ASSERT_TRUE(*first);
  std::filesystem::remove(folder.dir / "folder.lock");
  const auto second = folder.lock();
  ASSERT_TRUE(second) << second.error();
  (*first)->remove_file();
  first.reset();
  EXPECT_EQ(refusal(folder.lock()), kBusy);
}

}  // namespace
}  // namespace zd
