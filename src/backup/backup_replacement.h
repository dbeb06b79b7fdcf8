#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace zd::backup {

// A backup into a folder that already holds one is written beside it, in the hidden folder
// ".<folder name>.backup-<uuid>", and swapped in only once it is complete and checked, so that a kill or a full
// drive leaves the older backup as it was.

// Settles the hidden folders a cut-off replacement left beside `destination` (a new backup not yet swapped in, or
// an older one swapped out and not yet emptied): what the destination lacks is carried over, the rest removed.
void settle_interrupted_replacements(const std::filesystem::path& destination);

// Whether `destination` is a plain folder (not a link) that holds a receipt.
bool holds_backup(const std::filesystem::path& destination);

// Makes the empty hidden folder beside `destination`, with its permissions; none when the parent folder cannot take
// it on the same drive (the destination is a drive's top folder, or its parent is read-only) or the path ends in
// "/" or ".": the backup is then written in place.
std::optional<std::filesystem::path> make_replacement_folder(const std::filesystem::path& destination);

// Puts the checked `replacement` in the place of `destination`, carries over every file and folder of the older
// backup the new one does not have (the user's own files among them), and removes what remains of the older one.
Status replace_backup(const std::filesystem::path& destination, const std::filesystem::path& replacement);

}  // namespace zd::backup
