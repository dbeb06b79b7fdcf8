#include "archive/listing_upkeep.h"

#include <algorithm>

#include "archive/package_dirs.h"
#include "archive/package_thumbnail.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {

void restore_missing_thumbnails(const std::filesystem::path& root, const ArchiveIndex& index) {
  const auto names_stored = [](const Asset& asset) { return asset.stored_thumbnail.has_value(); };
  if (!std::ranges::any_of(index.assets, names_stored)) return;
  // The store's ids as this process knows them in place of a look per asset; a store that cannot be listed cannot be
  // written either.
  const auto stored = stored_thumbnail_ids(root);
  if (!stored) return;
  PackageFolders packages(root, index.archives);
  for (const Asset& asset : index.assets) {
    if (!asset.stored_thumbnail || stored->contains(asset.id) || !stored_thumbnail_missing(root, asset.id)) continue;
    const auto folder = packages.of(asset);
    if (!folder) continue;
    if (const auto jpeg = package_thumbnail(*folder, *asset.stored_thumbnail)) {
      (void)write_stored_thumbnail(root, asset.id, *jpeg);
    }
  }
}

}  // namespace zd::archive
