/*
 * Works out the Archive root afresh on each call and records a new choice of root. The location
 * file in the data folder wins only while its trimmed text names an existing directory; otherwise
 * the default root in the data folder is used, and it is created when missing. Before the root is
 * returned, follow_archive_folder must succeed on it.
 */
#include "archive/archive_root.h"

#include "archive/archive_lock.h"

#include "base/system_error.h"
#include "base/utf8.h"
#include "util/app_data_dir.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd::archive {

namespace {

Result<std::filesystem::path> chosen_or_default_root() {
  auto data_dir = app_data_dir();
  if (!data_dir) return fail(std::move(data_dir.error()));
  if (const auto text = read_text_file(*data_dir / kArchiveLocationFileName)) {
    const std::filesystem::path chosen(trim_unicode_space(*text));
    std::error_code ec;
    // An empty text, a path that is no directory, or a failed check all fall back to the default
    // root rather than failing.
    if (!chosen.empty() && std::filesystem::is_directory(chosen, ec)) return chosen;
  }
  std::filesystem::path root = *data_dir / kDefaultRootName;
  std::error_code ec;
  // An existing folder sets no error, so only a real creation failure is reported.
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(system_error_text(ec));
  return root;
}

}  // namespace

Result<std::filesystem::path> archive_root() {
  auto root = chosen_or_default_root();
  if (!root) return root;
  // A root that was found still fails the whole call when the hold on it cannot be taken.
  if (auto held = follow_archive_folder(*root); !held) return fail(std::move(held.error()));
  return root;
}

Status write_archive_location(const std::filesystem::path& data_dir, const std::filesystem::path& folder) {
  return write_atomic(data_dir / kArchiveLocationFileName, utf8_lossy(folder.native()));
}

}  // namespace zd::archive
