#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "thumbnail/image_readers.h"

namespace zd {

// The thumbnail JPEG of an image file: decoded by the decoder its extension names, fitted within 760x760 (pixels
// unchanged when the fitted size is its own), encoded. Nothing when any step fails.
std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(const std::filesystem::path& file);

// The same steps for a picture already open.
std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(std::FILE* file, ImageFormat format);

}  // namespace zd
