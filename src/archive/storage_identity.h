#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd::archive {

// A storage root names the Archives whose packages it keeps, in a small file of its own written when an Archive is
// moved there. A drive counts as connected for an Archive only while the root found names it: an unmounted drive
// leaves its mount folder behind, empty, on the computer's own disk, and another drive may be mounted in its place.
inline constexpr std::string_view kStorageIdentityFileName = "archives.json";
inline constexpr std::string_view kStorageIdentityRecordName = "StorageIdentity";
inline constexpr std::string_view kStorageIdentityArchivesKey = "archives";
// Far above any list of Archive ids one root holds.
inline constexpr std::size_t kStorageIdentityMaxBytes = 1 << 20;

// The Archive ids the identity file of `storage_root` names; none when the root has no such file (a root made
// before roots named their Archives, or no root at all). An unreadable or damaged file is an error.
Result<std::optional<std::vector<std::string>>> read_storage_identity(const std::filesystem::path& storage_root);
Result<std::vector<std::string>> parse_storage_identity(std::string_view text);

std::string serialize_storage_identity(std::span<const std::string> archive_ids);

// Adds the ids the identity file of `storage_root` does not name yet, making the root when it is missing; a damaged
// file is replaced. The caller holds INDEX_LOCK, which keeps two of these from losing each other's ids.
Status name_archives_in_storage_root(const std::filesystem::path& storage_root,
                                     std::span<const std::string> archive_ids);

}  // namespace zd::archive
