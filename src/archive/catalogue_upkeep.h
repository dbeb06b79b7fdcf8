#pragma once

#include <filesystem>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// The upkeep of the catalogue, as one step of its own, so that a read-only copy only reads and a load for a change
// writes nothing but its own repairs: the load (load_index, which saves a repaired catalogue) and the move of inline
// thumbnails into the store, saved, under INDEX_LOCK, which it takes; then each storage root of its Archives named
// for the Archives whose packages it holds (name_storage_roots), each under that root's lock. Run at start, when the Archive folder changes and by each
// listing. Answers the catalogue as it then stands, its drive flags worked out afresh; one that cannot be read or
// saved answers its text, and no drive is named then.
Result<ArchiveIndex> keep_up_catalogue(const std::filesystem::path& root);

}  // namespace zd::archive
