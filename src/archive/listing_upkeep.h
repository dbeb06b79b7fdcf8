#pragma once

#include <filesystem>

#include "archive/records.h"

namespace zd::archive {

// The upkeep every listing does before it answers. Each step swallows its own failures: the listing still answers.

// Puts back each stored thumbnail the catalogue names whose file is missing from the store, from the package's own
// thumbnail.jpg when that holds the version named; a package on a drive that is away is left for a later listing.
// The store is listed only when it changed other than by this process (stored_thumbnail_ids).
void restore_missing_thumbnails(const std::filesystem::path& root, const ArchiveIndex& index);

}  // namespace zd::archive
