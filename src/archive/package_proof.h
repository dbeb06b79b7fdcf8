#pragma once

#include <filesystem>

#include "archive/records.h"

namespace zd::archive {

// Whether the package folder holds the package of `asset`, by what the folder itself records, not by its name: its
// sealed original's meta, in the clear at the head of the file, names the asset's SHA-256, or (an older package with
// no sealed original) its thumbnail.jpg is the version the catalogue names. Never through a link.
bool package_proves_asset(const std::filesystem::path& package_folder, const Asset& asset);

}  // namespace zd::archive
