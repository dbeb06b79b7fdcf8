#pragma once

#include <cstddef>
#include <filesystem>

#include "backup/backup_scope.h"
#include "base/result.h"
#include "keys/key_store.h"

namespace zd::backup {

// Writes a backup of the scope's part of the catalogue into `destination` (made when missing): index.json, each
// asset's inner zip, original and unlock key text, its legacy plain copies, and the receipt last; then puts it
// on the device and checks it. Answers the number of assets. The Archive is only read; files written before a
// failure stay. A destination inside the Archive is refused before anything is written.
Result<std::size_t> write_backup(KeyStore& store, const std::filesystem::path& root,
                                 const std::filesystem::path& destination, const BackupScope& scope);

}  // namespace zd::backup
