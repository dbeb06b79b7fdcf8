// libjpeg reports errors by longjmp: the frame that calls setjmp holds only plain C objects, so nothing with a
// destructor is skipped.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include "thumbnail/image_readers.h"
#include "thumbnail/jpeg_errors.h"
#include "thumbnail/picture_input.h"
#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

// libjpeg's source of bytes: its every read, of markers and data it passes over too, goes through the input, and a
// short one fails the picture.
struct InputSource {
  jpeg_source_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
  PictureInput* input;
  JOCTET buffer[4096];
};

void start_source(j_decompress_ptr) {}
void end_source(j_decompress_ptr) {}

boolean fill_from_input(j_decompress_ptr info) {
  auto* source = reinterpret_cast<InputSource*>(info->src);
  const std::size_t got = source->input->read(source->buffer, sizeof source->buffer);
  if (got == 0) (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

void skip_from_input(j_decompress_ptr info, long bytes) {
  jpeg_source_mgr& manager = *info->src;
  for (auto left = static_cast<std::size_t>(std::max(bytes, 0L)); left > 0;) {
    if (manager.bytes_in_buffer == 0) fill_from_input(info);
    const std::size_t step = std::min(left, manager.bytes_in_buffer);
    manager.next_input_byte += step;
    manager.bytes_in_buffer -= step;
    left -= step;
  }
}

void use_input_source(j_decompress_ptr info, InputSource& source) {
  source.manager.init_source = start_source;
  source.manager.fill_input_buffer = fill_from_input;
  source.manager.skip_input_data = skip_from_input;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = end_source;
  source.manager.bytes_in_buffer = 0;
  source.manager.next_input_byte = nullptr;
  info->src = &source.manager;
}

// libjpeg's progress hook, called before each row of blocks it reads from a scan and before each row it hands
// out: the place to stop a picture whose scans cost more than they may, or that runs out of time.
struct ScanWatch {
  jpeg_progress_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
  PictureInput* input;
  std::uint64_t scan_block_budget;
  bool multiple_scans;
  int counted_scan;
  std::uint64_t scan_blocks;  // the blocks of every scan so far
};

void watch_scans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* watch = reinterpret_cast<ScanWatch*>(info->progress);
  if (info->input_scan_number != watch->counted_scan) {
    watch->counted_scan = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i)
      watch->scan_blocks +=
          std::uint64_t{info->cur_comp_info[i]->width_in_blocks} * info->cur_comp_info[i]->height_in_blocks;
  }
  if (info->input_scan_number > kJpegScanLimit ||
      (watch->multiple_scans && watch->scan_blocks > watch->scan_block_budget) ||
      watch->input->late())
    (*common->err->error_exit)(common);
}

// Whether the picture at its output size may be decoded.
bool within_budget(const jpeg_decompress_struct& info) {
  const std::uint64_t pixels = std::uint64_t{info.output_width} * info.output_height;
  const std::uint64_t samples = info.num_components == 1 ? 1 : 3;
  return pixels <= kJpegFullSizePixelBudget && pixels * samples <= kDecodeMemoryLimit;
}

// Full size when that is within the budget. Beyond it, 1/8 of it, libjpeg's smallest scale, so that no more is
// decoded than the thumbnail needs: such a picture is over 13,000 pixels on its longer side, so its eighth still
// covers the thumbnail's size.
void choose_scale(j_decompress_ptr info) {
  jpeg_calc_output_dimensions(info);
  if (within_budget(*info)) return;
  info->scale_num = 1;
  info->scale_denom = 8;
  jpeg_calc_output_dimensions(info);
}

// What the decoder may hold, its coefficients above all: more for a larger file, whose size makes a larger picture
// plausible. The file's bytes from where it is read on; a stream that cannot tell gets the smallest budget.
std::uint64_t held_bytes_budget(std::FILE* file) {
  const long start = std::ftell(file);
  if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return kHeldBytesBudget;
  const long end = std::ftell(file);
  if (std::fseek(file, start, SEEK_SET) != 0 || end < start) return kHeldBytesBudget;
  const std::uint64_t file_bytes = static_cast<std::uint64_t>(end - start);
  return std::clamp(file_bytes * kJpegHeldBytesPerFileByte, kHeldBytesBudget, kDecodeMemoryLimit);
}

}  // namespace

bool read_jpeg(PictureInput& input, RowSink& sink) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  InputSource source{};
  source.input = &input;
  const std::uint64_t held_budget = held_bytes_budget(input.file());
  ScanWatch watch{{}, &input, kJpegScansOfEachBlock * (held_budget / kJpegBlockBytes), false, 0, 0};
  watch.manager.progress_monitor = watch_scans;
  info.err = use_jpeg_errors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  // Beyond this libjpeg would need a backing store, which it has none of: the picture is refused.
  info.mem->max_memory_to_use = static_cast<long>(held_budget);
  info.progress = &watch.manager;
  use_input_source(&info, source);
  jpeg_read_header(&info, TRUE);
  input.read_at_most(kPictureBytesLimit);
  watch.multiple_scans = jpeg_has_multiple_scans(&info);

  info.out_color_space = JCS_RGB;
  choose_scale(&info);
  if (!within_budget(info)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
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
  // Whatever follows the last row is not read: the picture is whole.
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace zd
