#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd {

// How the asset scheme answers a file of `size` bytes for a request's Range header: the whole file, one range of it
// (media elements seek this way), or 416 for a range it does not serve.
struct AssetRangeAnswer {
  int status = 200;
  std::string_view reason = "OK";
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string content_range{};  // empty: no Content-Range header

  bool operator==(const AssetRangeAnswer&) const = default;
};

AssetRangeAnswer answer_asset_range(std::optional<std::string_view> range, std::uint64_t size);

}  // namespace zd
