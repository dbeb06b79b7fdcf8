// libjpeg reports errors by longjmp: the frame that calls setjmp holds only plain C objects, and the output
// vector lives in the caller's frame, so nothing with a destructor is skipped.
#include "thumbnail/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>

#include "thumbnail/jpeg_errors.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

constexpr std::size_t kFirstBufferBytes = 64 * 1024;

// Writes libjpeg's output into a vector owned by the caller, growing it as needed.
struct VectorDestination {
  jpeg_destination_mgr manager;
  std::vector<std::uint8_t>* bytes;
};

VectorDestination* destination_of(j_compress_ptr info) { return reinterpret_cast<VectorDestination*>(info->dest); }

// Grows the vector to `size`; a failure leaves libjpeg through its error path once the exception is gone.
void grow_or_fail(j_compress_ptr info, std::size_t size) {
  bool grown = true;
  try {
    destination_of(info)->bytes->resize(size);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

void start_output(j_compress_ptr info) {
  grow_or_fail(info, kFirstBufferBytes);
  std::vector<std::uint8_t>& bytes = *destination_of(info)->bytes;
  info->dest->next_output_byte = bytes.data();
  info->dest->free_in_buffer = bytes.size();
}

boolean grow_output(j_compress_ptr info) {
  const std::size_t used = destination_of(info)->bytes->size();
  grow_or_fail(info, used * 2);
  std::vector<std::uint8_t>& bytes = *destination_of(info)->bytes;
  info->dest->next_output_byte = bytes.data() + used;
  info->dest->free_in_buffer = bytes.size() - used;
  return TRUE;
}

void finish_output(j_compress_ptr info) {
  std::vector<std::uint8_t>& bytes = *destination_of(info)->bytes;
  bytes.resize(bytes.size() - info->dest->free_in_buffer);
}

bool encode(const RgbImage& image, std::vector<std::uint8_t>* bytes) {
  jpeg_compress_struct info{};
  JpegErrors errors{};
  VectorDestination destination{{}, bytes};
  destination.manager.init_destination = start_output;
  destination.manager.empty_output_buffer = grow_output;
  destination.manager.term_destination = finish_output;
  info.err = use_jpeg_errors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  info.dest = &destination.manager;
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kThumbnailJpegQuality, TRUE);
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;
    info.comp_info[i].v_samp_factor = 1;
  }
  info.write_JFIF_header = TRUE;
  info.JFIF_major_version = kJfifMajorVersion;
  info.JFIF_minor_version = kJfifMinorVersion;
  info.density_unit = 0;
  info.X_density = 1;
  info.Y_density = 1;
  info.optimize_coding = FALSE;
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = std::size_t{image.width} * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(image.pixels.data() + info.next_scanline * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_thumbnail_jpeg(const RgbImage& image) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 3)
    return std::nullopt;
  std::vector<std::uint8_t> bytes;
  if (!encode(image, &bytes)) return std::nullopt;
  return bytes;
}

}  // namespace zd
