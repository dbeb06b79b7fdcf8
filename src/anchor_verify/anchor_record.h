#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::anchor {

// Held around every record_anchor, so that two calls for one seal cannot leave the package with one call's
// state and the catalogue with the other's. Taken before INDEX_LOCK, never while INDEX_LOCK is held.
extern std::mutex ANCHOR_LOCK;

// The one writer of a seal's anchor state: sets sealStatus and anchorReference in the package's certificate and
// receipt (the manifest is kept as it is; the package keeps its key) and then in the catalogue, and answers the
// updated asset. "anchored-polygon" when a confirming block other than 0 is given, "sealed-local" (pending)
// otherwise. Nothing is written before the reference and every record have been read and checked; the package
// is replaced atomically.
Result<archive::Asset> record_anchor(const std::filesystem::path& root, std::string_view asset_id,
                                     std::string_view reference, std::optional<std::uint64_t> block_number);

}  // namespace zd::anchor
