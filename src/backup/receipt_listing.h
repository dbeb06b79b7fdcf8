#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "base/result.h"

namespace zd::backup {

// The paths a backup's receipt lists, as listed; the files themselves are not looked at.
using ListedPaths = std::set<std::string, std::less<>>;

// The receipt.json in `folder` read as a backup's: the paths it lists, or none when it is missing, unreadable or not
// a backup's.
std::optional<ListedPaths> read_receipt_listing(const std::filesystem::path& folder);

// What a chosen folder holds of an earlier backup, before anything is written into it.
struct EarlierBackup {
  bool present = false;
  ListedPaths listed;  // with index.json and receipt.json, which every backup has
};

// The earlier backup in `destination`, none when it holds neither index.json nor receipt.json; a refusal naming the
// file when either is there without a backup's receipt, as a web site or a documents folder may hold them.
Result<EarlierBackup> earlier_backup_in(const std::filesystem::path& destination);

}  // namespace zd::backup
