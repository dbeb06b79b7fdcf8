/*
 * Library commands that change the archive index. Each reads and checks its arguments up front,
 * then returns a body that finds the archive root, normalises the name and makes its change inside
 * archive::edit_index. The edit callback answers with the library as JSON, or with null on delete.
 * Unknown ids and clashing names return a failure, and the index file is left as it was. Create
 * answers with an existing library of an equal name, marking the edit unchanged, instead of adding
 * a duplicate.
 */
#include "commands/library_commands.h"

#include <algorithm>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/index_edit.h"
#include "archive/names.h"
#include "archive/normalize.h"
#include "archive/record_writer.h"
#include "archive/sort_order.h"
#include "commands/answers.h"
#include "util/safe_id.h"
#include "util/timestamp.h"
#include "util/uuid.h"

namespace zd {
namespace {

using archive::ArchiveIndex;
using archive::Edited;
using archive::Library;

// After the highest sortOrder of the libraries, held at the top of its range.
std::int32_t next_library_sort_order(const std::vector<Library>& libraries) {
  // An empty list starts at 0.
  if (libraries.empty()) return 0;
  // The maximum is taken by sort_order, not by position. It is widened to 64 bits so that adding 1
  // cannot overflow, and the clamp brings it back into range. For example, orders -1, 5 and 0 give
  // 6, and a maximum of 2147483647 stays at 2147483647.
  return archive::clamp_sort_order(std::int64_t{std::ranges::max(libraries, {}, &Library::sort_order).sort_order} + 1);
}

}  // namespace

Result<CommandBody> create_library_command(const CommandArgs& args, App&) {
  // A missing name fails here at dispatch, before any body exists; the body then holds its own
  // copy.
  auto name = read_text(args, "name");
  if (!name) return fail(name.error());
  return [name = *name]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // Normalising rejects a name that is only whitespace, even an em space, with kNameLibraryText.
    // It also collapses inner whitespace runs, so " Work \n files " becomes "Work files".
    auto new_name = archive::normalize_name(name, archive::kNameLibraryText);
    if (!new_name) return fail(std::move(new_name.error()));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      // Matching uses same_name, so "home" finds the existing "Home".
      const auto found = std::ranges::find_if(
          index.libraries, [&](const Library& library) { return archive::same_name(library.name, *new_name); });
      // The false flag marks the index unchanged, so the existing library is answered and nothing
      // is written.
      if (found != index.libraries.end()) return Edited<std::string>{archive::answer_json(*found), false};
      Library library;
      library.id = new_uuid_v4();
      library.name = std::move(*new_name);
      library.created_at = now_iso();
      library.sort_order = next_library_sort_order(index.libraries);
      // The answer is built from the reference that emplace_back returns, i.e. the stored library,
      // inside the edit.
      return Edited<std::string>{archive::answer_json(index.libraries.emplace_back(std::move(library)))};
    });
  };
}

Result<CommandBody> update_library_command(const CommandArgs& args, App&) {
  auto library_id = read_text(args, "libraryId");
  if (!library_id) return fail(library_id.error());
  auto edit = read_shelf_edit(args);
  if (!edit) return fail(edit.error());
  // Monogram and fields are both required, so leaving out fields fails at dispatch rather than
  // clearing the list.
  auto monogram = read_text(args, "monogram");
  if (!monogram) return fail(monogram.error());
  auto fields = read_fields(args, "fields");
  if (!fields) return fail(fields.error());
  edit->fields = std::move(*fields);
  return [library_id = *library_id, edit = std::move(*edit), monogram = *monogram]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // An id that is_safe_id rejects, such as one with a slash or 65 characters, reads as unknown
    // before the index is touched.
    if (!is_safe_id(library_id)) return fail(std::string(archive::kLibraryUnknownText));
    auto new_name = archive::normalize_name(edit.name, archive::kNameLibraryText);
    if (!new_name) return fail(std::move(new_name.error()));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      // The clash check skips the library itself, so renaming "Trips" to "trips" passes. It runs
      // before the id lookup, so an unknown id with a taken name reports the clash.
      if (std::ranges::any_of(index.libraries, [&](const Library& other) {
            return other.id != library_id && archive::same_name(other.name, *new_name);
          })) {
        return fail(std::string(archive::kLibraryExistsText));
      }
      const auto library = std::ranges::find(index.libraries, library_id, &Library::id);
      if (library == index.libraries.end()) return fail(std::string(archive::kLibraryUnknownText));
      library->name = std::move(*new_name);
      // Text is clipped to kDescriptionLimit; a whitespace-only description ends up absent from
      // the answer.
      library->description = archive::clip_text(edit.description, archive::kDescriptionLimit);
      // A library always keeps a colour.
      library->accent = archive::normalize_accent(edit.accent);
      // For example, "ab cd" gives "AB" and "ßx" gives "SSX"; "" or "--" leave no monogram.
      library->monogram = archive::normalize_monogram(monogram);
      // An empty fields array clears the stored fields.
      library->fields = archive::normalize_fields(edit.fields);
      return Edited<std::string>{archive::answer_json(*library)};
    });
  };
}

Result<CommandBody> delete_library_command(const CommandArgs& args, App&) {
  auto library_id = read_text(args, "libraryId");
  if (!library_id) return fail(library_id.error());
  return [library_id = *library_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // A rejected id gets the same unknown-library text as a missing one.
    if (!is_safe_id(library_id)) return fail(std::string(archive::kLibraryUnknownText));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      // Its collections go to "Home" at the next load.
      if (std::erase_if(index.libraries, [&](const Library& library) { return library.id == library_id; }) == 0) {
        // erase_if returns how many entries it removed; zero means the id was not there, and the
        // failure leaves the index unwritten.
        return fail(std::string(archive::kLibraryUnknownText));
      }
      for (archive::Collection& collection : index.collections) {
        // The collections lose their library id here rather than being moved to another library.
        if (collection.library_id == library_id) collection.library_id.reset();
      }
      return Edited<std::string>{std::string(kNullAnswer)};
    });
  };
}

}  // namespace zd
