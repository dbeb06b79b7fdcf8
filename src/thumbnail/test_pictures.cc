/*
 * Makes test pictures and encodes them in memory: PNG through libpng's simplified write API, and
 * GIF through giflib with an output callback. decode_picture reads bytes back through the
 * program's own read_image, using a sink that collects rows into an RgbImage. Library failures
 * become exceptions through check, and these fail the calling test.
 */
#include "thumbnail/test_pictures.h"

#include <gif_lib.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "thumbnail/file_stream.h"
#include "thumbnail/image_readers.h"

namespace zd::testing {
namespace {

class CollectSink final : public RowSink {
 public:
  // Always accepts the size, and reserves room for every row so the appends in row do not
  // reallocate.
  bool begin(std::uint32_t width, std::uint32_t height) noexcept override {
    image.width = width;
    image.height = height;
    image.pixels.reserve(std::size_t{width} * height * 3);
    return true;
  }
  void row(const std::uint8_t* rgb) noexcept override {
    // Each row is width x 3 bytes, appended in the order read_image delivers them.
    image.pixels.insert(image.pixels.end(), rgb, rgb + std::size_t{image.width} * 3);
  }
  RgbImage image;
};

// giflib's output callback. UserData is the vector given to EGifOpen, and returning length reports
// every byte as written.
int append_output(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

RgbImage pattern_image(std::uint32_t width, std::uint32_t height) {
  RgbImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3)};
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = image.pixels.data() + (std::size_t{y} * width + x) * 3;
      // Channel values wrap modulo 256 in the cast: x = 40, y = 0 gives 280, stored as 24.
      pixel[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
      pixel[1] = static_cast<std::uint8_t>(x * 13 + y * 29 + 5);
      pixel[2] = static_cast<std::uint8_t>((x ^ y) * 11);
    }
  return image;
}

RgbImage solid_image(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbImage image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) image.pixels.insert(image.pixels.end(), {r, g, b});
  return image;
}

std::vector<std::uint8_t> png_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                    const void* samples, const void* colour_map, std::uint32_t colour_map_entries) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  image.colormap_entries = colour_map_entries;
  png_alloc_size_t size = 0;
  // The first call only measures the encoded size. The second writes it and may report fewer
  // bytes, so the vector is shrunk to fit. A stride of 0 means packed rows.
  check(png_image_write_get_memory_size(image, size, 0, samples, 0, colour_map) != 0, "png size");
  std::vector<std::uint8_t> bytes(size);
  check(png_image_write_to_memory(&image, bytes.data(), &size, 0, samples, 0, colour_map) != 0, "png write");
  bytes.resize(size);
  return bytes;
}

std::vector<std::uint8_t> png_bytes(const RgbImage& image) {
  return png_bytes(image.width, image.height, PNG_FORMAT_RGB, image.pixels.data());
}

std::vector<std::uint8_t> gif_bytes(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> palette,
                                    std::span<const GifFrame> frames) {
  std::vector<std::uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_output, &error);
  check(gif != nullptr, "gif open");
  // The palette holds three bytes a colour; a trailing partial colour is dropped by the division.
  const int entries = static_cast<int>(palette.size() / 3);
  ColorMapObject* map = GifMakeMapObject(entries, reinterpret_cast<const GifColorType*>(palette.data()));
  // Selects GIF89, which the graphics control extensions written below need.
  EGifSetGifVersion(gif, true);
  check(EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK, "gif screen");
  for (const GifFrame& frame : frames) {
    if (frame.transparent) {
      // Flag 0x01 marks the last byte as a valid transparent index; the two zero bytes are a zero
      // delay.
      const GifByteType control[4] = {0x01, 0, 0, *frame.transparent};
      check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK, "gif extension");
    }
    check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, nullptr) == GIF_OK,
          "gif image");
    std::vector<std::uint32_t> order;
    if (frame.interlaced) {
      // GIF's four interlace passes: rows 0, 8, 16...; 4, 12...; 2, 6...; then the odd rows. A
      // height of 5 gives the order 0, 4, 2, 1, 3.
      const std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t y = start[pass]; y < frame.height; y += step[pass]) order.push_back(y);
    } else {
      for (std::uint32_t y = 0; y < frame.height; ++y) order.push_back(y);
    }
    for (const std::uint32_t y : order) {
      // Indices are row-major, so row y spans frame.width entries from y x frame.width.
      std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                     frame.indices.begin() + (y + 1) * frame.width);
      check(EGifPutLine(gif, line.data(), frame.width) == GIF_OK, "gif line");
    }
  }
  check(EGifCloseFile(gif, &error) == GIF_OK, "gif close");
  GifFreeMapObject(map);
  return out;
}

std::optional<RgbImage> decode_picture(std::span<const std::uint8_t> bytes) {
  // The format comes from the bytes themselves, since there is no file name to go by.
  const std::optional<ImageFormat> format = image_format_from_content(bytes);
  const FileStream stream = stream_of(bytes);
  CollectSink sink;
  // However long a busy machine takes.
  if (!format || stream == nullptr || !read_image(stream.get(), *format, sink, Deadline::max())) return std::nullopt;
  return std::move(sink.image);
}

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Creates the parent folders first and truncates any earlier file; check after the write catches
  // a failed open or write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  check(static_cast<bool>(out), "write");
}

}  // namespace zd::testing
