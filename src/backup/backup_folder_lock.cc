/*
 * Takes the shared lock on the folder's kBackupLockName file. Destroying the last owner removes
 * that file, because a moved-from lock holds nullopt.
 */
#include "backup/backup_folder_lock.h"

#include "backup/backup_format.h"

namespace zd::backup {

Result<BackupFolderLock> BackupFolderLock::take(int folder, std::chrono::milliseconds wait) {
  auto lock = lock_shared_folder(folder, kBackupLockName, kBackupFolderBusyText, wait);
  if (!lock) return fail(std::move(lock.error()));
  return BackupFolderLock(std::move(*lock));
}

BackupFolderLock::~BackupFolderLock() {
  if (lock_) lock_->remove_file();
}

}  // namespace zd::backup
