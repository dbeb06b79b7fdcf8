/*
 * Draws the square placeholder of a media kind in three layers: the background, then a one-pixel
 * frame, then the kind's letter as kBlock-sized squares. All of its geometry and colours come from
 * the placeholder constants. is_placeholder_thumbnail decodes stored bytes through read_image into
 * a SizeSink, which keeps only the dimensions. A thumbnail is therefore judged by its size alone,
 * never by its pixels.
 */
#include "thumbnail/placeholder.h"

#include <optional>

#include "thumbnail/file_stream.h"
#include "thumbnail/image_readers.h"

namespace zd {
namespace {

void paint(RgbImage& image, std::uint32_t x, std::uint32_t y, placeholder::Rgb colour) {
  // Pixels are row-major RGB triples with no bounds check, so callers keep x below width and y
  // below height.
  std::uint8_t* pixel = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
}

// Notes the size and lets the rows pass.
class SizeSink final : public RowSink {
 public:
  bool begin(std::uint32_t width, std::uint32_t height) noexcept override {
    width_ = width;
    height_ = height;
    return true;
  }
  void row(const std::uint8_t*) noexcept override {}
  bool has_placeholder_size() const { return width_ == placeholder::kSize && height_ == placeholder::kSize; }

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace

const placeholder::Letter& placeholder_letter(std::string_view media_kind) {
  if (media_kind == "video") return placeholder::kVideoLetter;
  if (media_kind == "audio") return placeholder::kAudioLetter;
  if (media_kind == "image") return placeholder::kImageLetter;
  if (media_kind == "pdf") return placeholder::kPdfLetter;
  return placeholder::kDocumentLetter;
}

RgbImage draw_placeholder(std::string_view media_kind) {
  using namespace placeholder;
  RgbImage image{kSize, kSize, std::vector<std::uint8_t>(std::size_t{kSize} * kSize * 3)};
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) paint(image, x, y, kBackground);
  // Each step paints one pixel on each of the four sides, tracing the outline from kFrameLow to
  // kFrameHigh inclusive; the corners are painted twice.
  for (std::uint32_t i = kFrameLow; i <= kFrameHigh; ++i) {
    paint(image, i, kFrameLow, kFrame);
    paint(image, i, kFrameHigh, kFrame);
    paint(image, kFrameLow, i, kFrame);
    paint(image, kFrameHigh, i, kFrame);
  }
  const Letter& letter = placeholder_letter(media_kind);
  for (std::uint32_t row = 0; row < kLetterRows; ++row)
    for (std::uint32_t column = 0; column < kLetterColumns; ++column) {
      // Each '1' in the grid lights a kBlock-by-kBlock square offset from kLetterLeft and
      // kLetterTop; anything else leaves the background.
      if (letter[row][column] != '1') continue;
      for (std::uint32_t y = 0; y < kBlock; ++y)
        for (std::uint32_t x = 0; x < kBlock; ++x)
          paint(image, kLetterLeft + column * kBlock + x, kLetterTop + row * kBlock + y, kLetter);
    }
  return image;
}

bool is_placeholder_thumbnail(std::span<const std::uint8_t> bytes) {
  const std::optional<ImageFormat> format = image_format_from_content(bytes);
  const FileStream stream = stream_of(bytes);
  SizeSink sink;
  const Deadline deadline = std::chrono::steady_clock::now() + kImageTimeLimit;
  // Failing to tell the format, open a stream or decode all count as a placeholder.
  if (!format || stream == nullptr || !read_image(stream.get(), *format, sink, deadline)) return true;
  return sink.has_placeholder_size();
}

}  // namespace zd
