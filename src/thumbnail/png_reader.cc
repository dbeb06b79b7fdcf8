// libpng reports errors by longjmp: each frame that calls setjmp holds only plain C objects, and the buffers live
// in the caller's frame, so nothing with a destructor is skipped.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "base/huge_pages.h"
#include "thumbnail/image_readers.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

struct PngLayout {
  std::uint32_t width;
  std::uint32_t height;
  int passes;  // 1, or 7 for an interlaced picture
};

[[noreturn]] void jump_back(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore_warning(png_structp, png_const_charp) {}

// libpng's every read, of chunks it passes over too: a short one fails the picture.
void read_from_input(png_structp png, png_bytep into, png_size_t length) {
  if (static_cast<PictureInput*>(png_get_io_ptr(png))->read(into, length) != length) png_error(png, "read");
}

// Bytes of the picture as the file holds it, palette expanded: channels x samples x bytes a sample.
std::uint64_t decoded_bytes(png_structp png, png_infop info) {
  const int color_type = png_get_color_type(png, info);
  std::uint64_t channels = color_type == PNG_COLOR_TYPE_PALETTE ? 3 : png_get_channels(png, info);
  if (png_get_valid(png, info, PNG_INFO_tRNS) && (color_type & PNG_COLOR_MASK_ALPHA) == 0) ++channels;
  const std::uint64_t sample_bytes = png_get_bit_depth(png, info) == 16 ? 2 : 1;
  return std::uint64_t{png_get_image_width(png, info)} * png_get_image_height(png, info) * channels * sample_bytes;
}

// Whether the picture may be decoded: an interlaced one is held whole until its last pass.
bool within_budget(png_structp png, png_infop info) {
  const std::uint32_t width = png_get_image_width(png, info);
  const std::uint32_t height = png_get_image_height(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  return decoded_bytes(png, info) <= kPngSampleBytesBudget && width <= kSideLimit &&
         height <= kSideLimit && (!interlaced || std::uint64_t{width} * height * 3 <= kHeldBytesBudget);
}

// Reads the header and asks libpng for 8-bit RGB rows.
bool read_header(png_structp png, png_infop info, PictureInput* input, PngLayout* layout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, read_from_input);
  // Only IHDR, PLTE, tRNS and the image data make the picture: every other chunk is passed over uninflated, so that
  // text chunks are never inflated and kept while the header is read, outside every budget.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_cache_max(png, kPngKeptChunkLimit);
  png_set_chunk_malloc_max(png, kPngChunkBytesLimit);
  png_read_info(png, info);
  input->read_at_most(kPictureBytesLimit);
  if (!within_budget(png, info)) return false;
  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::uint32_t width = png_get_image_width(png, info);
  if (png_get_rowbytes(png, info) != std::size_t{width} * 3) return false;
  *layout = {width, png_get_image_height(png, info), passes};
  return true;
}

// A picture in one pass: each row goes to the sink as soon as it is decoded.
bool read_rows(png_structp png, const PngLayout& layout, PictureInput* input, std::uint8_t* row, RowSink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    if (input->late()) return false;
    png_read_row(png, row, nullptr);
    sink->row(row);
  }
  return true;
}

// An interlaced picture: every pass adds to the whole picture.
bool read_interlaced(png_structp png, const PngLayout& layout, PictureInput* input, std::uint8_t* picture) {
  if (setjmp(png_jmpbuf(png))) return false;
  const std::size_t stride = std::size_t{layout.width} * 3;
  for (int pass = 0; pass < layout.passes; ++pass)
    for (std::uint32_t y = 0; y < layout.height; ++y) {
      if (input->late()) return false;
      png_read_row(png, picture + y * stride, nullptr);
    }
  return true;
}

bool read_png_with(png_structp png, png_infop info, PictureInput& input, RowSink& sink) {
  PngLayout layout{};
  if (!read_header(png, info, &input, &layout) || !sink.begin(layout.width, layout.height)) return false;
  const std::size_t stride = std::size_t{layout.width} * 3;
  if (layout.passes == 1) {
    std::vector<std::uint8_t> row(stride);
    return read_rows(png, layout, &input, row.data(), &sink);
  }
  // Adam7's passes together write every pixel once, so the picture needs no clearing.
  const HugePageBuffer picture(stride * layout.height);
  if (!read_interlaced(png, layout, &input, picture.bytes().data())) return false;
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    if (input.late()) return false;
    sink.row(picture.bytes().data() + y * stride);
  }
  return true;
}

}  // namespace

bool read_png(PictureInput& input, RowSink& sink) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_back, ignore_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  bool read = false;
  if (info != nullptr) {
    try {
      read = read_png_with(png, info, input, sink);
    } catch (const std::bad_alloc&) {
      read = false;
    }
  }
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  return read;
}

}  // namespace zd
