/*
 * Chooses a picture's format from the file extension or from the signature bytes at the start,
 * then hands decoding to that format's reader. The FILE overload wraps the stream in a
 * PictureInput carrying the deadline. Every read made by the chosen reader is then bounded by that
 * deadline and by the input's byte limits.
 */
#include "thumbnail/image_readers.h"

#include <algorithm>
#include <array>
#include <string>

#include "util/file_extension.h"

namespace zd {

std::optional<ImageFormat> image_format_from_extension(const std::filesystem::path& file) {
  const std::string extension = lowercase_extension(file);
  if (extension == "jpg" || extension == "jpeg") return ImageFormat::kJpeg;
  if (extension == "png") return ImageFormat::kPng;
  if (extension == "gif") return ImageFormat::kGif;
  return std::nullopt;
}

std::optional<ImageFormat> image_format_from_content(std::span<const std::uint8_t> bytes) {
  // A span shorter than the signature matches nothing, so empty or truncated bytes are never read
  // past their end.
  const auto starts_with = [&](std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
  };
  static constexpr std::array<std::uint8_t, 3> kJpeg{0xFF, 0xD8, 0xFF};
  static constexpr std::array<std::uint8_t, 8> kPng{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr std::array<std::uint8_t, 6> kGif87{'G', 'I', 'F', '8', '7', 'a'};
  static constexpr std::array<std::uint8_t, 6> kGif89{'G', 'I', 'F', '8', '9', 'a'};
  if (starts_with(kJpeg)) return ImageFormat::kJpeg;
  if (starts_with(kPng)) return ImageFormat::kPng;
  if (starts_with(kGif87) || starts_with(kGif89)) return ImageFormat::kGif;
  return std::nullopt;
}

bool read_image(PictureInput& input, ImageFormat format, RowSink& sink) {
  switch (format) {
    case ImageFormat::kJpeg:
      return read_jpeg(input, sink);
    case ImageFormat::kPng:
      return read_png(input, sink);
    case ImageFormat::kGif:
      return read_gif(input, sink);
  }
  // Reached only for a value outside the three enumerators; it is refused.
  return false;
}

bool read_image(std::FILE* file, ImageFormat format, RowSink& sink, Deadline deadline) {
  PictureInput input(file, deadline);
  return read_image(input, format, sink);
}

}  // namespace zd
