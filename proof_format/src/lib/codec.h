#pragma once

// Hexadecimal and base64 texts of byte strings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace proof_format {

std::string hex_lower(std::span<const std::uint8_t> bytes);

// Digits of either case, two per byte; nothing for any other text.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

// Standard base64 (+ and /) with = padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Standard base64 that is exactly what base64_encode writes: padding required, no white space, no stray
// bits in the last character.
std::optional<std::vector<std::uint8_t>> base64_decode_strict(std::string_view text);

// base64url (- and _) without padding.
std::string base64url_unpadded(std::span<const std::uint8_t> bytes);

}  // namespace proof_format
