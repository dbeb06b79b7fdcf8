/*
 * Reads a package's thumbnail.jpg, capped at kStoredThumbnailMaxBytes and refusing a final link,
 * and answers its bytes only when thumbnail_version of them equals the version asked for; a failed
 * read or a mismatch answers nullopt.
 */
#include "archive/package_thumbnail.h"

#include "thumbnail/thumbnail_format.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/read_file.h"

namespace zd::archive {

std::optional<std::vector<std::uint8_t>> package_thumbnail(const std::filesystem::path& package_folder,
                                                           std::string_view version) {
  auto jpeg = read_file_bytes(package_folder / kThumbnailFileName, kStoredThumbnailMaxBytes, FinalLink::kRefuse);
  if (!jpeg || thumbnail_version(*jpeg) != version) return std::nullopt;
  return std::move(*jpeg);
}

}  // namespace zd::archive
