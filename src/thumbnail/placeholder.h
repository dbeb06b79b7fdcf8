#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "thumbnail/rgb_image.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {

// The letter of a media kind, compared exactly: V video, A audio, I image, P pdf, D any other text.
const placeholder::Letter& placeholder_letter(std::string_view media_kind);

// The 380x380 placeholder picture of a media kind.
RgbImage draw_placeholder(std::string_view media_kind);

// True when the bytes (JPEG, PNG or GIF, told by their content) are not a decodable picture, or decode to exactly
// the placeholder's size.
bool is_placeholder_thumbnail(std::span<const std::uint8_t> bytes);

}  // namespace zd
