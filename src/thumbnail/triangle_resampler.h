#pragma once

#include <cstdint>
#include <vector>

#include "thumbnail/rgb_image.h"

namespace zd {

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The size of a picture fitted into the thumbnail box with its aspect kept: both sides scaled by
// min(760 / width, 760 / height), rounded half away from zero, at least 1. Small pictures are enlarged.
PixelSize fit_within_thumbnail_box(PixelSize picture);

// Resamples a picture with a triangle filter of support 1, widened by the reduction ratio when reducing:
// vertically first, keeping the intermediate in floating point, then horizontally, each output sample a weighted
// mean of its inputs, rounded and clamped at the end. Rows are taken as they are decoded and kept only while an
// output row still needs them; each output row is made as soon as its last input row arrives.
class TriangleResampler {
 public:
  // Throws std::bad_alloc when the working rows cannot be had.
  TriangleResampler(PixelSize input, PixelSize output);

  // The next input row, width x 3 bytes.
  void add_row(const std::uint8_t* rgb);
  // The resampled picture, once every input row was added.
  RgbImage take_result() { return std::move(result_); }

 private:
  // The input samples one output sample is made of: [first, first + count) with their weights.
  struct Taps {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::size_t weight_offset = 0;
  };
  struct Filter {
    std::vector<Taps> taps;
    std::vector<float> weights;
  };
  static Filter make_filter(std::uint32_t input, std::uint32_t output);
  std::uint8_t* kept_row(std::uint32_t y);
  void make_row(std::uint32_t out_y);

  PixelSize input_;
  Filter vertical_;
  Filter horizontal_;
  // The input rows still needed, by row number modulo their count.
  std::vector<std::uint8_t> kept_rows_;
  std::uint32_t kept_row_count_ = 0;
  // One output row after the vertical pass, and a spare float.
  std::vector<float> column_sums_;
  std::uint32_t next_input_row_ = 0;
  std::uint32_t next_output_row_ = 0;
  RgbImage result_;
};

// The whole picture at once.
RgbImage resample_triangle(const RgbImage& input, PixelSize output);

}  // namespace zd
