#pragma once

#include <cstdint>
#include <vector>

namespace zd {

// 8-bit RGB pixels, rows from top to bottom, three bytes a pixel.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels{};
};

// Takes a picture's rows as a decoder delivers them. The decoders call these from frames that libjpeg or libpng
// may leave by longjmp, so they must not throw.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The picture's size, before any row; false stops the decoding.
  virtual bool begin(std::uint32_t width, std::uint32_t height) noexcept = 0;
  // Each row in turn, top to bottom: width x 3 bytes of RGB.
  virtual void row(const std::uint8_t* rgb) noexcept = 0;
};

}  // namespace zd
