#include "archive/catalogue_snapshot.h"

#include "archive/drives.h"
#include "archive/index_file.h"

namespace zd::archive {
namespace {

// index.json is replaced whole at every save and any other write moves its change time, so an equal stamp means
// the same content.
std::optional<FileStamp> stamp_of(const std::filesystem::path& root) { return file_stamp(root / kIndexFileName); }

}  // namespace

Result<CatalogueSnapshot> CatalogueSnapshot::take(const std::filesystem::path& root) {
  CatalogueSnapshot snapshot;
  snapshot.stamp_ = stamp_of(root);
  auto index = snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  snapshot.index_ = std::move(*index);
  return snapshot;
}

Status CatalogueSnapshot::refresh(const std::filesystem::path& root) {
  const std::optional<FileStamp> stamp = stamp_of(root);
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
