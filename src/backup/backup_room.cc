#include "backup/backup_room.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "backup/backup_format.h"
#include "base/system_error.h"
#include "util/dir_size.h"
#include "util/size_text.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;

// The packages the scope backs up, as they lie in their folders: what the backup copies, less its index.
std::uint64_t backup_size(const fs::path& root, const BackupScope& scope) {
  const auto catalogue = archive::snapshot_index(root);
  if (!catalogue) return 0;
  const auto part = choose_backup_part(*catalogue, scope);
  if (!part) return 0;
  archive::PackageFolders folders(root, catalogue->archives);
  std::uint64_t size = 0;
  for (const archive::Asset& asset : part->index.assets) {
    if (const auto folder = folders.of(asset)) size += dir_size(*folder);
  }
  return size;
}

// The room left to an unprivileged writer on the drive of `destination`, or of the nearest folder above it.
std::uint64_t free_space(const fs::path& destination) {
  std::error_code error;
  for (fs::path folder = fs::absolute(destination, error);; folder = folder.parent_path()) {
    struct statvfs drive {};
    if (::statvfs(folder.c_str(), &drive) == 0) return std::uint64_t{drive.f_bavail} * drive.f_frsize;
    if (!folder.has_relative_path()) return 0;
  }
}

}  // namespace

std::string backup_failure_text(std::string error, const fs::path& root, const fs::path& destination,
                                const BackupScope& scope) {
  if (error != system_error_text(ENOSPC) && error != system_error_text(EDQUOT)) return error;
  return no_room_text(backup_size(root, scope), free_space(destination));
}

}  // namespace zd::backup
