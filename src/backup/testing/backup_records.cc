/*
 * Lists the names in data_dir/journals that start with ".backup-" and end with ".journal", sorted.
 * A missing or unreadable folder ends the listing with what was found so far, and it never throws.
 */
#include "backup/testing/backup_records.h"

#include <algorithm>
#include <system_error>

namespace zd::backup::testing {

std::vector<std::string> backup_record_files(const std::filesystem::path& data_dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(data_dir / "journals", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().native();
    if (name.starts_with(".backup-") && name.ends_with(".journal")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

}  // namespace zd::backup::testing
