#pragma once

#include <filesystem>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// A delete whose package lies on a drive that is away answers at once and leaves the removal to a record: a journal
// in the private data folder, for the Archive root, naming the storage folder as the place the program last knew it
// (its id and its drive's UUID, remembered whenever a record named it: archive::remember_place), the Archive, and the
// asset. The removal is finished once that very place is back, proven by them, and never where another drive stands
// in its place; a storage folder never named by a record cannot be proven, and its removal waits for good.

// Records the removal of the package of `asset_id`, kept in `archive`'s storage folder.
Status record_pending_removal(const std::filesystem::path& root, const Archive& archive, std::string_view asset_id);

// Finishes the recorded removals whose drive is back and proven by its ids: the package goes (never through a link or
// into a mount) unless the catalogue holds its asset again (restored since), and the record with it. A record whose
// drive is away, or whose place another drive holds, stays. INDEX_LOCK held by the caller, `catalogue` as loaded
// under it.
void finish_pending_removals(const std::filesystem::path& root, const ArchiveIndex& catalogue);

// The same at start: takes INDEX_LOCK and loads the catalogue itself.
void finish_pending_removals_at_start(const std::filesystem::path& root);

}  // namespace zd::archive
