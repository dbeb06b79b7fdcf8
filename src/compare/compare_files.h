#pragma once

#include <filesystem>
#include <string>

#include "archive/records.h"
#include "base/result.h"
#include "compare/comparison_result.h"
#include "keys/key_store.h"

namespace zd {

// Compares `suspect` with the asset's verified preview copy: both digests and sizes, the first differing byte when they
// are not the same file, and a player URL of each. Writes nothing but the preview copy; any failure answers its text
// alone.
Result<ComparisonResult> compare_files(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                       const std::filesystem::path& suspect, std::string suspect_name);

}  // namespace zd
