/*
 * Picks the slice of a catalogue that a BackupScope names. choose_backup_part first refuses an
 * unknown Archive id. It then keeps the assets that match every id the scope sets. With no id set,
 * it copies every library, collection and Archive. Otherwise it narrows collections to the scope's
 * one collection, libraries to those that collection names, and Archives to the named one or to
 * those the kept assets use. Every list is filtered with copy_if, so catalogue order is kept.
 */
#include "backup/backup_scope.h"

#include <algorithm>
#include <set>

#include "archive/collections.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"

namespace zd::backup {
namespace {

using archive::Archive;
using archive::ArchiveIndex;
using archive::Asset;
using archive::Collection;

// Copies the records `keep` accepts, in their original order; an empty input or a predicate that
// accepts nothing gives an empty vector.
template <class Record, class Keep>
std::vector<Record> kept(const std::vector<Record>& records, Keep&& keep) {
  std::vector<Record> chosen;
  std::ranges::copy_if(records, std::back_inserter(chosen), keep);
  return chosen;
}

const Collection* find_collection(const ArchiveIndex& catalogue, std::string_view id) {
  // Linear search by Collection::id; if ids repeat, the first match wins.
  const auto found = std::ranges::find(catalogue.collections, id, &Collection::id);
  return found == catalogue.collections.end() ? nullptr : &*found;
}

}  // namespace

Result<ChosenPart> choose_backup_part(const ArchiveIndex& catalogue, const BackupScope& scope) {
  const Archive* scope_archive = nullptr;
  if (scope.archive_id) {
    const auto found = std::ranges::find(catalogue.archives, *scope.archive_id, &Archive::id);
    // Checked before any filtering, so an unknown Archive is an error and never an empty part.
    if (found == catalogue.archives.end()) return fail(std::string(archive::kArchiveUnknownText));
    scope_archive = &*found;
  }

  ChosenPart part;
  part.index.version = archive::kIndexVersion;
  // An unset scope id passes every asset, and all set ids must match. For example, archive
  // "arc-summer" with asset "asset-4" keeps asset-4 only if it lies in arc-summer, otherwise
  // nothing.
  part.index.assets = kept(catalogue.assets, [&](const Asset& asset) {
    return (!scope.collection_id || asset.collection_id == *scope.collection_id) &&
           (!scope.archive_id || asset.archive_id == *scope.archive_id) &&
           (!scope.asset_id || asset.id == *scope.asset_id);
  });
  // An empty result for an Archive or collection alone is allowed, since an empty Archive still
  // backs up its collection; only an asset id that picks nothing is refused.
  if (scope.asset_id && part.index.assets.empty()) return fail(std::string(archive::kPackageNotInArchiveText));

  const bool everything = !scope.archive_id && !scope.collection_id && !scope.asset_id;
  if (everything) {
    part.index.libraries = catalogue.libraries;
    part.index.collections = catalogue.collections;
    part.index.archives = catalogue.archives;
    return part;
  }

  // The collection the scope names: the Archive's, the given one, or the chosen asset's.
  std::string scope_collection;
  if (scope_archive) {
    scope_collection = scope_archive->collection_id;
  } else if (scope.collection_id) {
    scope_collection = *scope.collection_id;
  } else {
    // Reached only when the asset id alone is set, and the check above guarantees at least one
    // asset, so front() has an element.
    scope_collection = part.index.assets.front().collection_id;
  }
  // An unknown collection id leaves collection_name unset and, below, yields no collections,
  // libraries or Archives.
  if (const Collection* collection = find_collection(catalogue, scope_collection)) {
    part.collection_name = collection->name;
  }
  part.index.collections =
      kept(catalogue.collections, [&](const Collection& collection) { return collection.id == scope_collection; });

  // A collection without a library_id adds no library.
  std::set<std::string, std::less<>> library_ids;
  for (const Collection& collection : part.index.collections) {
    if (collection.library_id) library_ids.insert(*collection.library_id);
  }
  part.index.libraries =
      kept(catalogue.libraries, [&](const archive::Library& library) { return library_ids.contains(library.id); });

  if (scope_archive) {
    // The named Archive is kept even when none of its assets were chosen.
    part.index.archives = kept(catalogue.archives, [&](const Archive& a) { return a.id == scope_archive->id; });
  } else {
    std::set<std::string, std::less<>> archive_ids;
    for (const Asset& asset : part.index.assets) {
      // An asset with an empty archive_id brings in no Archive.
      if (!asset.archive_id.empty()) archive_ids.insert(asset.archive_id);
    }
    part.index.archives = kept(catalogue.archives, [&](const Archive& a) { return archive_ids.contains(a.id); });
  }
  return part;
}

}  // namespace zd::backup
