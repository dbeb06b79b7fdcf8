#include "archive/catalogue_upkeep.h"

#include <mutex>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/stored_thumbnails.h"

namespace zd::archive {

Result<ArchiveIndex> keep_up_catalogue(const std::filesystem::path& root) {
  std::lock_guard lock(INDEX_LOCK);
  auto index = load_index(root);
  if (!index) return index;
  // A catalogue written before the thumbnail store moves its thumbnails there, and is saved without them.
  if (store_inline_thumbnails(root, *index) > 0) {
    if (auto saved = save_index(root, *index); !saved) return fail(std::move(saved.error()));
  }
  name_storage_roots(*index);
  refresh_archive_drives(index->archives);
  return index;
}

}  // namespace zd::archive
