#include "archive/listing_upkeep.h"

#include <algorithm>

#include "archive/package_dirs.h"
#include "archive/package_thumbnail.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {

namespace {

bool handed_out_lately(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  if (!entry.is_directory(error) || entry.is_symlink(error)) return false;
  const auto age = std::filesystem::file_time_type::clock::now() - entry.last_write_time(error);
  return !error && age >= decltype(age)::zero() && age < kHandedOutPreviewKept;
}

}  // namespace

void remove_previews(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root / ".preview", ignored);
  const auto previews = root / "preview";
  if (std::filesystem::is_directory(std::filesystem::symlink_status(previews, ignored))) {
    std::error_code walking;
    for (std::filesystem::directory_iterator it(previews, walking), end; !walking && it != end; it.increment(walking)) {
      if (!handed_out_lately(*it)) std::filesystem::remove_all(it->path(), ignored);
    }
  }
  // A link is removed by its own name; a folder only once nothing in it is kept.
  std::filesystem::remove(previews, ignored);
}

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
