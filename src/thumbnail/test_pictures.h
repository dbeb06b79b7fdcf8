#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "thumbnail/rgb_image.h"

namespace zd::testing {

// A picture whose every sample differs from its neighbours, so a misplaced row or column shows.
RgbImage pattern_image(std::uint32_t width, std::uint32_t height);
RgbImage solid_image(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// PNG files through libpng's simplified writer: `format` is one of its PNG_FORMAT_* values; `samples` hold the
// rows (16-bit samples for PNG_FORMAT_FLAG_LINEAR, indices with a colour map for PNG_FORMAT_FLAG_COLORMAP).
std::vector<std::uint8_t> png_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                    const void* samples, const void* colour_map = nullptr,
                                    std::uint32_t colour_map_entries = 0);
std::vector<std::uint8_t> png_bytes(const RgbImage& image);

// One image of a GIF: its place on the screen, its palette indices row by row, and whether it is stored interlaced.
struct GifFrame {
  std::uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices{};
  bool interlaced = false;
  std::optional<std::uint8_t> transparent{};  // written in a graphic control extension before the image
};
// A GIF with a global palette of RGB triples (a power of two entries, at least 2).
std::vector<std::uint8_t> gif_bytes(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> palette,
                                    std::span<const GifFrame> frames);

// The picture the bytes decode to by the project's readers, told by content; none when they do not decode.
std::optional<RgbImage> decode_picture(std::span<const std::uint8_t> bytes);

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace zd::testing
