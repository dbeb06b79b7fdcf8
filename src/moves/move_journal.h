#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "base/result.h"
#include "moves/asset_moves.h"
#include "util/file_identity.h"

namespace zd::moves {

// A move names its packages in a journal (util/journal_file.h) before it touches the first one: each by its asset
// id, the storage folders and Archives of its source and destination, and the device and inode of the package
// folder at the source. Each folder the move makes at a destination is added with its own device and inode before
// anything is written into it. The journal goes once the catalogue is saved and the old copies removed, or the
// moves undone; one found at start-up belongs to a move that was cut off.
inline constexpr std::string_view kJournalPrefix = ".asset-moves-";
inline constexpr std::string_view kJournalSuffix = ".journal";

// The journal of `moves` for the Archive root `root`; each source and destination is <storage root>/assets/<id>.
Result<std::filesystem::path> write_move_journal(const std::filesystem::path& root, std::span<const AssetMove> moves);
// Adds a folder `name` that the move made in the assets folder of its destination.
Status record_made_folder(const std::filesystem::path& root, const std::filesystem::path& journal,
                          const AssetMove& move, const std::string& name, const FileIdentity& identity);
void drop_move_journal(const std::filesystem::path& journal);

// Puts every journalled package where the catalogue says it is, under INDEX_LOCK, acting only on the folders the
// journal names by device and inode and only in a storage folder whose archives.json names the Archive the journal
// gives for it (archive::AssetsFolder): a package renamed away goes back, a copy the catalogue does not use is
// removed, and so is an old copy once the catalogue uses the new one. A journal whose packages cannot all be
// settled now (a drive away, or another drive in its place) is kept for the next start.
void repair_interrupted_asset_moves(const std::filesystem::path& root);

}  // namespace zd::moves
