/*
 * Turns an image file into a thumbnail JPEG in one pass. The reader for the chosen format pushes
 * decoded RGB rows into a FitSink, which either copies them into an image of the original size or
 * feeds them to a TriangleResampler, and the result is then encoded. The path overload picks the
 * format from the extension and opens the file before doing the same. take_result is called only
 * once the reader has reported success.
 */
#include "thumbnail/fit_image.h"

#include <cstring>
#include <new>

#include "thumbnail/file_stream.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/triangle_resampler.h"

namespace zd {
namespace {

// Fits the picture while it is decoded: a picture that keeps its size is copied, any other resampled row by row.
class FitSink final : public RowSink {
 public:
  bool begin(std::uint32_t width, std::uint32_t height) noexcept override {
    const PixelSize size{width, height};
    const PixelSize fitted = fit_within_thumbnail_box(size);
    try {
      // The fitted size decides the path: 760x760 fits to itself and is copied, while 100x50 fits
      // to 760x380 and is resampled.
      if (fitted == size)
        unchanged_ = RgbImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
      else
        resampler_.emplace(size, fitted);
    } catch (const std::bad_alloc&) {
      // begin is noexcept, so a failed allocation must become false here, which makes the reader
      // and the whole fit fail instead of ending the program.
      return false;
    }
    return true;
  }

  void row(const std::uint8_t* rgb) noexcept override {
    if (resampler_) {
      resampler_->add_row(rgb);
      return;
    }
    const std::size_t stride = std::size_t{unchanged_.width} * 3;
    // next_row_ counts stored rows, so each call writes width*3 bytes just after the previous row.
    std::memcpy(unchanged_.pixels.data() + next_row_++ * stride, rgb, stride);
  }

  RgbImage take_result() { return resampler_ ? resampler_->take_result() : std::move(unchanged_); }

 private:
  std::optional<TriangleResampler> resampler_;
  RgbImage unchanged_;
  std::size_t next_row_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(std::FILE* file, ImageFormat format, Deadline deadline) {
  FitSink sink;
  if (!read_image(file, format, sink, deadline)) return std::nullopt;
  return encode_thumbnail_jpeg(sink.take_result());
}

std::optional<std::vector<std::uint8_t>> fit_image_to_jpeg(const std::filesystem::path& file, Deadline deadline) {
  const std::optional<ImageFormat> format = image_format_from_extension(file);
  if (!format) return std::nullopt;
  const FileStream stream = open_regular_file(file, Links::kFollow);
  if (stream == nullptr) return std::nullopt;
  return fit_image_to_jpeg(stream.get(), *format, deadline);
}

}  // namespace zd
