/*
 * Turns page requests into deferred command bodies that change where an Archive keeps its packages
 * or its originals. Each command reads and checks its arguments first, so a bad argument fails
 * before any work is done. It then returns a lambda that captures app by reference and the
 * argument values by copy, and does the filesystem work when it runs. Both storage commands end in
 * move_answer, which answers the moved record as JSON. The originals command writes through
 * archive::set_originals_folder instead, or answers the record unchanged when the dialog is
 * cancelled.
 */
#include "commands/archive_storage_commands.h"

#include <algorithm>
#include <system_error>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/originals_folder.h"
#include "archive/record_writer.h"
#include "archive/storage_locations.h"
#include "commands/answers.h"
#include "moves/archive_move.h"
#include "platform/dialogs.h"
#include "proof_unlock/proof_unlocks.h"
#include "util/app_data_dir.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

// Passes the app's key store, events and unwatched proof unlocks to the move. A null target is
// what set_archive_storage sends when no location id is given.
Result<std::string> move_answer(const std::filesystem::path& root, const std::string& archive_id,
                                const std::optional<moves::StorageTarget>& target, App& app) {
  auto moved =
      moves::move_archive_storage(root, archive_id, target, app.key_store, app.events, app.proof_unlocks.unwatched());
  if (!moved) return fail(std::move(moved.error()));
  return archive::answer_json(*moved);
}

}  // namespace

Result<CommandBody> set_archive_storage_command(const CommandArgs& args, App& app) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  auto location_id = read_optional_text(args, "locationId");
  if (!location_id) return fail(location_id.error());
  return [&app, archive_id = *archive_id, location_id = *location_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // This is resolved before the location check, so a failing app_data_dir fails even a move that
    // has no target.
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    // An absent or empty locationId moves the Archive with no target and never reads the locations
    // file. For example, locationId "" goes straight to move_answer with std::nullopt.
    if (!location_id || location_id->empty()) return move_answer(*root, archive_id, std::nullopt, app);
    auto file = archive::load_locations(*data_dir);
    if (!file) return fail(std::move(file.error()));
    // Matches on the exact StorageLocation::id. If an id is listed twice, the first entry wins.
    const auto location = std::ranges::find(file->locations, *location_id, &archive::StorageLocation::id);
    if (location == file->locations.end()) return fail(std::string(archive::kLocationUnknownText));
    // A known location whose drive is offline fails here, before move_archive_storage is called.
    if (!archive::view_of(*location).online) return fail(std::string(archive::kDriveNotConnectedText));
    return move_answer(*root, archive_id, moves::StorageTarget{location->id, location->path}, app);
  };
}

Result<CommandBody> choose_archive_folder_for_command(const CommandArgs& args, App& app) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  return [&app, archive_id = *archive_id]() -> Result<std::string> {
    auto chosen =
        pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder, "Choose a folder for this Archive");
    if (!chosen) return fail(std::move(chosen.error()));
    // A cancelled dialog answers the null answer: nothing is registered and nothing moves.
    if (!*chosen) return std::string(kNullAnswer);
    auto data_dir = app_data_dir();
    if (!data_dir) return fail(std::move(data_dir.error()));
    // The move target takes its id and path from the registration result, not from the path the
    // dialog returned.
    auto registered = archive::register_storage_location(*data_dir, **chosen, home_folder());
    if (!registered) return fail(std::move(registered.error()));
    // From here the folder stays registered, whatever happens to the move.
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    const archive::StorageLocation& location = registered->location;
    return move_answer(*root, archive_id, moves::StorageTarget{location.id, location.path}, app);
  };
}

Result<CommandBody> set_archive_originals_folder_command(const CommandArgs& args, App& app) {
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  auto clear = read_bool(args, "clear");
  if (!clear) return fail(clear.error());
  return [&app, archive_id = *archive_id, clear = *clear]() -> Result<std::string> {
    const auto home = home_folder();
    std::optional<std::filesystem::path> folder;
    // When clear is true the dialog is skipped and folder stays empty, so set_originals_folder
    // receives std::nullopt.
    if (!clear) {
      auto chosen =
          pick_path(app.dialogs, app.read_allow_list, PickTarget::kFolder, "Originals stay in this folder");
      if (!chosen) return fail(std::move(chosen.error()));
      if (!*chosen) {
        // Cancelled: the record as it stands, found by its id exactly as given.
        auto root = archive::archive_root();
        if (!root) return fail(std::move(root.error()));
        auto index = archive::snapshot_index(*root);
        if (!index) return fail(std::move(index.error()));
        const auto archive = std::ranges::find(index->archives, archive_id, &archive::Archive::id);
        if (archive == index->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
        return archive::answer_json(*archive);
      }
      folder = std::move(**chosen);
    }
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // folder holds a value only when the user chose one. In every other case it is the clear
    // request.
    auto saved = archive::set_originals_folder(*root, archive_id, folder, home);
    if (!saved) return fail(std::move(saved.error()));
    return archive::answer_json(*saved);
  };
}

}  // namespace zd
