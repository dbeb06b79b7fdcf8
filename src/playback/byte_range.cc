/*
 * Turns a Range header value into one inclusive byte range of a file, or into a verdict that none
 * was asked for or none can be served. The value is trimmed and must start with the unit. It is
 * split at its first dash, each side goes through parse_position, and the end is capped at the
 * last byte.
 */
#include "playback/byte_range.h"

#include <charconv>

#include "base/utf8.h"

namespace zd {
namespace {

constexpr std::string_view kUnit = "bytes=";

// An optional "+" and decimal digits only, within 64 bits.
std::optional<std::uint64_t> parse_position(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // An empty start is rejected, so a suffix form such as "bytes=-100" is unusable.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

RangeRequest parse_byte_range(std::optional<std::string_view> value, std::uint64_t size) {
  if (!value) return NoRange{};
  const std::string_view text = trim_unicode_space(*value);
  if (!text.starts_with(kUnit)) return UnusableRange{};
  const std::string_view rest = text.substr(kUnit.size());
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return UnusableRange{};

  const auto first = parse_position(rest.substr(0, dash));
  // A start at or past the end is unusable, so a file of size 0 never gets a range, and size - 1
  // below cannot wrap.
  if (!first || *first >= size) return UnusableRange{};
  std::uint64_t last = size - 1;
  if (const std::string_view last_text = rest.substr(dash + 1); !last_text.empty()) {
    const auto parsed = parse_position(last_text);
    if (!parsed) return UnusableRange{};
    // For size 1000, "bytes=990-5000" gives 990 to 999.
    last = std::min(*parsed, size - 1);
  }
  if (last < *first) return UnusableRange{};
  return ByteRange{*first, last};
}

}  // namespace zd
