#include "shell/thumbnail_request.h"

#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd {
namespace {

constexpr std::string_view kAddressPrefix = "thumbnail://localhost/";
// The store's own thumbnails are a few hundred kilobytes at most.
constexpr std::size_t kMaxThumbnailBytes = 16u << 20;

}  // namespace

std::optional<std::string> thumbnail_asset_id(std::string_view uri) {
  if (!uri.starts_with(kAddressPrefix)) return std::nullopt;
  std::string_view id = uri.substr(kAddressPrefix.size());
  id = id.substr(0, id.find_first_of("?#"));
  if (!is_safe_id(id)) return std::nullopt;
  return std::string(id);
}

std::filesystem::path stored_thumbnail_file(const std::filesystem::path& archive_root, std::string_view asset_id) {
  return archive_root / "thumbnails" / (std::string(asset_id) + ".jpg");
}

Result<std::vector<std::uint8_t>> requested_thumbnail(std::string_view uri, const std::filesystem::path& archive_root) {
  const auto id = thumbnail_asset_id(uri);
  if (!id) return fail("The thumbnail is not in this Archive.");
  // The program only ever renames files into the store, so a link there is none of its own.
  return read_file_bytes(stored_thumbnail_file(archive_root, *id), kMaxThumbnailBytes, FinalLink::kRefuse);
}

}  // namespace zd
