#pragma once

#include <optional>
#include <string>

#include "archive/records.h"
#include "base/result.h"

namespace zd::backup {

// What a backup covers: an Archive, a collection, one asset, or (no id) the whole catalogue. Several ids narrow
// the assets together.
struct BackupScope {
  std::optional<std::string> collection_id{};
  std::optional<std::string> archive_id{};
  std::optional<std::string> asset_id{};
};

// The part of a catalogue a backup holds, and the name of its collection for the receipt.
struct ChosenPart {
  archive::ArchiveIndex index;
  std::optional<std::string> collection_name;
};

// The chosen libraries, collections, Archives and assets, each in catalogue order and unchanged; an unknown
// Archive id or an asset id that chooses nothing is refused.
Result<ChosenPart> choose_backup_part(const archive::ArchiveIndex& catalogue, const BackupScope& scope);

}  // namespace zd::backup
