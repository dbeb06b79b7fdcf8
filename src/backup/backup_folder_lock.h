#pragma once

#include <chrono>
#include <optional>
#include <utility>

#include "base/result.h"
#include "util/shared_folder_lock.h"

namespace zd::backup {

// The chosen folder's lock (kBackupLockName), held through each move-in into it and each settle of a cut-off one, so
// that no two programs move files in there at once. The lock file goes as the lock is let go: nothing of it stays
// beside the backup.
class BackupFolderLock {
 public:
  // The lock of the open `folder`; while another program holds it, kBackupFolderBusyText once `wait` is over.
  static Result<BackupFolderLock> take(int folder, std::chrono::milliseconds wait = kSharedFolderWait);

  BackupFolderLock(BackupFolderLock&& other) noexcept : lock_(std::exchange(other.lock_, std::nullopt)) {}
  BackupFolderLock& operator=(BackupFolderLock&&) = delete;
  ~BackupFolderLock();

 private:
  explicit BackupFolderLock(SharedFolderLock lock) : lock_(std::move(lock)) {}

  std::optional<SharedFolderLock> lock_;
};

}  // namespace zd::backup
