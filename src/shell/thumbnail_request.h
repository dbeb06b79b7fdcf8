#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// The asset id a thumbnail address (thumbnail://localhost/<assetId>?v=<version>) names: host "localhost" and a
// path of one safe id. The version only gives a changed thumbnail a new address for the cache, so it is ignored
// here, with any other query or fragment. Nothing for any other address.
std::optional<std::string> thumbnail_asset_id(std::string_view uri);

// Where the thumbnail store under `archive_root` keeps the asset's thumbnail: thumbnails/<asset id>.jpg.
std::filesystem::path stored_thumbnail_file(const std::filesystem::path& archive_root, std::string_view asset_id);

// The JPEG the thumbnail store under `archive_root` holds for the asset `uri` names: a regular file, opened once
// and never through a link. The refusal otherwise.
Result<std::vector<std::uint8_t>> requested_thumbnail(std::string_view uri, const std::filesystem::path& archive_root);

}  // namespace zd
