#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

// Standard alphabet (+ and /) with = padding, no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);
// Strict: padding required, no white space, no stray bits in the last character.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// URL alphabet (- and _) without padding.
std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);

}  // namespace zd
