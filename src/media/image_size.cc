#include "media/image_size.h"

#include <array>

#include "media/header_bytes.h"
#include "media/media_format.h"

namespace zd::media {
namespace {

// Markers that stand alone, without a length: TEM, RSTn and a repeated start of image.
bool is_standalone_marker(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

// SOF0-SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

std::optional<PixelSize> png_size(int fd) {
  std::array<std::uint8_t, kPngHeaderBytes> header;
  if (!read_exact_at(fd, 0, header)) return std::nullopt;
  if (!has_tag(header.data(), kPngSignature) || !has_tag(header.data() + kPngChunkTypeOffset, kPngHeaderChunk))
    return std::nullopt;
  return PixelSize{be32(header.data() + kPngWidthOffset), be32(header.data() + kPngHeightOffset)};
}

std::optional<PixelSize> gif_size(int fd) {
  std::array<std::uint8_t, kGifHeaderBytes> header;
  if (!read_exact_at(fd, 0, header)) return std::nullopt;
  if (!has_tag(header.data(), kGifMagic87) && !has_tag(header.data(), kGifMagic89)) return std::nullopt;
  return PixelSize{le16(header.data() + kGifWidthOffset), le16(header.data() + kGifHeightOffset)};
}

// Walks the marker segments from the start of image, seeking over each body by its length.
std::optional<PixelSize> jpeg_size(int fd) {
  std::array<std::uint8_t, 2> start;
  if (!read_exact_at(fd, 0, start) || start[0] != kJpegMarkerPrefix || start[1] != kJpegStartOfImage) {
    return std::nullopt;
  }
  std::uint64_t at = 2;
  for (std::uint32_t step = 0; step < kMaxWalkSteps && at < kJpegFrameSearchBytes; ++step) {
    std::array<std::uint8_t, 4> marker;  // 0xFF, the marker, and the segment length when it has one
    if (!read_exact_at(fd, at, std::span(marker).first(2)) || marker[0] != kJpegMarkerPrefix) return std::nullopt;
    const std::uint8_t code = marker[1];
    if (code == kJpegMarkerPrefix) {  // a fill byte before the marker
      at += 1;
      continue;
    }
    if (is_standalone_marker(code)) {
      at += 2;
      continue;
    }
    if (code == kJpegEndOfImage || code == kJpegStartOfScan) return std::nullopt;
    if (!read_exact_at(fd, at + 2, std::span(marker).last(2))) return std::nullopt;
    const std::uint16_t length = be16(marker.data() + 2);  // counts itself, not the marker
    if (length < 2) return std::nullopt;
    if (is_frame_header(code)) {
      std::array<std::uint8_t, 5> frame;  // precision, height, width
      if (length < 2 + frame.size() || !read_exact_at(fd, at + 4, frame)) return std::nullopt;
      return PixelSize{be16(frame.data() + 3), be16(frame.data() + 1)};
    }
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<PixelSize> image_size(const std::filesystem::path& path, std::string_view extension) {
  std::optional<PixelSize> (*reader)(int) = nullptr;
  if (extension == "png" || extension == "apng") {
    reader = png_size;
  } else if (extension == "jpg" || extension == "jpeg" || extension == "jfif") {
    reader = jpeg_size;
  } else if (extension == "gif") {
    reader = gif_size;
  } else {
    return std::nullopt;
  }
  const auto file = open_for_headers(path);
  if (!file.valid()) return std::nullopt;
  return reader(file.get());
}

}  // namespace zd::media
