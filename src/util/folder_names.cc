/*
 * Lists an open folder's names through a duplicate of its descriptor, so the caller's own stays
 * open; names_in_folder gathers what for_each_name_in_folder hands out.
 */
#include "util/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/system_error.h"

namespace zd {

Status for_each_name_in_folder(int folder, const std::function<void(std::string_view)>& each) {
  // fdopendir takes charge of the descriptor it gets, and closedir closes it.
  const int listing_fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (listing_fd < 0) return fail(last_system_error_text());
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    ::close(listing_fd);
    return fail(last_system_error_text());
  }
  // The duplicate shares the folder's position with its original.
  ::rewinddir(listing);
  for (;;) {
    // Cleared so that a null from readdir tells the end (errno still 0) from a failure.
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  // Saved before closedir can change it.
  const int error = errno;
  ::closedir(listing);
  if (error != 0) return fail(system_error_text(error));
  return {};
}

Result<std::vector<std::string>> names_in_folder(int folder) {
  std::vector<std::string> names;
  if (auto listed = for_each_name_in_folder(folder, [&](std::string_view name) { names.emplace_back(name); }); !listed) {
    return fail(std::move(listed.error()));
  }
  return names;
}

}  // namespace zd
