/*
 * Builds the default catalogue and mends a loaded one in memory. Each repair returns whether it
 * changed anything, so that load_index knows to save. repair_index runs the repairs in an order
 * the later steps rely on. The Home library is made before collections are pointed at it. Every
 * collection has an Archive before assets are matched to Archives.
 */
#include "archive/index_repairs.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "archive/collections.h"
#include "archive/index_file.h"
#include "archive/sort_order.h"
#include "util/timestamp.h"
#include "util/uuid.h"

namespace zd::archive {
namespace {

constexpr std::string_view kPhoneAppSource = "dizudavizez";

Library new_home_library(std::int32_t sort_order) {
  Library library;
  library.id = new_uuid_v4();
  library.name = kHomeLibraryName;
  library.created_at = now_iso();
  library.sort_order = sort_order;
  return library;
}

// A phone-app asset is never anchored by this program: a reference it brought is only its claim.
bool repair_phone_assets(ArchiveIndex& index) {
  bool changed = false;
  for (Asset& asset : index.assets) {
    if (asset.source != kPhoneAppSource) continue;
    if (asset.anchor_reference) {
      // An existing claim wins. The reference is dropped either way.
      if (!asset.phone_anchor_claim) asset.phone_anchor_claim = std::move(asset.anchor_reference);
      asset.anchor_reference.reset();
      changed = true;
    }
    if (asset.seal_status != kSealedLocal) {
      asset.seal_status = kSealedLocal;
      changed = true;
    }
  }
  return changed;
}

// Home goes in front, one below the lowest sort order, or -1 with no libraries. The sum is worked
// out in 64 bits, so that one below the 32-bit minimum is clamped instead of wrapping.
bool repair_home_library(ArchiveIndex& index) {
  if (std::ranges::find(index.libraries, kHomeLibraryName, &Library::name) != index.libraries.end()) return false;
  std::int64_t sort_order = -1;
  if (!index.libraries.empty()) {
    sort_order = std::int64_t{std::ranges::min(index.libraries, {}, &Library::sort_order).sort_order} - 1;
  }
  index.libraries.insert(index.libraries.begin(), new_home_library(clamp_sort_order(sort_order)));
  return true;
}

bool repair_collection_libraries(ArchiveIndex& index) {
  // Dereferenced unchecked: repair_home_library, run just before, leaves a library named Home.
  const std::string& home_id = std::ranges::find(index.libraries, kHomeLibraryName, &Library::name)->id;
  std::unordered_set<std::string_view> library_ids;
  for (const Library& library : index.libraries) library_ids.insert(library.id);
  bool changed = false;
  for (Collection& collection : index.collections) {
    // A collection with no library id, or with one that names no library, goes to Home.
    if (collection.library_id && library_ids.contains(*collection.library_id)) continue;
    collection.library_id = home_id;
    changed = true;
  }
  return changed;
}

bool repair_collection_archives(ArchiveIndex& index) {
  std::unordered_set<std::string> named;
  for (const Archive& archive : index.archives) named.insert(archive.collection_id);
  bool changed = false;
  for (const Collection& collection : index.collections) {
    // insert fails for a collection that already has an Archive and for a repeated collection id,
    // so each id gets at most one new Archive.
    if (!named.insert(collection.id).second) continue;
    append_new_archive(index, collection.name, collection.id);
    changed = true;
  }
  return changed;
}

bool repair_asset_archives(ArchiveIndex& index) {
  // emplace keeps the first Archive per id and per collection. The pointers stay valid because
  // index.archives does not change in this function.
  std::unordered_map<std::string_view, const Archive*> by_id;
  std::unordered_map<std::string_view, const Archive*> by_collection;
  for (const Archive& archive : index.archives) {
    by_id.emplace(archive.id, &archive);
    by_collection.emplace(archive.collection_id, &archive);
  }
  bool changed = false;
  for (Asset& asset : index.assets) {
    if (const auto found = by_id.find(asset.archive_id); found != by_id.end()) {
      if (asset.collection_id != found->second->collection_id) {
        asset.collection_id = found->second->collection_id;
        changed = true;
      }
    } else if (const auto first = by_collection.find(asset.collection_id); first != by_collection.end()) {
      asset.archive_id = first->second->id;
      changed = true;
    } else if (!index.archives.empty()) {
      asset.archive_id = index.archives.front().id;
      asset.collection_id = index.archives.front().collection_id;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

ArchiveIndex default_catalogue() {
  ArchiveIndex index;
  index.version = kIndexVersion;
  index.libraries.push_back(new_home_library(0));
  index.collections.push_back(new_collection(new_uuid_v4(), "General", index.libraries.front().id));
  append_new_archive(index, "Welcome", index.collections.front().id);
  return index;
}

bool repair_index(ArchiveIndex& index) {
  bool changed = repair_phone_assets(index);
  changed |= repair_home_library(index);
  changed |= repair_collection_libraries(index);
  changed |= repair_collection_archives(index);
  changed |= repair_asset_archives(index);
  return changed;
}

}  // namespace zd::archive
