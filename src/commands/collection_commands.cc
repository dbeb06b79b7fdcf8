/*
 * Creates, edits and deletes collections and Archives in the archive index. Each command reads its
 * arguments eagerly and returns a body that resolves the archive root only when run. Creation
 * defers to the find_or_create helpers, which answer an existing record with an equal name instead
 * of adding one. Edits run inside archive::edit_index: the callback checks first, then mutates the
 * ArchiveIndex in place and returns the answer wrapped in Edited. The tests show that a refusal
 * leaves index.json unchanged.
 */
#include "commands/collection_commands.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_edit.h"
#include "archive/names.h"
#include "archive/normalize.h"
#include "archive/record_writer.h"
#include "base/utf8.h"
#include "commands/answers.h"
#include "util/canonical_path.h"
#include "util/safe_id.h"

namespace zd {
namespace {

using archive::ArchiveIndex;
using archive::Edited;

// An accent left blank removes the record's accent; anything else becomes a colour.
std::optional<std::string> optional_accent(std::string_view accent) {
  // Only the blank test uses the trimmed text; normalize_accent gets the original, and the tests
  // show " #a1b2c3 " becoming "#A1B2C3".
  if (trim_unicode_space(accent).empty()) return std::nullopt;
  return archive::normalize_accent(accent);
}

bool same_storage(const archive::Archive& a, const archive::Archive& b) {
  const std::string_view folder_a = archive::storage_folder(a);
  const std::string_view folder_b = archive::storage_folder(b);
  // Two Archives with no storage folder share storage, and one with a folder never matches one
  // without. Otherwise same_folder decides, which the tests show treats " /drive//" as "/drive".
  if (folder_a.empty() || folder_b.empty()) return folder_a.empty() == folder_b.empty();
  return same_folder(folder_a, folder_b);
}

}  // namespace

Result<CommandBody> create_collection_command(const CommandArgs& args, App&) {
  auto name = read_text(args, "name");
  if (!name) return fail(name.error());
  auto library_id = read_optional_text(args, "libraryId");
  if (!library_id) return fail(library_id.error());
  // An empty libraryId string is treated as if no library were given.
  if (*library_id && library_id->value().empty()) library_id->reset();
  return [name = *name, library_id = *library_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    auto collection = archive::find_or_create_collection(*root, name, library_id);
    if (!collection) return fail(std::move(collection.error()));
    return archive::answer_json(*collection);
  };
}

Result<CommandBody> update_collection_command(const CommandArgs& args, App&) {
  auto collection_id = read_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  auto edit = read_shelf_edit(args);
  if (!edit) return fail(edit.error());
  auto library_id = read_optional_text(args, "libraryId");
  if (!library_id) return fail(library_id.error());
  auto fields = read_fields(args, "fields");
  if (!fields) return fail(fields.error());
  edit->fields = std::move(*fields);
  return [collection_id = *collection_id, edit = std::move(*edit), library_id = *library_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // The id is checked before the index is opened, so an id is_safe_id rejects, such as "col/x"
    // or 65 letters, reads as not in this Archive.
    if (!is_safe_id(collection_id)) return fail(std::string(archive::kCollectionNotInArchiveText));
    // The name is normalized outside edit_index, so a blank name fails without opening the index.
    auto new_name = archive::normalize_name(edit.name, archive::kNameCollectionText);
    if (!new_name) return fail(std::move(new_name.error()));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      // The clash check runs before the library and record lookups, so its error wins. The
      // record's own id is skipped, so renaming "Travel" to "travel" is allowed.
      if (std::ranges::any_of(index.collections, [&](const archive::Collection& other) {
            return other.id != collection_id && archive::same_name(other.name, *new_name);
          })) {
        return fail(std::string(archive::kCollectionExistsText));
      }
      // The resolved value is stored as the record's library; the tests show a null libraryId
      // leaves the collection without one until the next load.
      auto library = archive::resolve_library(index.libraries, library_id);
      if (!library) return fail(std::move(library.error()));
      const auto collection = std::ranges::find(index.collections, collection_id, &archive::Collection::id);
      if (collection == index.collections.end()) return fail(std::string(archive::kCollectionNotInArchiveText));
      collection->name = std::move(*new_name);
      // The tests show the description trimmed at its ends, with a blank one left out of the
      // answer.
      collection->description = archive::clip_text(edit.description, archive::kDescriptionLimit);
      collection->accent = optional_accent(edit.accent);
      collection->library_id = std::move(*library);
      collection->fields = archive::normalize_fields(edit.fields);
      // The answer is built from the edited record, so it shows every field just set.
      return Edited<std::string>{archive::answer_json(*collection)};
    });
  };
}

