/*
 * Locates an asset's package folder as <storage root>/assets/<asset id>. The storage root comes
 * from the asset's Archive through archive_storage_root, or from the Archive root when no Archive
 * matches. package_dir reads index.json, and package_dir_in_index searches a catalogue already
 * loaded. PackageFolders remembers one storage-root answer per Archive id, a failure included, so
 * a loop over many assets resolves each Archive once.
 */
#include "archive/package_dirs.h"

#include <algorithm>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/record_reader.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd::archive {

Result<std::filesystem::path> default_package_dir(const std::filesystem::path& root, std::string_view asset_id) {
  // The id is checked before it becomes a path component.
  if (!is_safe_id(asset_id)) return fail(std::string(kPackageNotInArchiveText));
  return root / kAssetsFolderName / asset_id;
}

Result<std::filesystem::path> asset_package_dir(const std::filesystem::path& root, std::span<const Archive> archives,
                                                const Asset& asset) {
  return PackageFolders(root, archives).of(asset);
}

PackageFolders::PackageFolders(std::filesystem::path root, std::span<const Archive> archives)
    : root_(std::move(root)), archives_(archives) {}

Result<std::filesystem::path> PackageFolders::of(const Asset& asset) {
  if (!is_safe_id(asset.id)) return fail(std::string(kPackageNotInArchiveText));
  // On a miss the Archive is looked up and archive_storage_root's answer is stored. A null Archive
  // is passed when no Archive has the id, so later assets of the same Archive reuse the answer.
  auto storage_root = storage_roots_.find(asset.archive_id);
  if (storage_root == storage_roots_.end()) {
    const auto found = std::ranges::find(archives_, asset.archive_id, &Archive::id);
    const Archive* archive = found == archives_.end() ? nullptr : &*found;
    storage_root = storage_roots_.emplace(asset.archive_id, archive_storage_root(root_, archive)).first;
  }
  // A stored failure is answered again for every asset of that Archive, copied from the entry.
  if (!storage_root->second) return fail(storage_root->second.error());
  return *storage_root->second / kAssetsFolderName / asset.id;
}

Result<std::filesystem::path> package_dir_in_index(const std::filesystem::path& root, const ArchiveIndex& index,
                                                   std::string_view asset_id) {
  const auto asset = std::ranges::find(index.assets, asset_id, &Asset::id);
  // An id the catalogue lacks still gets a path, under the Archive root.
  if (asset == index.assets.end()) return default_package_dir(root, asset_id);
  return asset_package_dir(root, index.archives, *asset);
}

Result<std::filesystem::path> package_dir(const std::filesystem::path& root, std::string_view asset_id) {
  if (!is_safe_id(asset_id)) return fail(std::string(kPackageNotInArchiveText));
  ArchiveIndex index;
  // Starts as an empty catalogue at the current version. Only a file that reads and parses
  // replaces it, so a missing or damaged index.json leads to root/assets/<id>.
  index.version = kIndexVersion;
  if (const auto text = read_text_file(root / kIndexFileName)) {
    if (auto parsed = parse_index(*text)) index = std::move(*parsed);
  }
  return package_dir_in_index(root, index, asset_id);
}

}  // namespace zd::archive
