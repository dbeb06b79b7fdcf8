#include "thumbnail/triangle_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "thumbnail/thumbnail_format.h"

namespace zd {
namespace {

float triangle(float x) {
  const float distance = std::fabs(x);
  return distance < 1.0f ? 1.0f - distance : 0.0f;
}

std::uint32_t scaled_side(std::uint32_t side, double ratio) {
  return static_cast<std::uint32_t>(std::max<double>(std::round(side * ratio), 1.0));
}

// sums[k] += in[k] x weight. The hottest loop of a large thumbnail, so built twice: with AVX2 where the processor
// has it, and for any x86-64. Without fused multiply-add both give the same sums.
__attribute__((target_clones("avx2", "default"))) void add_weighted_row(float* sums, const std::uint8_t* in,
                                                                        float weight, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) sums[k] += static_cast<float>(in[k]) * weight;
}

using Rgbx = float __attribute__((vector_size(16)));

// Clamped to 0..255 and rounded half away from zero, as std::round does, without its library call.
std::uint8_t to_sample(float value) {
  const float clamped = std::clamp(value, 0.0f, 255.0f);
  const int whole = static_cast<int>(clamped);
  return static_cast<std::uint8_t>(clamped - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

}  // namespace

PixelSize fit_within_thumbnail_box(PixelSize picture) {
  const double ratio = std::min(double{kThumbnailBox} / picture.width, double{kThumbnailBox} / picture.height);
  return {scaled_side(picture.width, ratio), scaled_side(picture.height, ratio)};
}

TriangleResampler::Filter TriangleResampler::make_filter(std::uint32_t input, std::uint32_t output) {
  Filter filter;
  filter.taps.reserve(output);
  const float ratio = static_cast<float>(input) / static_cast<float>(output);
  const float support = std::max(ratio, 1.0f);
  const auto last = static_cast<std::int64_t>(input) - 1;
  for (std::uint32_t out = 0; out < output; ++out) {
    const float center = (static_cast<float>(out) + 0.5f) * ratio;
    const auto left = std::clamp(static_cast<std::int64_t>(std::floor(center - support)), std::int64_t{0}, last);
    const auto right =
        std::clamp(static_cast<std::int64_t>(std::ceil(center + support)), left + 1, static_cast<std::int64_t>(input));
    Taps taps{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(right - left), filter.weights.size()};
    float sum = 0.0f;
    for (std::int64_t i = left; i < right; ++i) {
      const float weight = triangle((static_cast<float>(i) - (center - 0.5f)) / support);
      filter.weights.push_back(weight);
      sum += weight;
    }
    for (std::uint32_t i = 0; i < taps.count; ++i) filter.weights[taps.weight_offset + i] /= sum;
    filter.taps.push_back(taps);
  }
  return filter;
}

TriangleResampler::TriangleResampler(PixelSize input, PixelSize output)
    : input_(input),
      vertical_(make_filter(input.height, output.height)),
      horizontal_(make_filter(input.width, output.width)),
      column_sums_(std::size_t{input.width} * 3 + 1),
      result_{output.width, output.height, std::vector<std::uint8_t>(std::size_t{output.width} * output.height * 3)} {
  // An output row is made when its last input row arrives, and later rows start no earlier than its first: so no
  // more rows are ever needed at once than the widest output row takes.
  for (const Taps& taps : vertical_.taps) kept_row_count_ = std::max(kept_row_count_, taps.count);
  kept_rows_.resize(std::size_t{kept_row_count_} * input.width * 3);
}

std::uint8_t* TriangleResampler::kept_row(std::uint32_t y) {
  return kept_rows_.data() + std::size_t{y % kept_row_count_} * input_.width * 3;
}

void TriangleResampler::add_row(const std::uint8_t* rgb) {
  const std::uint32_t y = next_input_row_++;
  std::copy(rgb, rgb + std::size_t{input_.width} * 3, kept_row(y));
  while (next_output_row_ < vertical_.taps.size()) {
    const Taps& taps = vertical_.taps[next_output_row_];
    if (taps.first + taps.count != y + 1) break;
    make_row(next_output_row_++);
  }
}

void TriangleResampler::make_row(std::uint32_t out_y) {
  // Vertical pass, a block of samples at a time so that the running sums stay in the fastest cache; each sum
  // still takes its inputs in row order.
  constexpr std::size_t kBlock = 2048;
  const Taps& rows = vertical_.taps[out_y];
  const float* row_weights = vertical_.weights.data() + rows.weight_offset;
  const std::size_t row_samples = std::size_t{input_.width} * 3;
  for (std::size_t start = 0; start < row_samples; start += kBlock) {
    const std::size_t length = std::min(kBlock, row_samples - start);
    float* sums = column_sums_.data() + start;
    std::fill(sums, sums + length, 0.0f);
    for (std::uint32_t i = 0; i < rows.count; ++i)
      add_weighted_row(sums, kept_row(rows.first + i) + start, row_weights[i], length);
  }
  // Horizontal pass: red, green and blue side by side in one vector (its fourth lane is not used, and the sums
  // have one spare float at the end for it).
  std::uint8_t* out = result_.pixels.data() + std::size_t{out_y} * result_.width * 3;
  for (const Taps& taps : horizontal_.taps) {
    Rgbx sum{0.0f, 0.0f, 0.0f, 0.0f};
    const float* weights = horizontal_.weights.data() + taps.weight_offset;
    const float* in = column_sums_.data() + std::size_t{taps.first} * 3;
    for (std::uint32_t i = 0; i < taps.count; ++i) {
      Rgbx pixel;
      std::memcpy(&pixel, in + i * 3, sizeof pixel);
      sum += pixel * weights[i];
    }
    *out++ = to_sample(sum[0]);
    *out++ = to_sample(sum[1]);
    *out++ = to_sample(sum[2]);
  }
}

RgbImage resample_triangle(const RgbImage& input, PixelSize output) {
  TriangleResampler resampler({input.width, input.height}, output);
  const std::size_t stride = std::size_t{input.width} * 3;
  for (std::uint32_t y = 0; y < input.height; ++y) resampler.add_row(input.pixels.data() + y * stride);
  return resampler.take_result();
}

}  // namespace zd
