/*
 * Turns the parsed Range header into a status, the byte window to send and the Content-Range text
 * for a file of known size.
 */
#include "shell/asset_range.h"

#include <variant>

#include "playback/byte_range.h"

namespace zd {

AssetRangeAnswer answer_asset_range(std::optional<std::string_view> range, std::uint64_t size) {
  const RangeRequest request = parse_byte_range(range, size);
  if (std::holds_alternative<NoRange>(request)) return {200, "OK", 0, size, {}};
  // The length counts both ends, so "bytes=500-599" gives offset 500 and length 100.
  if (const auto* wanted = std::get_if<ByteRange>(&request)) {
    return {206, "Partial Content", wanted->first, wanted->last - wanted->first + 1,
            "bytes " + std::to_string(wanted->first) + "-" + std::to_string(wanted->last) + "/" + std::to_string(size)};
  }
  return {416, "Range Not Satisfiable", 0, 0, "bytes */" + std::to_string(size)};
}

}  // namespace zd
