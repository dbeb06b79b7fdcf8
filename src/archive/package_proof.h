#pragma once

#include <cstddef>
#include <filesystem>

#include "archive/records.h"

namespace zd::archive {

// The meta of a package's sealed original: some 300 bytes with its media type, and no proof record. A longer one is
// no package's, and is refused unread: a look-alike drive is looked at again by every listing.
inline constexpr std::size_t kMaxOriginalMetaBytes = 16 * 1024;

// Whether the package folder holds the package of `asset`, by what the folder itself records, not by its name: its
// sealed original's meta, in the clear at the head of the file, names the asset's SHA-256, or (an older package with
// no sealed original) its thumbnail.jpg is the version the catalogue names. Never through a link.
bool package_proves_asset(const std::filesystem::path& package_folder, const Asset& asset);

}  // namespace zd::archive
