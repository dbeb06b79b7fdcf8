#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

inline constexpr std::string_view kPackageNotInArchiveText = "The package is not in this Archive.";
inline constexpr std::string_view kAssetsFolderName = "assets";

// Every locator refuses an asset id that fails is_safe_id, wherever it came from, before it builds a path.

// root/assets/<asset id>.
Result<std::filesystem::path> default_package_dir(const std::filesystem::path& root, std::string_view asset_id);

// The package folder of `asset` under the storage root of its Archive (the first with its archiveId; the Archive
// root when none has it), or the drive text of that Archive.
Result<std::filesystem::path> asset_package_dir(const std::filesystem::path& root, std::span<const Archive> archives,
                                                const Asset& asset);

// The package folders of one catalogue's assets, each Archive's storage folder checked once: for loops over many
// assets, where asset_package_dir would check the same drive again for every one. Answers as asset_package_dir does,
// for the drives as they were at the first asset of each Archive.
class PackageFolders {
 public:
  PackageFolders(std::filesystem::path root, std::span<const Archive> archives);

  Result<std::filesystem::path> of(const Asset& asset);

 private:
  std::filesystem::path root_;
  std::span<const Archive> archives_;
  std::map<std::string, Result<std::filesystem::path>, std::less<>> storage_roots_;  // by Archive id
};

// The package folder of the first asset with `asset_id`; root/assets/<asset id> when the catalogue has none.
Result<std::filesystem::path> package_dir_in_index(const std::filesystem::path& root, const ArchiveIndex& index,
                                                   std::string_view asset_id);

// The same against index.json as it is on disk, read without INDEX_LOCK (the file is only replaced whole); a
// missing, unreadable or damaged file counts as an empty catalogue.
Result<std::filesystem::path> package_dir(const std::filesystem::path& root, std::string_view asset_id);

}  // namespace zd::archive
