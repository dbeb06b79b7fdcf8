#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

inline constexpr std::string_view kIndexFileName = "index.json";
inline constexpr std::uint8_t kIndexVersion = 2;

// Held around every read-modify-write of index.json (and tags.json): from before load_index to after save_index.
// Not re-entrant: a holder calls load_index, never snapshot_index. A holder that throws releases it as usual.
extern std::mutex INDEX_LOCK;

// The catalogue of `root` for a change, with INDEX_LOCK held by the caller. A root without index.json gets the
// default catalogue, saved at once. A file that cannot be looked at, read or parsed is reported and left as it is; one
// that needs a repair (repair_loaded_index) is saved repaired first: the organising commands leave some of those for the
// next load. Nothing else is written, on no drive: the move of thumbnails into the store and the naming of drives are
// the upkeep's (catalogue_upkeep.h). The drive flags are worked out afresh and not saved.
Result<ArchiveIndex> load_index(const std::filesystem::path& root);

// Replaces index.json in `root` (made when missing) with `index`, atomically; INDEX_LOCK held by the caller. Inline
// thumbnails move into the thumbnail store first (store_inline_thumbnails), in `index` too; one that replaces a
// stored thumbnail is saved inline once before its file changes.
Status save_index(const std::filesystem::path& root, ArchiveIndex& index);

// What a load for a change puts right: `index` repaired (repair_index) and brought to the current version; true when
// that changed it.
bool repair_loaded_index(ArchiveIndex& index);

// A read-only copy of the catalogue, read under INDEX_LOCK, which it takes itself: index.json as it stands (the
// default catalogue, saved, for a root without one), repaired by nothing.
Result<ArchiveIndex> snapshot_index(const std::filesystem::path& root);

// The libraries, collections and Archives of index.json as it stands, without its assets: read without INDEX_LOCK
// (the file is only ever replaced whole), repaired and saved by nothing, the drive flags worked out afresh. For
// finding where something will be filed before the lock is taken to file it, where the choice is checked again.
Result<ArchiveIndex> read_index_heads(const std::filesystem::path& root);

// How many catalogue saves this process has made, in any root: a copy read before a save may be out of date even
// where the file's stamp cannot tell (two saves within one tick of the file system's clock).
std::uint64_t index_saves();

// Removes the temporary files of index.json, tags.json and stored thumbnail saves that a kill cut off; takes
// INDEX_LOCK, under which the store is written too. Run at start.
void remove_interrupted_catalogue_saves(const std::filesystem::path& root);

}  // namespace zd::archive
