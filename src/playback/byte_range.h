#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace zd {

// One range of a file, both ends included.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  bool operator==(const ByteRange&) const = default;
};

struct NoRange {
  bool operator==(const NoRange&) const = default;
};
struct UnusableRange {
  bool operator==(const UnusableRange&) const = default;
};

using RangeRequest = std::variant<NoRange, ByteRange, UnusableRange>;

// Reads a Range value for a file of `size` bytes: only the single "bytes=first-" and "bytes=first-last" forms are
// served (last capped at the file's end); suffix ranges and lists are unusable. The value must be valid UTF-8.
RangeRequest parse_byte_range(std::optional<std::string_view> value, std::uint64_t size);

}  // namespace zd
