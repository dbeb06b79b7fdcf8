/*
 * Decides whether a file may be read. It is allowed if it lies under a folder the program manages,
 * or if it was granted one by one. `allowed_roots` gathers those folders from the archive root,
 * the storage list and the catalogue. `check_read_access` compares canonical forms against them,
 * then falls back to the allow list.
 */
#include "access/read_access.h"

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/locations.h"
#include "util/app_data_dir.h"
#include "util/canonical_path.h"

namespace zd {

Result<std::vector<std::filesystem::path>> allowed_roots() {
  auto root = archive::archive_root();
  // Failing to find the root or the data folder fails the whole call. A storage list or catalogue
  // that can't be loaded is only skipped.
  if (!root) return fail(std::move(root.error()));
  auto data_dir = app_data_dir();
  if (!data_dir) return fail(std::move(data_dir.error()));

  std::vector<std::filesystem::path> roots{*root};
  if (const auto file = archive::load_locations(*data_dir)) {
    for (const archive::StorageLocation& location : file->locations) roots.emplace_back(location.path);
  }
  if (const auto index = archive::snapshot_index(*root)) {
    for (const archive::Archive& archive : index->archives) {
      if (archive.originals_folder) roots.emplace_back(*archive.originals_folder);
      if (archive.storage_path) roots.emplace_back(*archive.storage_path);
    }
  }
  return roots;
}

Result<std::filesystem::path> check_read_access(ReadAllowList& list, const std::filesystem::path& path,
                                                const std::vector<std::filesystem::path>& roots) {
  auto canonical = canonical_path(path);
  // A path that cannot be resolved gets the same text as a refused one.
  if (!canonical) return fail(std::string(kChooseAgainText));
  for (const std::filesystem::path& root : roots) {
    // Each root is resolved on every check. A root that no longer resolves is skipped, and the
    // remaining roots still apply.
    const auto canonical_root = canonical_path(root);
    if (canonical_root && path_is_within(*canonical, *canonical_root)) return *canonical;
  }
  bool granted = false;
  // Only an exact entry grants, so a granted folder does not cover the files inside it. A poisoned
  // list never runs the lambda, which leaves `granted` false.
  list.with_paths([&](const ReadAllowList::Paths& paths) { granted = paths.contains(*canonical); });
  if (!granted) return fail(std::string(kChooseAgainText));
  return *canonical;
}

}  // namespace zd
