#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// Lowercase hexadecimal text of the bytes.
std::string to_hex(std::span<const std::uint8_t> bytes);

// Two digits of either case per byte; nothing for any other text.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

}  // namespace zd
