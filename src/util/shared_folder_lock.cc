/*
 * Takes an open file description write lock on a lock file in a shared folder, retrying with
 * doubling pauses until a deadline. The lock file is created with O_EXCL and made open to every
 * user, or the existing one is opened without following links. After locking, the name is checked
 * to still lead to the locked file, since the previous holder may have unlinked it through
 * remove_file.
 */
#include "util/shared_folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/system_error.h"

namespace zd {
namespace {

constexpr mode_t kEveryUser = 0666;

Result<FileDescriptor> open_lock_file(int folder, const std::string& name) {
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  // O_EXCL shows whether this call made the file, so only the creator widens its mode; a process
  // that lost the race opens the existing file.
  FileDescriptor file(::openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, kEveryUser));
  if (file.valid()) {
    // The umask would keep other users' programs from locking it.
    (void)::fchmod(file.get(), kEveryUser);
  } else if (errno == EEXIST) {
    file = FileDescriptor(::openat(folder, name.c_str(), kFlags));
  }
  if (!file.valid()) return fail(last_system_error_text());
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fail(last_system_error_text());
  if (!S_ISREG(info.st_mode)) return fail(system_error_text(EINVAL));
  return file;
}

// The file locked is still the one at the name: a holder before may have removed it.
bool still_named(int folder, const std::string& name, int file) {
  struct stat named {};
  struct stat locked {};
  return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(file, &locked) == 0 &&
         named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
}

}  // namespace

void SharedFolderLock::remove_file() {
  // Unlinks only while the name still leads to this lock's file, leaving alone a file put at the
  // name since.
  if (still_named(folder_, name_, file_.get())) (void)::unlinkat(folder_, name_.c_str(), 0);
}

Result<SharedFolderLock> lock_shared_folder(int folder, std::string_view lock_name, std::string_view busy_text,
                                            std::chrono::milliseconds wait) {
  const std::string name(lock_name);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause{5};
  while (true) {
    auto file = open_lock_file(folder, name);
    if (!file) return fail(std::move(file.error()));
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(file->get(), F_OFD_SETLK, &whole) == 0) {
      if (still_named(folder, name, file->get())) return SharedFolderLock(std::move(*file), folder, name);
      // The locked file is no longer at the name, so the loop opens the current one straight away,
      // with no pause.
      continue;
    }
    // EAGAIN or EACCES means another holder has the lock.
    if (errno != EAGAIN && errno != EACCES) return fail(last_system_error_text());
    if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(busy_text));
    std::this_thread::sleep_for(pause);
    // Pauses go 5, 10, 20, 40, 80 ms, then stay at 100 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds{100});
  }
}

}  // namespace zd
