#include "archive/catalogue_snapshot.h"

#include "archive/catalogue_upkeep.h"
#include "archive/drives.h"
#include "archive/index_file.h"

namespace zd::archive {
namespace {

// index.json is replaced whole at every save and any other write moves its change time, so an equal stamp means
// the same content.
std::optional<FileStamp> stamp_of(const std::filesystem::path& root) { return file_stamp(root / kIndexFileName); }

}  // namespace

Result<CatalogueSnapshot> CatalogueSnapshot::take(const std::filesystem::path& root) {
  return take_with(root, snapshot_index);
}

Result<CatalogueSnapshot> CatalogueSnapshot::keep_up_and_take(const std::filesystem::path& root) {
  return take_with(root, keep_up_catalogue);
}

Result<CatalogueSnapshot> CatalogueSnapshot::take_with(const std::filesystem::path& root,
                                                       Result<ArchiveIndex> (*load)(const std::filesystem::path&)) {
  CatalogueSnapshot snapshot;
  // Taken before the load: an upkeep that saved reads as a change, and the next refresh reads the file again.
  snapshot.stamp_ = stamp_of(root);
  snapshot.saves_ = index_saves();
  auto index = load(root);
  if (!index) return fail(std::move(index.error()));
  snapshot.index_ = std::move(*index);
  return snapshot;
}

bool CatalogueSnapshot::unchanged(const std::filesystem::path& root) const {
  const std::optional<FileStamp> stamp = stamp_of(root);
  return stamp && stamp == stamp_ && index_saves() == saves_;
}

Status CatalogueSnapshot::refresh(const std::filesystem::path& root) {
  if (unchanged(root)) {
    refresh_archive_drives(index_.archives);
    return {};
  }
  const std::optional<FileStamp> stamp = stamp_of(root);
  const std::uint64_t saves = index_saves();
  auto index = snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  stamp_ = stamp;
  saves_ = saves;
  index_ = std::move(*index);
  return {};
}

Result<ArchiveIndex> CatalogueSnapshot::take_for_change(const std::filesystem::path& root) && {
  // A copy that needs a repair is read again by the load, which saves it repaired.
  if (!unchanged(root) || repair_loaded_index(index_)) return load_index(root);
  refresh_archive_drives(index_.archives);
  return std::move(index_);
}

}  // namespace zd::archive
