#pragma once

#include <span>

#include "base/result.h"
#include "util/file_identity.h"

namespace zd::backup {

// Refuses the open folder `folder` (kDestinationInArchiveText) when it is, or lies inside, one of `archive_folders`
// (the Archive root and every storage folder): a backup there would replace index.json and package envelopes with
// its own files. Told by device and inode up the folder's parents, never by path, so that a second mount of the drive
// is caught; and where the walk reaches the top of a mount that shows a folder from inside its file system (a bind
// mount of the assets folder or of one package), it goes on above that very folder, found where another mount of the
// file system shows what lies above it and proven the same by device, inode and mount id.
Status check_outside_archive(int folder, std::span<const FileIdentity> archive_folders);

}  // namespace zd::backup
