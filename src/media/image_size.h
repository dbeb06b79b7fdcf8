#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace zd::media {

// The pixel size an image header declares (no orientation applied).
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Each reads one header of an open file; none when it is not there or cannot be read.
std::optional<PixelSize> png_size(int fd);   // the IHDR chunk
std::optional<PixelSize> jpeg_size(int fd);  // the first frame header within the first 16 MiB
std::optional<PixelSize> gif_size(int fd);   // the logical screen descriptor

// The size by the path's extension (already ASCII-lowercased): "png" and "apng", "jpg", "jpeg" and "jfif",
// "gif"; none for every other extension and when the file cannot be opened.
std::optional<PixelSize> image_size(const std::filesystem::path& path, std::string_view extension);

}  // namespace zd::media
