#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "thumbnail/rgb_image.h"

namespace zd {

// The thumbnail JPEG of a picture (settings in thumbnail_format.h), or nothing when libjpeg fails.
std::optional<std::vector<std::uint8_t>> encode_thumbnail_jpeg(const RgbImage& image);

}  // namespace zd
