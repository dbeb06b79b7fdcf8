/*
 * Sets the bounds and refusal texts of the browser backup zip import: caps on the whole file, one
 * entry and the entry count, the names of the receipt and index entries, the backup kind and the
 * origin given to imported packages. The helpers put each entry name or path through shown_name
 * before quoting it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

// The browser backup zip as the import reads it: its bounds and its texts.
namespace zd::browser_zip {

// Set at 1 GiB: a file one byte larger is refused before it is read.
inline constexpr std::uint64_t kMaxFileBytes = 1ull << 30;       // the file, and all entries together
inline constexpr std::uint64_t kMaxEntryBytes = 64ull << 20;     // one entry
// Inclusive: a backup with 20,000 entries is read, and one with 20,001 is refused.
inline constexpr std::uint64_t kMaxEntries = 20000;
inline constexpr std::string_view kReceiptEntry = "receipt.json";
inline constexpr std::string_view kIndexEntry = "index.json";
// Compared exactly, so a kind written in capitals is refused as not a backup.
inline constexpr std::string_view kBackupKind = "zizarodudava-archive-backup";
inline constexpr std::string_view kImportOrigin = "browser-import";

inline constexpr std::string_view kNotABackupText = "This file is not an Archive backup.";
inline constexpr std::string_view kTooLargeText = "This backup is too large to import.";
inline constexpr std::string_view kTooManyEntriesText = "This backup has too many entries to import.";
inline constexpr std::string_view kNoReceiptText = "This backup is missing its receipt.";
inline constexpr std::string_view kNoIndexText = "This backup is missing its index.";
inline constexpr std::string_view kListedWithoutPathText = "The backup's receipt lists a file without a path.";

inline std::string entry_too_large_text(std::string_view name) {
  return "The backup entry " + shown_name(name) + " is too large.";
}
// A listed path goes through shown_name, so a very long path is shown cut short and ends in an
// ellipsis.
inline std::string missing_text(std::string_view path) { return "The backup is missing " + shown_name(path) + "."; }
inline std::string integrity_text(std::string_view path) {
  return "The backup failed its integrity check on " + shown_name(path) + ".";
}

}  // namespace zd::browser_zip
