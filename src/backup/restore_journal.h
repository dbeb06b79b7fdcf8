#pragma once

#include <filesystem>
#include <string>

#include "archive/assets_folder.h"
#include "archive/records.h"
#include "base/result.h"
#include "util/file_identity.h"

namespace zd::backup {

// A restore or browser import journals (util/journal_file.h) every staging folder it makes in a storage folder before
// it makes it, and every package before it puts it in place: each by its name, the storage folder (as a place the
// program knows again on any port, archive::StoragePlace) and Archive it is in, and a package by its mark. The
// journal goes once the catalogue is saved or everything is taken back; one found later belongs to a run a kill cut
// off.

// What one journal entry names: the folder `name` in the assets folder of `place`, kept for `archive_id`, and its
// token: a staging folder's token file's digest (util/folder_below.h), a package's mark (archive::package_mark).
struct PlacedFolder {
  archive::StoragePlace place;
  std::string archive_id;
  std::string name;
  std::string token;
};

// A new journal for `root` without entries.
Result<std::filesystem::path> write_restore_journal(const std::filesystem::path& root);
// A staging folder about to be made; a package about to be put in place under its asset id.
Status record_staging_folder(const std::filesystem::path& journal, const PlacedFolder& folder);
Status record_placed_package(const std::filesystem::path& journal, const PlacedFolder& package);
void drop_restore_journal(const std::filesystem::path& journal);

// Takes back what every journal of a run cut off made: its staging folders, and each package whose asset the
// catalogue does not hold, so that the next run restores it again; then drops the journals. INDEX_LOCK held by the
// caller, `catalogue` as loaded under it. Only the folders a journal names go (a package by its mark), and only in
// a storage folder proven the place it names, whose archives.json names the Archive it gives
// (archive::AssetsFolder); a journal stays while a drive it names is away, or another drive is in its place.
void undo_interrupted_restores(const std::filesystem::path& root, const archive::ArchiveIndex& catalogue);

// The same at start: takes INDEX_LOCK and loads the catalogue itself.
void repair_interrupted_restores(const std::filesystem::path& root);

}  // namespace zd::backup
