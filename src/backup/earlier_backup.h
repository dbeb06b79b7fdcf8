#pragma once

#include "archive/records.h"
#include "base/result.h"

namespace zd::backup {

// Refuses a new backup of `part` into the open folder `folder` when it would lose what the earlier backup there
// holds of another Archive: an Archive it holds (by id, as its index.json names them) that the new backup does not,
// with a file the new backup does not hold either. An earlier backup of the same Archives, or of fewer, is replaced
// as before, and so is one whose files all come again under another Archive (restored into it, or moved there).
// The index.json counts only as the receipt beside it lists it, by its SHA-256; a folder without a receipt holds no
// earlier backup.
Status check_earlier_backup_archives(int folder, const archive::ArchiveIndex& part);

}  // namespace zd::backup
