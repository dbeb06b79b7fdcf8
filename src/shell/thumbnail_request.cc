/*
 * Turns a thumbnail address into an asset id and a version, then asks the thumbnail store for that
 * version. A bad address and a refusal from the store both come back as a failed Result.
 */
#include "shell/thumbnail_request.h"

#include "thumbnail_store/thumbnail_store.h"
#include "util/safe_id.h"

namespace zd {
namespace {

// The value of the query entry "v", if any.
std::string_view version_in_query(std::string_view query) {
  // Walks the '&'-separated entries and takes the first whose name is v: for "x=1&v=9f", "x=1" is
  // skipped and "9f" is answered. An entry "v" without '=' does not match.
  while (!query.empty()) {
    const std::size_t end = query.find('&');
    const std::string_view entry = query.substr(0, end);
    if (entry.starts_with("v=")) return entry.substr(2);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

std::optional<ThumbnailAddress> parse_thumbnail_address(std::string_view uri) {
  if (!uri.starts_with(kThumbnailAddressPrefix)) return std::nullopt;
  std::string_view rest = uri.substr(kThumbnailAddressPrefix.size());
  // The fragment is cut before the query is looked for, so "a1B2#frag?v=1" gives id "a1B2" and no
  // version.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t query = rest.find('?');
  const std::string_view id = rest.substr(0, query);
  // The tests show that empty, "..", "a/b", "a.jpg" and 65-character ids are refused here.
  if (!is_safe_id(id)) return std::nullopt;
  const std::string_view version = query == std::string_view::npos ? "" : version_in_query(rest.substr(query + 1));
  return ThumbnailAddress{std::string(id), std::string(version)};
}

Result<std::vector<std::uint8_t>> requested_thumbnail(std::string_view uri, const std::filesystem::path& archive_root) {
  const auto address = parse_thumbnail_address(uri);
  // An address that does not parse answers the same text as a thumbnail that is not stored.
  if (!address) return fail(std::string(kThumbnailNotStoredText));
  return read_stored_thumbnail(archive_root, address->asset_id, address->version);
}

}  // namespace zd
