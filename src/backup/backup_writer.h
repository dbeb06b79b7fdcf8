#pragma once

#include <cstddef>
#include <filesystem>

#include "backup/backup_scope.h"
#include "base/result.h"
#include "keys/key_store.h"

namespace zd::backup {

// Writes a backup of the scope's part of the catalogue into `destination` (made when missing): index.json, each
// asset's inner zip, original and unlock key text, its legacy plain copies, and the receipt last; then puts it
// on the device and checks it, all in a hidden folder, then puts it in place. Answers the number of assets. The
// Archive is only read; a failure leaves the folder as it was. A destination inside the Archive, or one holding an
// index.json or receipt.json that is not a backup's, is refused before anything is written; a link is followed.
Result<std::size_t> write_backup(KeyStore& store, const std::filesystem::path& root,
                                 const std::filesystem::path& destination, const BackupScope& scope);

}  // namespace zd::backup
