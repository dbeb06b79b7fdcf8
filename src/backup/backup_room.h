#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "backup/backup_scope.h"

namespace zd::backup {

// What a backup of the scope takes on the drive of `destination` (or of the nearest folder above it): every file it
// writes (index.json with its thumbnails inline, each package's files, the receipt) rounded up to the drive's
// blocks, and a block for each folder it makes.
std::uint64_t backup_room_needed(const std::filesystem::path& root, const std::filesystem::path& destination,
                                 const BackupScope& scope);

// A backup a full drive stopped is said in words, with about the room it needs and the room the drive has, as the
// moves say theirs; any other failure is answered as it came.
std::string backup_failure_text(std::string error, const std::filesystem::path& root,
                                const std::filesystem::path& destination, const BackupScope& scope);

}  // namespace zd::backup
