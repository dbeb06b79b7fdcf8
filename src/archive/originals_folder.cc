/*
 * Sets or clears the folder where an Archive's originals are kept, as one edit of the catalogue.
 * The id and the folder are checked before the index is opened, so a bad request fails without
 * touching index.json. The edit then finds the Archive by id and stores the folder as text.
 */
#include "archive/originals_folder.h"

#include <algorithm>

#include "archive/collections.h"
#include "archive/index_edit.h"
#include "archive/storage_locations.h"
#include "base/utf8.h"
#include "util/safe_id.h"

namespace zd::archive {

Result<Archive> set_originals_folder(const std::filesystem::path& root, std::string_view archive_id,
                                     const std::optional<std::filesystem::path>& folder,
                                     const std::optional<std::filesystem::path>& home) {
  if (!is_safe_id(archive_id)) return fail(std::string(kArchiveUnknownText));
  if (folder) {
    if (auto fit = validate_archive_folder(*folder, home); !fit) return fail(std::move(fit.error()));
  }
  // An Archive removed between the checks and this edit answers the same unknown-archive text as a
  // bad id.
  return edit_index(root, [&](ArchiveIndex& index) -> Result<Edited<Archive>> {
    const auto archive = std::ranges::find(index.archives, archive_id, &Archive::id);
    if (archive == index.archives.end()) return fail(std::string(kArchiveUnknownText));
    if (folder) {
      // The record holds text, so the native path goes through utf8_lossy.
      archive->originals_folder = utf8_lossy(folder->native());
    } else {
      archive->originals_folder.reset();
    }
    return Edited<Archive>{*archive};
  });
}

}  // namespace zd::archive
