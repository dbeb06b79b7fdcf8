#include "archive/listing_upkeep.h"

#include <string>
#include <unordered_set>

#include "archive/package_dirs.h"
#include "archive/package_thumbnail.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {

namespace {

// The names of the files in the store, read at once: one listing of the folder in place of a look per asset.
std::unordered_set<std::string> stored_file_names(const std::filesystem::path& store) {
  std::unordered_set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(store, error), end; !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().native());
  }
  return names;
}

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
  std::unordered_set<std::string> stored;
  bool store_listed = false;
  PackageFolders packages(root, index.archives);
  for (const Asset& asset : index.assets) {
    if (!asset.stored_thumbnail) continue;
    const auto path = stored_thumbnail_path(root, asset.id);
    if (!path) continue;
    if (!store_listed) {
      stored = stored_file_names(path->parent_path());
      store_listed = true;
    }
    if (stored.contains(path->filename().native())) continue;
    const auto folder = packages.of(asset);
    if (!folder) continue;
    if (const auto jpeg = package_thumbnail(*folder, *asset.stored_thumbnail)) {
      (void)write_stored_thumbnail(root, asset.id, *jpeg);
    }
  }
}

}  // namespace zd::archive
