#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"
#include "moves/asset_moves.h"

namespace zd::moves {

// A move names its packages in a journal (util/journal_file.h) before it touches the first one: each by its asset
// id, the storage folders of its source and destination as places the program knows again on any port
// (archive::StoragePlace), their Archives, and the mark of the package (the digest of its package.key). Each folder
// the move makes at a destination is added by its name before it is made. The journal goes once the catalogue is
// saved and the old copies removed, or the moves undone; one found at start-up belongs to a move that was cut off.
inline constexpr std::string_view kJournalPrefix = ".asset-moves-";
inline constexpr std::string_view kJournalSuffix = ".journal";

// The journal of `moves` for the Archive root `root`; each source and destination is <storage root>/assets/<id>,
// each end opened here when the move has not opened it yet. The caller holds INDEX_LOCK (a storage folder may take
// its id now).
Result<std::filesystem::path> write_move_journal(const std::filesystem::path& root, std::span<AssetMove> moves);
// Adds a folder `name` that the move is about to make in the assets folder of its destination.
Status record_made_folder(const std::filesystem::path& journal, const AssetMove& move, const std::string& name);
void drop_move_journal(const std::filesystem::path& journal);

// Puts every journalled package where the catalogue says it is, under INDEX_LOCK, acting only on the folders the
// journal names, only in a storage folder proven the one it names (archive::AssetsFolder::open) and whose
// archives.json names the Archive the journal gives for it: a package renamed away goes back, a copy the catalogue
// does not use is removed, and so is an old copy once the catalogue uses the new one; a package is told by its mark,
// a folder the move made by its name. A journal whose places cannot all be proven now (a drive away, or another drive
// in its place) is kept for the next start.
void repair_interrupted_asset_moves(const std::filesystem::path& root);

}  // namespace zd::moves
