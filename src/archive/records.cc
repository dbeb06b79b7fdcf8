/*
 * Builds a new collection record and files assets at the front of the newest-first asset list.
 */
#include "archive/records.h"

#include <iterator>

#include "util/timestamp.h"

namespace zd::archive {

Collection new_collection(std::string id, std::string name, std::optional<std::string> library_id) {
  Collection collection;
  collection.id = std::move(id);
  collection.name = std::move(name);
  collection.created_at = now_iso();
  collection.library_id = std::move(library_id);
  return collection;
}

void insert_asset_front(std::vector<Asset>& assets, Asset asset) { assets.insert(assets.begin(), std::move(asset)); }

void insert_assets_front(std::vector<Asset>& assets, std::vector<Asset> filed) {
  // Reverse iterators place filed {a,b,c} ahead of {x} as {c,b,a,x}, the same as filing a, then b,
  // then c one at a time.
  assets.insert(assets.begin(), std::make_move_iterator(filed.rbegin()), std::make_move_iterator(filed.rend()));
}

}  // namespace zd::archive
