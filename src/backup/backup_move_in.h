#pragma once

#include <filesystem>

#include "base/result.h"

namespace zd::backup {

// A backup written inside the chosen folder, in a hidden folder of its own, and moved into place once it is checked:
// for a folder that cannot be swapped whole (a drive's top folder, a read-only parent) or that holds files of the
// user's, which never move. A full drive fails while the hidden folder is written, before anything else is touched.

// Makes the empty hidden folder inside `destination` that a new backup is written into.
Result<std::filesystem::path> make_staging_folder(const std::filesystem::path& destination);

// Moves the checked backup in `staging` into `destination`: the earlier receipt first, then each file the new backup
// has at a place the earlier one holds is put aside and the new one moved in, the new receipt last. A failure moves
// everything back and removes the staging folder; a kill is finished by the next settle_staging_folders.
Status move_in(const std::filesystem::path& destination, const std::filesystem::path& staging);

// Finishes what a kill cut off in `destination`: a checked backup is moved in, a partly written one removed.
Status settle_staging_folders(const std::filesystem::path& destination);

}  // namespace zd::backup
