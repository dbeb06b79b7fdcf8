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

// The catalogue of `root`, with INDEX_LOCK held by the caller. A root without index.json gets the default
// catalogue, saved at once. A file that cannot be looked at, read or parsed is reported and left as it is; one that
// needed a repair or an older version, or held thumbnails the store can take, is saved repaired. The drive flags are
// worked out afresh and not saved.
Result<ArchiveIndex> load_index(const std::filesystem::path& root);

// Replaces index.json in `root` (made when missing) with `index`, atomically; INDEX_LOCK held by the caller. Inline
// thumbnails move into the thumbnail store first (store_inline_thumbnails), in `index` too; one that replaces a
// stored thumbnail is saved inline once before its file changes.
Status save_index(const std::filesystem::path& root, ArchiveIndex& index);

// A read-only copy of the catalogue: load_index under INDEX_LOCK, which it takes itself.
Result<ArchiveIndex> snapshot_index(const std::filesystem::path& root);

// Removes the temporary files of index.json, tags.json and stored thumbnail saves that a kill cut off; takes
// INDEX_LOCK, under which the store is written too. Run at start.
void remove_interrupted_catalogue_saves(const std::filesystem::path& root);

}  // namespace zd::archive
