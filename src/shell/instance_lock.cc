/*
 * Opens or creates instance.lock in the app data folder and takes an exclusive non-blocking flock
 * on it. The lock lasts while the returned descriptor stays open, and a second taker fails at once
 * instead of waiting.
 */
#include "shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "base/system_error.h"

namespace zd {

Result<FileDescriptor> lock_instance(const std::filesystem::path& app_data_dir) {
  const std::filesystem::path file = app_data_dir / "instance.lock";
  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.valid()) return fail(last_system_error_text());
  int result;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    if (errno == EWOULDBLOCK) return fail("it is already running in another session");
    return fail(last_system_error_text());
  }
  return fd;
}

}  // namespace zd
