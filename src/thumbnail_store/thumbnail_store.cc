#include "thumbnail_store/thumbnail_store.h"

#include "base/system_error.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd {

Result<std::filesystem::path> stored_thumbnail_path(const std::filesystem::path& archive_root,
                                                    std::string_view asset_id) {
  if (!is_safe_id(asset_id)) return fail(std::string(kThumbnailNotStoredText));
  return archive_root / kThumbnailFolderName / (std::string(asset_id) + ".jpg");
}

std::string thumbnail_version(std::span<const std::uint8_t> jpeg) { return sha256_hex(jpeg).substr(0, 16); }

Result<std::string> write_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id,
                                           std::span<const std::uint8_t> jpeg, ThumbnailFlush flush) {
  auto path = stored_thumbnail_path(archive_root, asset_id);
  if (!path) return fail(std::move(path.error()));
  const Status written =
      flush == ThumbnailFlush::kNow ? write_atomic(*path, jpeg) : write_atomic_unflushed(*path, jpeg);
  if (!written) return fail(written.error());
  return thumbnail_version(jpeg);
}

Result<std::vector<std::uint8_t>> read_stored_thumbnail(const std::filesystem::path& archive_root,
                                                        std::string_view asset_id, std::string_view version) {
  auto path = stored_thumbnail_path(archive_root, asset_id);
  if (!path) return fail(std::move(path.error()));
  // The program only ever renames files into the store, so a link there is none of its own.
  auto jpeg = read_file_bytes(*path, kStoredThumbnailMaxBytes, FinalLink::kRefuse);
  if (jpeg && thumbnail_version(*jpeg) != version) return fail(std::string(kThumbnailNotStoredText));
  return jpeg;
}

Status remove_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id) {
  auto path = stored_thumbnail_path(archive_root, asset_id);
  if (!path) return fail(std::move(path.error()));
  std::error_code error;
  std::filesystem::remove(*path, error);
  if (error) return fail(system_error_text(error));
  return {};
}

std::string thumbnail_address(std::string_view asset_id, std::string_view version) {
  std::string address;
  address.reserve(kThumbnailAddressPrefix.size() + asset_id.size() + 3 + version.size());
  address.append(kThumbnailAddressPrefix).append(asset_id).append("?v=").append(version);
  return address;
}

}  // namespace zd
