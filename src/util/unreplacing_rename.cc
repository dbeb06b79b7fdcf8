/*
 * Renames without replacing. EINVAL is taken as a file system lacking the no-replace flag, and the
 * code falls back to a look at the name and a plain rename.
 */
#include "util/unreplacing_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace zd {

bool rename_unreplacing(int from_folder, const std::string& from, int to_folder, const std::string& to) {
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) {
    // A taken folder that is not empty also reports EEXIST.
    if (errno == ENOTEMPTY) errno = EEXIST;
    return false;
  }
  struct stat taken {};
  if (::fstatat(to_folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0;
}

}  // namespace zd
