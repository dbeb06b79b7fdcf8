#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zd {

inline constexpr std::string_view kJpegDataUrlPrefix = "data:image/jpeg;base64,";

// "data:image/jpeg;base64," and the bytes in standard base64 with padding, without line breaks.
std::string jpeg_data_url(std::span<const std::uint8_t> bytes);

// The JPEG bytes of a data URL that jpeg_data_url makes from them again to the byte; anything else (another type,
// other base64 spelling) has none, so that a thumbnail kept as a file gives back the very text it came from.
std::optional<std::vector<std::uint8_t>> jpeg_of_data_url(std::string_view data_url);

}  // namespace zd
