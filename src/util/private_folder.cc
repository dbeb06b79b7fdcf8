/*
 * Climbs by recursion to the first folder that exists, then makes each missing one top-down with
 * mkdir 0700, accepting EEXIST when another process made it in between.
 */
#include "util/private_folder.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/system_error.h"

namespace zd {

Status create_private_folders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  const std::filesystem::path parent = folder.parent_path();
  // "/" is its own parent, so the climb stops there.
  if (!parent.empty() && parent != folder) {
    if (auto made = create_private_folders(parent); !made) return made;
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(last_system_error_text());
  // Something else than a folder may stand in its place.
  if (!std::filesystem::is_directory(folder, ec)) return fail(system_error_text(ENOTDIR));
  return {};
}

}  // namespace zd
