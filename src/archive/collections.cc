/*
 * Finds or makes collections and Archives in the catalogue, and adds a collection's first Archive.
 * The two find_or_create functions check and normalise their input before edit_index runs, so a
 * blank name or unsafe id fails without the catalogue being touched. Inside the edit they search
 * first, answering a match marked false so that it is not saved, and only otherwise append. The
 * other functions work on a catalogue the caller has already loaded.
 */
#include "archive/collections.h"

#include <algorithm>

#include "archive/index_edit.h"
#include "archive/names.h"
#include "archive/normalize.h"
#include "archive/sort_order.h"
#include "base/utf8.h"
#include "util/safe_id.h"
#include "util/timestamp.h"
#include "util/uuid.h"

namespace zd::archive {

// The answered reference points into index.archives, so it holds only until that vector next
// grows. sortOrder is the count before it: with three Archives already there, the new one asks
// clamp_sort_order for 3.
const Archive& append_new_archive(ArchiveIndex& index, std::string name, std::string collection_id) {
  Archive archive;
  archive.id = new_uuid_v4();
  archive.name = std::move(name);
  archive.collection_id = std::move(collection_id);
  archive.created_at = now_iso();
  archive.sort_order = clamp_sort_order(static_cast<std::int64_t>(index.archives.size()));
  return index.archives.emplace_back(std::move(archive));
}

Result<Collection> find_or_create_collection(const std::filesystem::path& root, std::string_view name,
                                             const std::optional<std::string>& library_id) {
  // A blank name fails here, before any lock is taken.
  auto normalized = normalize_name(name, kNameCollectionText);
  if (!normalized) return fail(std::move(normalized.error()));
  // The name is matched in every library, and the library id is resolved only when no collection
  // matches, so a bad library id fails only when a collection is to be made.
  return edit_index(root, [&](ArchiveIndex& index) -> Result<Edited<Collection>> {
    const auto found = std::ranges::find_if(
        index.collections, [&](const Collection& collection) { return same_name(collection.name, *normalized); });
    if (found != index.collections.end()) return Edited<Collection>{*found, false};
    auto library = resolve_library(index.libraries, library_id);
    if (!library) return fail(std::move(library.error()));
    Collection collection = new_collection(new_uuid_v4(), *normalized, std::move(*library));
    // The collection's first Archive takes its name and is appended before the collection itself.
    append_new_archive(index, collection.name, collection.id);
    // push_back copies here, so the collection is still whole for the answer below.
    index.collections.push_back(collection);
    return Edited<Collection>{std::move(collection)};
  });
}

Result<Archive> find_or_create_archive(const std::filesystem::path& root, std::string_view name,
                                       std::string_view collection_id) {
  // An unsafe id answers the same text as a collection that does not exist.
  if (!is_safe_id(collection_id)) return fail(std::string(kCollectionNotInLibraryText));
  auto normalized = normalize_name(name, kNameArchiveText);
  if (!normalized) return fail(std::move(normalized.error()));
  return edit_index(root, [&](ArchiveIndex& index) -> Result<Edited<Archive>> {
    if (std::ranges::find(index.collections, collection_id, &Collection::id) == index.collections.end()) {
      return fail(std::string(kCollectionNotInLibraryText));
    }
    // Names are compared only within this collection, so two collections may each hold an Archive
    // of the same name.
    const auto found = std::ranges::find_if(index.archives, [&](const Archive& archive) {
      return archive.collection_id == collection_id && same_name(archive.name, *normalized);
    });
    if (found != index.archives.end()) return Edited<Archive>{*found, false};
    return Edited<Archive>{append_new_archive(index, std::move(*normalized), std::string(collection_id))};
  });
}

std::string archive_for_collection(ArchiveIndex& index, std::string_view collection_id, std::string name) {
  // The first Archive in catalogue order wins when a collection has several.
  const auto found = std::ranges::find(index.archives, collection_id, &Archive::collection_id);
  if (found != index.archives.end()) return found->id;
  return append_new_archive(index, std::move(name), std::string(collection_id)).id;
}

Result<std::optional<std::string>> resolve_library(std::span<const Library> libraries,
                                                   const std::optional<std::string>& library_id) {
  if (!library_id) return std::nullopt;
  // Surrounding Unicode spaces are dropped, so " lib1 " resolves to "lib1" when that library
  // exists.
  const std::string_view trimmed = trim_unicode_space(*library_id);
  if (trimmed.empty()) return std::nullopt;
  if (!is_safe_id(trimmed) || std::ranges::find(libraries, trimmed, &Library::id) == libraries.end()) {
    return fail(std::string(kLibraryUnknownText));
  }
  return std::string(trimmed);
}

void remove_archive(std::vector<Archive>& archives, std::string_view archive_id) {
  std::erase_if(archives, [&](const Archive& archive) { return archive.id == archive_id; });
}

}  // namespace zd::archive
