#include "util/shared_folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <optional>

#include "base/system_error.h"
#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr std::string_view kBusy = "busy";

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
  EXPECT_EQ(folder.lock().error(), kBusy);
  struct stat info {};
  ASSERT_EQ(::stat((folder.dir / "folder.lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666u);
  ::umask(umask);

  // A waiter gets it once the holder lets go.
  auto waiter = std::async(std::launch::async, [&] { return folder.lock(60s).has_value(); });
  held.reset();
  EXPECT_TRUE(waiter.get());
}

// A holder that removes the file lets a waiter that had opened it lock the file at the name then, never the one gone.
TEST(SharedFolderLock, AFileRemovedByItsHolderIsNeverLockedAgain) {
  Folder folder;
  std::optional<Result<SharedFolderLock>> held(folder.lock());
  ASSERT_TRUE(*held);
  auto waiter = std::async(std::launch::async, [&] { return folder.lock(60s); });
  (*held)->remove_file();
  held.reset();
  const auto second = waiter.get();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(folder.lock().error(), kBusy);
}

TEST(SharedFolderLock, ALinkOrAFolderAtItsNameIsNeverFollowed) {
  Folder folder;
  std::filesystem::create_symlink(folder.dir / "elsewhere", folder.dir / "folder.lock");
  EXPECT_EQ(folder.lock().error(), system_error_text(ELOOP));
  EXPECT_FALSE(std::filesystem::exists(folder.dir / "elsewhere"));
  std::filesystem::remove(folder.dir / "folder.lock");
  std::filesystem::create_directory(folder.dir / "folder.lock");
  EXPECT_FALSE(folder.lock());
}

}  // namespace
}  // namespace zd
