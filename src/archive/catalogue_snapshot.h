#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Which index.json a catalogue was read from: the file is replaced whole at every save and any other write moves
// its change time, so an equal stamp means the same content.
struct IndexStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  bool operator==(const IndexStamp& other) const;
};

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
  std::optional<IndexStamp> stamp_;  // taken before the load, so a change during the load reads as a change
  ArchiveIndex index_;
};

}  // namespace zd::archive
