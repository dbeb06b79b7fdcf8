#pragma once

#include <filesystem>
#include <span>

#include "base/result.h"
#include "moves/asset_moves.h"

namespace zd::moves {

// An asset move names its packages in a journal in the Archive root before it touches the first one, each by its
// asset id and the storage folders of its source and destination, and drops it once the catalogue is saved and the
// old copies removed, or the moves undone. A journal found at start-up belongs to a move that was cut off.
inline constexpr std::string_view kJournalPrefix = ".asset-moves-";
inline constexpr std::string_view kJournalSuffix = ".journal";

// The journal of `moves`, a new file in `root`; each source and destination is <storage root>/assets/<asset id>.
Result<std::filesystem::path> write_move_journal(const std::filesystem::path& root, std::span<const AssetMove> moves);
void drop_move_journal(const std::filesystem::path& journal);

// Puts every journalled package where the catalogue says it is, under INDEX_LOCK: a package renamed away goes back,
// a copy the catalogue does not use is removed, and so are a temporary ".moving" folder and an old copy's
// ".removing" one, each only as a real folder at its place (archive::AssetsFolder). A journal whose packages cannot
// all be settled now (a drive away) is kept for the next start; one copied here with the Archive folder, or of an
// older format, is left as it is.
void repair_interrupted_asset_moves(const std::filesystem::path& root);

}  // namespace zd::moves
