#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/huge_pages.h"
#include "thumbnail/image_readers.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// giflib's every read, the LZW decoder's and the skipping of extensions alike: a short one fails the picture.
int read_gif_input(GifFileType* gif, GifByteType* into, int length) {
  return static_cast<int>(static_cast<PictureInput*>(gif->UserData)->read(into, static_cast<std::size_t>(length)));
}

// Reads records up to the first image's descriptor, skipping extensions; false at the end of the file or on damage.
bool find_first_image(GifFileType* gif) {
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    while (block != nullptr)
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  }
}

// The rows of the image in the order the file stores them.
std::vector<std::uint32_t> stored_row_order(std::uint32_t height, bool interlaced) {
  std::vector<std::uint32_t> order;
  order.reserve(height);
  if (!interlaced) {
    for (std::uint32_t y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr std::uint32_t kStart[] = {0, 4, 2, 1};
  constexpr std::uint32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (std::uint32_t y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  return order;
}

// Whether a picture of this size may be held whole, as RGB. Well within kDecodeMemoryLimit even as RGBA, the form
// a GIF decodes to.
bool within_budget(std::uint64_t width, std::uint64_t height) { return width * height * 3 <= kHeldBytesBudget; }

// The logical screen as RGB rows, top to bottom; a large one on huge pages, which are quicker to fault in.
struct Canvas {
  std::uint32_t width;
  std::uint32_t height;
  HugePageBuffer pixels;
  std::uint8_t* row(std::uint64_t y) const { return pixels.bytes().data() + y * width * 3; }
};

// The first image drawn on a black canvas of the logical screen's size. Its transparent colour keeps its palette
// colour (alpha is dropped without blending); indices beyond the palette stay black. The image may be no larger
// than the canvas may.
bool draw_first_image(GifFileType* gif, const Canvas& canvas, PictureInput& input) {
  const GifImageDesc& image = gif->Image;
  const ColorMapObject* palette = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
  if (palette == nullptr || image.Width < 0 || image.Height < 0) return false;
  const auto width = static_cast<std::uint32_t>(image.Width);
  if (!within_budget(width, static_cast<std::uint32_t>(image.Height))) return false;
  std::vector<GifPixelType> line(width);
  for (const std::uint32_t y : stored_row_order(static_cast<std::uint32_t>(image.Height), image.Interlace)) {
    if (input.late()) return false;
    if (width > 0 && DGifGetLine(gif, line.data(), image.Width) != GIF_OK) return false;
    const std::uint64_t canvas_y = std::uint64_t{static_cast<std::uint32_t>(image.Top)} + y;
    if (canvas_y >= canvas.height) continue;
    std::uint8_t* out = canvas.row(canvas_y);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint64_t canvas_x = std::uint64_t{static_cast<std::uint32_t>(image.Left)} + x;
      if (canvas_x >= canvas.width || line[x] >= palette->ColorCount) continue;
      const GifColorType colour = palette->Colors[line[x]];
      out[canvas_x * 3] = colour.Red;
      out[canvas_x * 3 + 1] = colour.Green;
      out[canvas_x * 3 + 2] = colour.Blue;
    }
  }
  return !input.stopped();
}

}  // namespace

bool read_gif(PictureInput& input, RowSink& sink) {
  int error = 0;
  const GifFile gif(DGifOpen(&input, read_gif_input, &error));
  if (gif == nullptr || gif->SWidth <= 0 || gif->SHeight <= 0) return false;
  const auto width = static_cast<std::uint32_t>(gif->SWidth);
  const auto height = static_cast<std::uint32_t>(gif->SHeight);
  if (!within_budget(width, height)) return false;
  // The canvas is made once there is an image to draw on it: a screen alone costs nothing.
  if (!find_first_image(gif.get())) return false;
  input.read_at_most(kGifDataBytesPerPixel * std::uint64_t{static_cast<std::uint32_t>(gif->Image.Width)} *
                         static_cast<std::uint32_t>(gif->Image.Height) +
                     kGifDataBytesMargin);
  try {
    const Canvas canvas{width, height, HugePageBuffer(std::size_t{width} * height * 3)};
    std::ranges::fill(canvas.pixels.bytes(), 0);
    if (!draw_first_image(gif.get(), canvas, input) || !sink.begin(width, height)) return false;
    for (std::uint32_t y = 0; y < height; ++y) {
      if (input.late()) return false;
      sink.row(canvas.row(y));
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace zd
