#pragma once

#include <filesystem>
#include <string>

#include "backup/backup_scope.h"

namespace zd::backup {

// A backup a full drive stopped is said in words, with about the room it needs and the room the drive has, as the
// moves say theirs; any other failure is answered as it came.
std::string backup_failure_text(std::string error, const std::filesystem::path& root,
                                const std::filesystem::path& destination, const BackupScope& scope);

}  // namespace zd::backup
