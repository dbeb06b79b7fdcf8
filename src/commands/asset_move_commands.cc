/*
 * Implements two commands that move assets into another Archive. Arguments are read when the
 * command is made, and a bad list or id fails at that point; the returned body looks up the
 * Archive root only when it runs. move_assets_to_archive_command moves into the named Archive and
 * sends progress events. move_assets_command first finds or adds an Archive for a collection by
 * editing the index, then moves without events. Both answer through moved_answer.
 */
#include "commands/asset_move_commands.h"

#include <algorithm>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/index_edit.h"
#include "archive/record_writer.h"
#include "moves/asset_moves.h"
#include "proof_unlock/proof_unlocks.h"
#include "util/safe_id.h"

namespace zd {
namespace {

Result<std::string> moved_answer(const std::filesystem::path& root, const std::vector<std::string>& asset_ids,
                                 std::string_view archive_id, App& app, bool with_events) {
  // Events are passed only when with_events is set; app.proof_unlocks.unwatched() is passed in
  // both cases.
  auto moved = moves::move_assets_into(root, asset_ids, archive_id, app.key_store, with_events ? &app.events : nullptr,
                                     app.proof_unlocks.unwatched());
  if (!moved) return fail(std::move(moved.error()));
  return archive::answer_json(*moved);
}

}  // namespace

Result<CommandBody> move_assets_to_archive_command(const CommandArgs& args, App& app) {
  auto asset_ids = read_text_list(args, "assetIds");
  if (!asset_ids) return fail(asset_ids.error());
  auto archive_id = read_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  return [&app, asset_ids = *asset_ids, archive_id = *archive_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    return moved_answer(*root, asset_ids, archive_id, app, true);
  };
}

Result<CommandBody> move_assets_command(const CommandArgs& args, App& app) {
  auto asset_ids = read_text_list(args, "assetIds");
  if (!asset_ids) return fail(asset_ids.error());
  auto collection_id = read_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  return [&app, asset_ids = *asset_ids, collection_id = *collection_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    // An unsafe collection id gets the same refusal as an unknown one, before the index is
    // touched.
    if (!is_safe_id(collection_id)) return fail(std::string(archive::kCollectionNotInLibraryText));
    // The collection's first Archive, or a new one that stays even when the move fails.
    auto target = archive::edit_index(*root, [&](archive::ArchiveIndex& index) -> Result<archive::Edited<std::string>> {
      if (std::ranges::find(index.collections, collection_id, &archive::Collection::id) == index.collections.end()) {
        return fail(std::string(archive::kCollectionNotInLibraryText));
      }
      // Counting Archives before and after means the flag is true exactly when
      // archive_for_collection appended an Archive.
      const std::size_t archives = index.archives.size();
      std::string id = archive::archive_for_collection(index, collection_id, "Archive");
      return archive::Edited<std::string>{std::move(id), index.archives.size() != archives};
    });
    if (!target) return fail(std::move(target.error()));
    return moved_answer(*root, asset_ids, *target, app, false);
  };
}

}  // namespace zd
