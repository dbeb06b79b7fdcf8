/*
 * Adds up the sizes of regular files under a folder by recursing into each subfolder. Entries
 * whose status or size cannot be read are skipped, and a folder that cannot be opened adds 0.
 */
#include "util/dir_size.h"

namespace zd {

std::uint64_t dir_size(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    // symlink_status reports a link as a link, so links to folders or files are neither followed
    // nor counted.
    const fs::file_status status = entry.symlink_status(ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      total += dir_size(entry.path());
    } else if (fs::is_regular_file(status)) {
      const std::uintmax_t size = entry.file_size(ec);
      if (!ec) total += size;
    }
  }
  return total;
}

}  // namespace zd
