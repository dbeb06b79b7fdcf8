#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <utility>

#include "archive/records.h"
#include "base/result.h"

namespace zd::backup {

// A restore or browser import names the package folders it is about to put in place, each by its asset id and the
// storage folder it goes into, in a journal in the Archive root before the first, and drops it once the catalogue
// is saved or the packages are taken back. A journal found later belongs to a run a kill cut off between the two.

// The journal of the packages, each an asset id and the folder it is placed at, <storage root>/assets/<asset id>.
Result<std::filesystem::path> write_restore_journal(
    const std::filesystem::path& root, std::span<const std::pair<std::string, std::filesystem::path>> packages);
void drop_restore_journal(const std::filesystem::path& journal);

// Takes back every journalled package whose asset the catalogue does not hold, so that the next run restores it
// again, and drops the journals; INDEX_LOCK held by the caller, `catalogue` as loaded under it. Only a real folder
// at the package's place is removed (archive::AssetsFolder); a journal stays while a drive it names is away, and a
// journal copied here with the Archive folder, or of an older format, is left as it is.
void undo_interrupted_restores(const std::filesystem::path& root, const archive::ArchiveIndex& catalogue);

// The same at start: takes INDEX_LOCK and loads the catalogue itself.
void repair_interrupted_restores(const std::filesystem::path& root);

}  // namespace zd::backup
