/*
 * Builds id-to-asset lookup maps over a span, in mutable and const forms, through one template.
 */
#include "archive/assets_by_id.h"

namespace zd::archive {
namespace {

template <class Found>
std::unordered_map<std::string_view, Found*> first_of_each_id(std::span<Found> assets) {
  std::unordered_map<std::string_view, Found*> found;
  found.reserve(assets.size());
  // try_emplace keeps the first asset of a duplicate id. Each key views that asset's own id
  // string, so the map is stale once an asset moves or its id changes.
  for (Found& asset : assets) found.try_emplace(asset.id, &asset);
  return found;
}

}  // namespace

std::unordered_map<std::string_view, Asset*> assets_by_id(std::span<Asset> assets) {
  return first_of_each_id(assets);
}

std::unordered_map<std::string_view, const Asset*> assets_by_id(std::span<const Asset> assets) {
  return first_of_each_id(assets);
}

}  // namespace zd::archive
