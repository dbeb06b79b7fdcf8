#pragma once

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

  // Brings the copy up to date with index.json: snapshot_index when the file changed, else only the drive flags
  // worked out afresh. A failed load answers its text and leaves the copy as it was.
  Status refresh(const std::filesystem::path& root);

  const ArchiveIndex& index() const { return index_; }

 private:
  std::optional<FileStamp> stamp_;  // taken before the load, so a change during the load reads as a change
  ArchiveIndex index_;
};

}  // namespace zd::archive