Result<CommandBody> create_archive_command(const CommandArgs& args, App&) {
  auto name = read_text(args, "name");
  if (!name) return fail(name.error());
  auto collection_id = read_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  return [name = *name, collection_id = *collection_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    auto found = archive::find_or_create_archive(*root, name, collection_id);
    if (!found) return fail(std::move(found.error()));
    return archive::answer_json(*found);
  };
}

Result<CommandBody> update_archive_command(const CommandArgs& args, App&) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  auto edit = read_shelf_edit(args);
  if (!edit) return fail(edit.error());
  auto collection_id = read_optional_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  auto fields = read_fields(args, "fields");
  if (!fields) return fail(fields.error());
  edit->fields = std::move(*fields);
  return [archive_id = *archive_id, edit = std::move(*edit), collection_id = *collection_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    if (!is_safe_id(archive_id)) return fail(std::string(archive::kArchiveUnknownText));
    auto new_name = archive::normalize_name(edit.name, archive::kNameArchiveText);
    if (!new_name) return fail(std::move(new_name.error()));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      // A missing Archive is reported only after the target and clash checks, so their errors take
      // precedence over "unknown".
      const auto archive = std::ranges::find(index.archives, archive_id, &archive::Archive::id);
      std::string target;
      // The given collection id is trimmed first: null or blank keeps the Archive's current
      // collection, and " col-travel " targets col-travel.
      if (const std::string_view given = collection_id ? trim_unicode_space(*collection_id) : std::string_view();
          !given.empty()) {
        // A rejected id and an absent collection give the same refusal text.
        if (!is_safe_id(given) ||
            std::ranges::find(index.collections, given, &archive::Collection::id) == index.collections.end()) {
          return fail(std::string(archive::kCollectionNotInLibraryText));
        }
        target = given;
      } else if (archive != index.archives.end()) {
        target = archive->collection_id;
      } else {
        return fail(std::string(archive::kArchiveUnknownText));
      }
      // Names clash only within the target collection and never with the Archive itself, so
      // "SUMMER" for arc-summer passes.
      if (std::ranges::any_of(index.archives, [&](const archive::Archive& other) {
            return other.id != archive_id && other.collection_id == target && archive::same_name(other.name, *new_name);
          })) {
        return fail(std::string(archive::kArchiveExistsText));
      }
      if (archive == index.archives.end()) return fail(std::string(archive::kArchiveUnknownText));
      archive->name = std::move(*new_name);
      archive->description = archive::clip_text(edit.description, archive::kDescriptionLimit);
      archive->accent = optional_accent(edit.accent);
      archive->collection_id = target;
      archive->fields = archive::normalize_fields(edit.fields);
      // Each asset stores its own collection id, so the assets of a moved Archive are refiled with
      // it.
      for (archive::Asset& asset : index.assets) {
        if (asset.archive_id == archive_id) asset.collection_id = target;
      }
      return Edited<std::string>{archive::answer_json(*archive)};
    });
  };
}

Result<CommandBody> delete_archive_command(const CommandArgs& args, App&) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  return [archive_id = *archive_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    if (!is_safe_id(archive_id)) return fail(std::string(archive::kArchiveUnknownText));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      const auto deleted = std::ranges::find(index.archives, archive_id, &archive::Archive::id);
      if (deleted == index.archives.end()) return fail(std::string(archive::kArchiveUnknownText));
      // The receiver is the first other Archive of the same collection by position in
      // index.archives, not by sortOrder.
      const auto receiver = std::ranges::find_if(index.archives, [&](const archive::Archive& other) {
        return other.id != archive_id && other.collection_id == deleted->collection_id;
      });
      // The last Archive of a collection cannot be deleted.
      if (receiver == index.archives.end()) return fail(std::string(archive::kKeepOneArchiveText));
      const bool holds_assets =
          std::ranges::find(index.assets, archive_id, &archive::Asset::archive_id) != index.assets.end();
      // Packages stay where they are, so the receiver must look for them in the same place.
      if (holds_assets && !same_storage(*deleted, *receiver)) {
        return fail(std::string(archive::kArchiveOnOtherDriveText));
      }
      // The loop reads receiver, so it runs before remove_archive changes index.archives. Assets
      // move only after every check has passed.
      for (archive::Asset& asset : index.assets) {
        if (asset.archive_id != archive_id) continue;
        asset.archive_id = receiver->id;
        asset.collection_id = receiver->collection_id;
      }
      archive::remove_archive(index.archives, archive_id);
      return Edited<std::string>{std::string(kNullAnswer)};
    });
  };
}

}  // namespace zd
