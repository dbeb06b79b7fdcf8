/*
 * Walks the folder with nftw and deletes it bottom-up: FTW_DEPTH hands each folder over only after
 * its contents, so rmdir meets it empty, and every failure is ignored.
 */
#include "backup/same_drive_removal.h"

#include <ftw.h>
#include <unistd.h>

namespace zd::backup {
namespace {

constexpr int kOpenFolders = 16;

int remove_entry(const char* path, const struct stat*, int kind, struct FTW*) {
  if (kind == FTW_DP) {
    (void)::rmdir(path);
  } else {
    (void)::unlink(path);
  }
  // Returning 0 keeps the walk going after a failed removal.
  return 0;
}

}  // namespace

void remove_on_same_drive(const std::filesystem::path& folder) {
  (void)::nftw(folder.c_str(), remove_entry, kOpenFolders, FTW_PHYS | FTW_MOUNT | FTW_DEPTH);
}

}  // namespace zd::backup
