#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::backup {

// A file a receipt lists that passed the check: its SHA-256, and where it was found below the backup folder (its
// listed path, or the same path where a cut-off move-in put it aside).
struct VerifiedEntry {
  std::string sha256;
  std::string found_at;
  bool operator==(const VerifiedEntry&) const = default;
};

// Every file a receipt lists that passed the check, by its path exactly as listed.
using VerifiedEntries = std::map<std::string, VerifiedEntry, std::less<>>;

// Proves that `folder` is a backup: a plain folder whose receipt is readable and lists only safe paths, each a
// plain file inside plain folders, within its byte limit and with the listed SHA-256, "index.json" among them. A
// listed file that is not so in its place counts when the same path in the ".replaced" folder of a staging folder
// of the backup folder has the listed digest: a move-in cut off there leaves the earlier backup whole that way.
// Reads only; stops at the first fault with its text.
Result<VerifiedEntries> check_backup(const std::filesystem::path& folder);

// Whether `folder` holds a backup's receipt (its kind, whatever it lists): a backup, which must never be taken for an
// Archive folder.
bool holds_backup_receipt(const std::filesystem::path& folder);

// True when a listed path may not be joined to the backup folder: empty, absolute, holding a NUL, starting at ".",
// climbing out through "..", or of more named parts (neither empty nor ".") than assets/<id>/media/<name>.
bool is_unsafe_backup_path(std::string_view listed);

}  // namespace zd::backup
