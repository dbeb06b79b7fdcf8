#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "thumbnail/picture_input.h"
#include "thumbnail/rgb_image.h"

namespace zd {

enum class ImageFormat { kJpeg, kPng, kGif };

// By the file name's extension, without regard to ASCII case: jpg and jpeg, png, gif. The content is not looked at.
std::optional<ImageFormat> image_format_from_extension(const std::filesystem::path& file);
// By the first bytes: the JPEG, PNG and GIF signatures.
std::optional<ImageFormat> image_format_from_content(std::span<const std::uint8_t> bytes);

// Decode the picture in `file` and hand its rows to `sink` as 8-bit RGB: the first image of a GIF on its logical
// screen, 16-bit PNG samples scaled to 8 bits, palette and grey expanded, alpha dropped without blending. False
// when the file is not a sound picture of the format, when its header shows that its decoded samples would need
// more than kDecodeMemoryLimit or that it is beyond the budgets of thumbnail_format.h (checked before any pixel is
// decoded), when a JPEG's scans go beyond theirs, or when the input stops (its deadline or byte limits).
// A JPEG beyond kJpegFullSizePixelBudget or kDecodeMemoryLimit is decoded at 1/8 of its size, which still covers its
// thumbnail; any other picture at its own size.
bool read_jpeg(PictureInput& input, RowSink& sink);
bool read_png(PictureInput& input, RowSink& sink);
bool read_gif(PictureInput& input, RowSink& sink);
bool read_image(PictureInput& input, ImageFormat format, RowSink& sink);
bool read_image(std::FILE* file, ImageFormat format, RowSink& sink, Deadline deadline);

}  // namespace zd
