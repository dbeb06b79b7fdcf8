#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::backup {

// Every file a receipt lists that passed the check, by its path exactly as listed, with its SHA-256.
using VerifiedEntries = std::map<std::string, std::string, std::less<>>;

// Proves that `folder` is a backup: a plain folder whose receipt is readable and lists only safe paths, each a
// plain file inside plain folders, within its byte limit and with the listed SHA-256, "index.json" among them.
// Reads only; stops at the first fault with its text.
Result<VerifiedEntries> check_backup(const std::filesystem::path& folder);

// Whether `folder` holds a backup's receipt (its kind, whatever it lists): a backup, which must never be taken for an
// Archive folder.
bool holds_backup_receipt(const std::filesystem::path& folder);

// True when a listed path may not be joined to the backup folder: empty, absolute, starting at ".", climbing
// out through "..", or of more named parts (neither empty nor ".") than assets/<id>/media/<name>.
bool is_unsafe_backup_path(std::string_view listed);

}  // namespace zd::backup
