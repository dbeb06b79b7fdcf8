#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "thumbnail/rgb_image.h"

namespace zd {

enum class ImageFormat { kJpeg, kPng, kGif };

// By the file name's extension, without regard to ASCII case: jpg and jpeg, png, gif. The content is not looked at.
std::optional<ImageFormat> image_format_from_extension(const std::filesystem::path& file);
// By the first bytes: the JPEG, PNG and GIF signatures.
std::optional<ImageFormat> image_format_from_content(std::span<const std::uint8_t> bytes);

// Decode the picture in `file` and hand its rows to `sink` as 8-bit RGB: the first image of a GIF on its logical
// screen, 16-bit PNG samples scaled to 8 bits, palette and grey expanded, alpha dropped without blending. False
// when the file is not a sound picture of the format, or when its header shows that its decoded samples would need
// more than kDecodeMemoryLimit (checked before any pixel is decoded).
bool read_jpeg(std::FILE* file, RowSink& sink);
bool read_png(std::FILE* file, RowSink& sink);
bool read_gif(std::FILE* file, RowSink& sink);
bool read_image(std::FILE* file, ImageFormat format, RowSink& sink);

}  // namespace zd
