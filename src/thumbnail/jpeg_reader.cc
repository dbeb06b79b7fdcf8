// libjpeg reports errors by longjmp: the frame that calls setjmp holds only plain C objects, so nothing with a
// destructor is skipped.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "thumbnail/image_readers.h"
#include "thumbnail/jpeg_errors.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {

bool read_jpeg(std::FILE* file, RowSink& sink) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = use_jpeg_errors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = static_cast<long>(kDecodeMemoryLimit);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);

  const std::uint64_t samples = info.num_components == 1 ? 1 : 3;
  if (std::uint64_t{info.image_width} * info.image_height * samples > kDecodeMemoryLimit) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (!sink.begin(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  JSAMPARRAY row =
      (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, info.output_width * 3, 1);
  while (info.output_scanline < info.output_height) {
    jpeg_read_scanlines(&info, row, 1);
    sink.row(row[0]);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace zd
