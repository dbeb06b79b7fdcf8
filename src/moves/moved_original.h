#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd::moves {

inline constexpr std::string_view kMovedOriginalFailedPrefix = "The moved original failed its integrity check: ";
inline constexpr std::string_view kMovedOriginalMismatchText = "The moved original no longer matches its seal.";

// Whether the sealed original of a package folder still opens and holds the media of `expected_sha256` (any case
// of hex letters). A folder without an original has nothing to check.
Status check_moved_original(KeyStore& store, const std::filesystem::path& package_folder,
                            std::string_view expected_sha256);

}  // namespace zd::moves
