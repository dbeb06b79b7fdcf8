#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "archive/records.h"
#include "base/file_stamp.h"
#include "base/result.h"

namespace zd::archive {

// A read-only copy of the catalogue that is read again only when index.json changed since: a catalogue with
// thumbnails is a hundred megabytes, and a listing looks at it three times.
class CatalogueSnapshot {
 public:
  static Result<CatalogueSnapshot> take(const std::filesystem::path& root);
  // The same of the catalogue after its upkeep (catalogue_upkeep.h), for the listing.
  static Result<CatalogueSnapshot> keep_up_and_take(const std::filesystem::path& root);

  // Brings the copy up to date with index.json: snapshot_index when the file changed, else only the drive flags
  // worked out afresh. A failed load answers its text and leaves the copy as it was.
  Status refresh(const std::filesystem::path& root);

  // With INDEX_LOCK held, for a change prepared before the lock was taken: the catalogue load_index would answer
  // now, which is this copy itself (its drive flags worked out afresh) while index.json is unchanged since it was
  // read, else a load. The copy is used up.
  Result<ArchiveIndex> take_for_change(const std::filesystem::path& root) &&;

  const ArchiveIndex& index() const { return index_; }
  // The copy itself, for work that uses it up.
  ArchiveIndex take() && { return std::move(index_); }

 private:
  static Result<CatalogueSnapshot> take_with(const std::filesystem::path& root,
                                             Result<ArchiveIndex> (*load)(const std::filesystem::path&));

  // Nothing was saved since the copy was read, by this process or, as far as the file's stamp tells, another.
  bool unchanged(const std::filesystem::path& root) const;

  // Both taken before the load, so that a change during the load reads as a change.
  std::optional<FileStamp> stamp_;
  std::uint64_t saves_ = 0;
  ArchiveIndex index_;
};

}  // namespace zd::archive
