#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Collections and Archives: finding them by name, making them, and the texts of the commands that organise them.

inline constexpr std::string_view kNameCollectionText = "Name the collection.";
inline constexpr std::string_view kNameArchiveText = "Name the Archive.";
inline constexpr std::string_view kNameLibraryText = "Name the library.";
inline constexpr std::string_view kLibraryUnknownText = "The library is not in this Archive.";
inline constexpr std::string_view kCollectionNotInLibraryText = "The collection is not in this library.";
inline constexpr std::string_view kCollectionNotInArchiveText = "The collection is not in this Archive.";
inline constexpr std::string_view kArchiveUnknownText = "The Archive is not in this library.";
inline constexpr std::string_view kCollectionExistsText = "A collection with that name already exists.";
inline constexpr std::string_view kArchiveExistsText = "An Archive with that name already exists.";
inline constexpr std::string_view kLibraryExistsText = "A library with that name already exists.";
inline constexpr std::string_view kKeepOneArchiveText = "Keep at least one Archive in this collection.";
inline constexpr std::string_view kArchiveOnOtherDriveText =
    "Move this Archive's files to the same drive as the Archive that receives them first.";

// Appends a new Archive of `collection_id` that keeps its packages in the Archive root; its sortOrder is the number
// of Archives before it (so it may repeat one left by a deleted Archive). Answers it.
const Archive& append_new_archive(ArchiveIndex& index, std::string name, std::string collection_id);

// The collection with this name in any library (the first, unchanged and unsaved: `library_id` is then not looked
// at), or a new one in that library with a first Archive of the same name. Takes INDEX_LOCK itself.
Result<Collection> find_or_create_collection(const std::filesystem::path& root, std::string_view name,
                                             const std::optional<std::string>& library_id);

// The Archive with this name in the collection (the first, unchanged and unsaved), or a new one there. Takes
// INDEX_LOCK itself.
Result<Archive> find_or_create_archive(const std::filesystem::path& root, std::string_view name,
                                       std::string_view collection_id);

// The id of the collection's first Archive, or of a new one named `name` as given; the collection is not checked.
// The caller holds INDEX_LOCK around its load, this call and its save.
std::string archive_for_collection(ArchiveIndex& index, std::string_view collection_id, std::string name);

// The library a collection is to belong to: none for no id or a blank one, else the trimmed id of an existing
// library.
Result<std::optional<std::string>> resolve_library(std::span<const Library> libraries,
                                                   const std::optional<std::string>& library_id);

// Removes every Archive with this id; the others keep their order.
void remove_archive(std::vector<Archive>& archives, std::string_view archive_id);

}  // namespace zd::archive
