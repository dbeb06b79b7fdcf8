#pragma once

#include <cstddef>
#include <filesystem>

#include "backup/backup_move_in.h"
#include "backup/backup_scope.h"
#include "base/result.h"
#include "keys/key_store.h"

namespace zd::backup {

// Writes a backup of the scope's part of the catalogue into `destination` (made when missing): index.json, each
// asset's inner zip, original and unlock key text, its legacy plain copies, and the receipt last; then puts it
// on the device and checks it, all in a hidden staging folder, then moves it in (backup_move_in.h), after settling
// what the records of cut-off backups name. Answers the number of assets. The Archive is only read; a failure
// leaves the folder as it was. A destination inside the Archive, one holding an index.json or receipt.json that is
// not an earlier backup's, or one whose earlier backup holds an Archive this one does not, is refused before anything
// is written; a link is followed. `step` is told of each
// change made once the new backup is being written.
Result<std::size_t> write_backup(KeyStore& store, const std::filesystem::path& root,
                                 const std::filesystem::path& destination, const BackupScope& scope,
                                 const BackupStepHook& step = [](const std::string&) {});

}  // namespace zd::backup
