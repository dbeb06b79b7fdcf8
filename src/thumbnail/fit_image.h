#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "thumbnail/image_readers.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {

// The thumbnail JPEG of an image file: decoded by the decoder its extension names, fitted within 760x760 (pixels
// unchanged when the fitted size is its own), encoded. Nothing when any step fails or the deadline passes first.
std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(
    const std::filesystem::path& file, Deadline deadline = std::chrono::steady_clock::now() + kImageTimeLimit);

// The same steps for a picture already open.
std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(
    std::FILE* file, ImageFormat format, Deadline deadline = std::chrono::steady_clock::now() + kImageTimeLimit);

}  // namespace zd
