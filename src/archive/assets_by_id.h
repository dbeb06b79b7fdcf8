#pragma once

#include <span>
#include <string_view>
#include <unordered_map>

#include "archive/records.h"

namespace zd::archive {

// The first asset of each id in `assets`, for finding many assets of one catalogue by id in one pass instead of a
// search of the whole list for each. Holds while the list keeps its assets in place and their ids unchanged.
std::unordered_map<std::string_view, Asset*> assets_by_id(std::span<Asset> assets);
std::unordered_map<std::string_view, const Asset*> assets_by_id(std::span<const Asset> assets);

}  // namespace zd::archive
