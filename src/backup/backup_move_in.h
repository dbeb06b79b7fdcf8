#pragma once

#include <functional>
#include <optional>
#include <string>

#include "archive/records.h"
#include "backup/backup_record.h"
#include "backup/receipt_listing.h"
#include "base/result.h"

namespace zd::backup {

// A new backup is written and checked inside the chosen folder, in a hidden staging folder of its own, then moved in
// file by file, so that the chosen folder itself (a drive's top folder, a mount point, a folder of the user's files)
// stays where it is and nothing of the user's moves. At every moment the folder holds one whole backup: the earlier
// receipt stays in place until every new file is in, and the new receipt takes its place in one rename; until then
// each earlier file the move-in replaced waits in the staging folder's ".replaced", where a reader finds it by its
// digest. A place the new backup takes must be free, hold those very bytes already (left as it is) or hold the
// earlier backup's file, proven by its SHA-256.

// Told of each change a backup makes in the chosen folder or its record once it has written the new backup (a
// rename, a folder made, a file removed), in a few words; tests stop a backup there.
using BackupStepHook = std::function<void(const std::string& step)>;

// Moves the checked backup of `part` in the staging folder `staging` (open, inside the open `destination`; `receipt`
// its receipt's listing) into the destination, records the move-in before it starts and clears the staging folder
// once the new receipt is in, all under the folder's lock (backup_folder_lock.h): the earlier backup is checked again
// under it, as another program may have replaced it meanwhile. A failure puts back everything this move-in did and
// removes the staging folder; what cannot be put back is left to the next settle, with the record.
Status move_in(RunningBackup& running, int destination, int staging, const ReceiptListing& receipt,
               const archive::ArchiveIndex& part, const BackupStepHook& step);

// Settles what the records of cut-off backups name: a staging folder still being written is removed, a checked one
// moved in and cleared, each only where it is found again with its record's token and under that folder's lock, every
// file it moves or removes proven by its digest. A record of `chosen`, the open folder this backup goes into (by its
// lasting identity, or its staging folder there: the drive back at another mount folder), is settled here; a record
// of any other folder on a thread of its own (background_settles.h), so that a folder away or a share that does not
// answer holds up no backup. A record whose staging folder is not found so, or whose folder is busy, is kept for
// later. Then a cut-off move-in in `chosen` that no record here names (another computer's) is finished where its
// digests prove it the program's own, under the folder's lock; any other staging-like folder stays as it is. Such
// folders are judged without the lock, each once as it stands, and a few at each backup (staging_judgements.h).
void settle_interrupted_backups(int chosen, const BackupStepHook& step);

}  // namespace zd::backup
