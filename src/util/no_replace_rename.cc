/*
 * Tries the kernel's no-replace rename first; only when that call is unsupported (EINVAL or
 * ENOSYS) does it look for `to` and then rename plainly.
 */
#include "util/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace zd {

int rename_no_replace(int from_folder, const char* from, int to_folder, const char* to) {
  if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat taken {};
  if (::fstatat(to_folder, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (::renameat(from_folder, from, to_folder, to) != 0) return errno;
  return 0;
}

}  // namespace zd
