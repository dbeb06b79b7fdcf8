#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace zd {

// The entries of a browser backup zip, by name (a later entry of one name replaces the earlier).
using BackupZipEntries = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

// Reads every entry but folders, each to its end (where its CRC-32 is checked) and within the entry and total
// bounds; the count the zip declares is checked before its directory is read. Only stored and deflated entries
// are read.
Result<BackupZipEntries> read_backup_zip_entries(std::span<const std::uint8_t> zip);

}  // namespace zd
