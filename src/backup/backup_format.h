#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "util/size_text.h"

namespace zd::backup {

// A backup folder: index.json, receipt.json (written last, listing every other file with its SHA-256) and
// assets/<asset id>/ with package.qvn (the plain inner zip), original.qvrproof, original.unlock and media/<name>.
inline constexpr std::string_view kIndexFileName = "index.json";
inline constexpr std::string_view kReceiptFileName = "receipt.json";
inline constexpr std::string_view kAssetsFolderName = "assets";
inline constexpr std::string_view kPackageFileName = "package.qvn";
inline constexpr std::string_view kOriginalFileName = "original.qvrproof";
inline constexpr std::string_view kUnlockFileName = "original.unlock";
inline constexpr std::string_view kMediaFolderName = "media";

// A new backup is written and checked inside the chosen folder, in ".backup-new-<uuid>", then moved in file by
// file: each file of the earlier backup it replaces goes into that folder's ".replaced" at its own path until the new
// receipt is in. A reader finds there, by digest, what the receipt in place lists and a cut-off move-in took away.
inline constexpr std::string_view kBackupStagingPrefix = ".backup-new-";
inline constexpr std::size_t kBackupStagingNameLength = kBackupStagingPrefix.size() + 36;
inline constexpr std::string_view kAsideFolderName = ".replaced";
// Programs of other users, or of other computers on a network drive, may back up into one folder: every move-in into
// it, and every settle of a cut-off one, holds the lock of this file there (backup_folder_lock.h).
inline constexpr std::string_view kBackupLockName = ".backup.lock";

// Files are read, hashed and copied in pieces of this size.
inline constexpr std::size_t kPieceBytes = 1 << 20;

// The most named parts of a listed path: assets/<asset id>/media/<name>.
inline constexpr std::size_t kMostPathParts = 4;

inline constexpr std::string_view kReceiptKind = "zizarodudava-archive-backup";
inline constexpr std::int64_t kReceiptVersion = 1;

// The most bytes read or hashed of one entry: originals, media by their kind, everything else (the receipt too).
inline constexpr std::uint64_t kOriginalEntryLimit = 2'147'483'648;
inline constexpr std::uint64_t kSmallEntryLimit = 67'108'864;
inline constexpr std::uint64_t kUnlockEntryLimit = 256;

// The most keys one object of a receipt may hold: the writer's have five and two. The reader keeps the keys of an
// object to find one given twice, so this bounds what it holds however many a receipt from elsewhere carries.
inline constexpr std::size_t kMostReceiptKeys = 64;

inline constexpr std::string_view kNotABackupText = "This folder is not an Archive backup.";
inline constexpr std::string_view kDamagedReceiptText = "This backup's receipt is damaged.";
inline constexpr std::string_view kMissingReceiptText = "This backup is missing its receipt.";
inline constexpr std::string_view kMissingIndexText = "This backup is missing its index.";
inline constexpr std::string_view kDamagedIndexText = "This backup's index is damaged.";
inline constexpr std::string_view kBackupFolderBusyText =
    "Another program is backing up into this folder, so it is busy. Try again in a moment.";
inline constexpr std::string_view kDestinationInArchiveText = "Choose a folder outside the Archive for the backup.";

// Texts that name a path: the full path for the entry operations, the listed path for the check's own.
inline std::string unsafe_path_text(std::string_view listed) {
  return "The backup lists an unsafe path: " + shown_name(listed) + ".";
}
inline std::string not_in_plain_folder_text(std::string_view listed) {
  return "The backup entry " + shown_name(listed) + " is not inside a plain folder.";
}
inline std::string integrity_text(std::string_view listed) {
  return "The backup failed its integrity check on " + shown_name(listed) + ".";
}
inline std::string missing_entry_text(std::string_view path) {
  return "The backup is missing " + shown_name(path) + ".";
}
inline std::string not_plain_file_text(std::string_view path) {
  return "The backup entry " + shown_name(path) + " is not a plain file.";
}
inline std::string too_large_text(std::string_view path) {
  return "The backup entry " + shown_name(path) + " is too large to restore.";
}
// A chosen folder holding a file of that name which no backup wrote: a backup would replace it.
inline std::string not_a_backups_file_text(std::string_view name) {
  return "This folder already holds its own " + std::string(name) +
         ", which is not from an Archive backup. Choose another folder for the backup.";
}
// A chosen folder holding the backup of an Archive the new backup does not hold, which it would replace.
inline std::string holds_another_archive_text(std::string_view archive_name) {
  return "This folder already holds the backup of " + shown_name(archive_name) +
         ", another Archive. Choose another folder for the backup.";
}
// A backup stopped by a full drive; the folder is left as it was. A need that does not show more than what is free
// (the drive filled as the backup was written, say) is no reason: then only what is free is said.
inline std::string no_room_text(std::uint64_t needed, std::uint64_t free) {
  const std::string free_text = size_text(free);
  if (needed <= free || size_text(needed) == free_text) {
    return "There is not enough free space on the backup drive: this backup needs more than the " + free_text +
           " that is free. The folder was left as it was.";
  }
  return "There is not enough free space on the backup drive: this backup needs about " + size_text(needed) +
         " and " + free_text + " is free. The folder was left as it was.";
}
inline std::string already_holds_package_text(std::string_view folder) {
  return std::string(folder) + " already holds a package, so the backup was not restored over it.";
}

}  // namespace zd::backup
