#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// What a thumbnail address (thumbnail://localhost/<assetId>?v=<version>) asks for: host "localhost", a path of one
// safe id, and the version of the query's "v" (empty without one). Any other query entry or fragment is ignored.
struct ThumbnailAddress {
  std::string asset_id;
  std::string version;

  bool operator==(const ThumbnailAddress&) const = default;
};

// The address `uri` spells; nothing for any other address.
std::optional<ThumbnailAddress> parse_thumbnail_address(std::string_view uri);

// The JPEG the thumbnail store under `archive_root` holds for the asset `uri` names, when it is the version the
// address asks for (read_stored_thumbnail). The refusal otherwise.
Result<std::vector<std::uint8_t>> requested_thumbnail(std::string_view uri, const std::filesystem::path& archive_root);

}  // namespace zd
