#pragma once

#include <filesystem>
#include <optional>

#include "backup/receipt_listing.h"
#include "base/result.h"

namespace zd::backup {

// A backup into a folder that holds an earlier one and nothing else is written beside it, in the hidden folder
// ".<folder name>.backup-<uuid>", and swapped in whole only once it is complete and checked, so that a kill or a
// full drive leaves the earlier backup as it was.

// Settles the hidden folders a cut-off replacement left beside `destination` (a new backup not yet swapped in, or
// an earlier one swapped out and not yet cleared), as replace_backup clears the earlier one.
void settle_interrupted_replacements(const std::filesystem::path& destination);

// Whether `destination` holds nothing but the files `listed` names and the folders that lead to them, all on its
// own drive: only then can the folder be swapped whole without moving anything of the user's.
bool holds_only_listed(const std::filesystem::path& destination, const ListedPaths& listed);

// Makes the empty hidden folder beside `destination`, with its permissions; none when the parent folder cannot take
// it on the same drive (the destination is a drive's top folder, or its parent is read-only) or the path ends in
// "/" or ".".
std::optional<std::filesystem::path> make_replacement_folder(const std::filesystem::path& destination);

// Puts the checked `replacement` in the place of `destination`, then clears the earlier backup: the files its receipt
// lists are removed, whatever else it holds that the new folder lacks is carried over, and a folder with anything
// left in it stays.
Status replace_backup(const std::filesystem::path& destination, const std::filesystem::path& replacement);

}  // namespace zd::backup
