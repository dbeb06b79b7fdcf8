#include "archive/catalogue_snapshot.h"

#include <sys/stat.h>

#include "archive/drives.h"
#include "archive/index_file.h"

namespace zd::archive {
namespace {

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::optional<IndexStamp> stamp_of(const std::filesystem::path& root) {
  struct stat info {};
  if (::stat((root / kIndexFileName).c_str(), &info) != 0) return std::nullopt;
  return IndexStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

}  // namespace

bool IndexStamp::operator==(const IndexStamp& other) const {
  return device == other.device && inode == other.inode && size == other.size && same_time(modified, other.modified) &&
         same_time(changed, other.changed);
}

Result<CatalogueSnapshot> CatalogueSnapshot::take(const std::filesystem::path& root) {
  CatalogueSnapshot snapshot;
  snapshot.stamp_ = stamp_of(root);
  auto index = snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  snapshot.index_ = std::move(*index);
  return snapshot;
}

Status CatalogueSnapshot::refresh(const std::filesystem::path& root) {
  const std::optional<IndexStamp> stamp = stamp_of(root);
  if (stamp && stamp == stamp_) {
    refresh_archive_drives(index_.archives);
    return {};
  }
  auto index = snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  stamp_ = stamp;
  index_ = std::move(*index);
  return {};
}

}  // namespace zd::archive
