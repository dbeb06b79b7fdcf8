#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include <vector>

#include "archive/records.h"
#include "backup/backup_check.h"
#include "base/result.h"
#include "keys/key_store.h"

namespace zd::backup {

// A checked backup: its folder and the digest the check found for each listed file. A file read to be used is held
// to that digest, so that one swapped in after the check is refused rather than used.
struct CheckedBackup {
  const std::filesystem::path& folder;
  const VerifiedEntries& verified;
};

// The file the check found for a listed path (in its place, or where a cut-off move-in put it aside); the path in the
// folder for one the check did not verify.
std::filesystem::path checked_entry_path(const CheckedBackup& backup, std::string_view listed);

// The whole content of the listed entry, at most `limit` bytes, when it still has the digest the check found.
Result<std::vector<std::uint8_t>> read_checked_entry(const CheckedBackup& backup, std::string_view listed,
                                                     std::uint64_t limit);

// Copies the backup's listed original to `destination` (folders made as needed) in pieces of at most 1 MiB, never
// past 2 GiB, hashed on the way and held to the check's digest. It lands in a staging folder, flushed whole before it
// is placed, so the copy itself is not flushed. A copy that grew too large or differs is removed.
Status copy_backup_original(const CheckedBackup& backup, std::string_view listed,
                            const std::filesystem::path& destination);

// Wraps the backup's listed unlock key text (at most 256 bytes of UTF-8, trimmed) with this computer's original-wrap
// key into original.key of the package folder.
Status rewrap_restored_unlock(KeyStore& store, const CheckedBackup& backup, std::string_view listed,
                              const std::filesystem::path& package_folder);

// Restores the backup's legacy plain copy `source` of `asset` as media/<filename> in the package folder, streamed
// and hashed on the way: true when it was restored, false (and nothing left) when it cannot be read, is over its
// kind's limit or does not match the asset's digest. Only a failure to write it is an error.
Result<bool> restore_plain_copy(const std::filesystem::path& source, const std::filesystem::path& package_folder,
                                const archive::Asset& asset);

// Turns a restored plain copy into an encrypted original, under ORIGINAL_LOCK.
Result<bool> migrate_restored_original(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset);

}  // namespace zd::backup
