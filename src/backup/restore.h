#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "archive/records.h"
#include "backup/restore_files.h"
#include "base/result.h"
#include "keys/key_store.h"

namespace zd::backup {

// Appends the backup's collections and Archives of the restored collections, and the libraries of the collections
// appended, each unchanged but matched by id only and never over a record the catalogue has. Appended Archives
// keep their packages in the Archive root, where restore put them: they lose their storage folder.
void merge_backup_catalogue(archive::ArchiveIndex& catalogue, const archive::ArchiveIndex& backup,
                            const std::set<std::string, std::less<>>& restored_collection_ids);

// Restores every asset of the checked backup folder that the catalogue does not hold yet: a new package key and
// envelope for records that claim no anchor, the original with its unlock key wrapped for this computer (or a
// legacy plain copy, then migrated), filed at the front of the catalogue. With a target Archive (a non-empty id)
// every asset goes into it; without one the backup's own filing is merged in. Packages are built in hidden
// staging folders and put in place only once all are built; a failure leaves the Archive as it was. Answers the
// number restored.
Result<std::size_t> restore_backup(KeyStore& store, const std::filesystem::path& root,
                                   const std::filesystem::path& folder,
                                   const std::optional<std::string>& target_archive_id);

// The same for a backup checked already: every file it uses must still have the digest the check found.
Result<std::size_t> restore_checked_backup(KeyStore& store, const std::filesystem::path& root,
                                           const CheckedBackup& checked,
                                           const std::optional<std::string>& target_archive_id);

}  // namespace zd::backup
