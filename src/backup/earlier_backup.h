#pragma once

#include <span>

#include "archive/records.h"
#include "base/result.h"

namespace zd::backup {

// Refuses a new backup holding `archives` into the open folder `folder` when the earlier backup there holds an
// Archive the new one does not (by id, as its index.json names them): it would replace that Archive's backup, maybe
// its only one. An earlier backup of the same Archives, or of fewer, is replaced as before. The index.json counts
// only as the receipt beside it lists it, by its SHA-256; a folder without a receipt holds no earlier backup.
Status check_earlier_backup_archives(int folder, std::span<const archive::Archive> archives);

}  // namespace zd::backup
