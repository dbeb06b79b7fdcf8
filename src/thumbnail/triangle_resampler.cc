#include "thumbnail/triangle_resampler.h"

#include <algorithm>
#include <cmath>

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

std::uint8_t to_sample(float value) { return static_cast<std::uint8_t>(std::round(std::clamp(value, 0.0f, 255.0f))); }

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
      result_{output.width, output.height, std::vector<std::uint8_t>(std::size_t{output.width} * output.height * 3)} {
  // The most output rows that share one input row; first and last input rows rise with the output row.
  std::uint32_t closed = 0;
  for (std::uint32_t out = 0; out < output.height; ++out) {
    const std::uint32_t first = vertical_.taps[out].first;
    while (vertical_.taps[closed].first + vertical_.taps[closed].count <= first) ++closed;
    open_row_count_ = std::max(open_row_count_, out - closed + 1);
  }
  open_rows_.assign(std::size_t{open_row_count_} * input.width * 3, 0.0f);
}

void TriangleResampler::add_row(const std::uint8_t* rgb) {
  const std::uint32_t y = next_input_row_++;
  const std::size_t row_samples = std::size_t{input_.width} * 3;
  for (std::uint32_t out = next_output_row_; out < vertical_.taps.size() && vertical_.taps[out].first <= y; ++out) {
    const Taps& taps = vertical_.taps[out];
    if (y >= taps.first + taps.count) continue;
    const float weight = vertical_.weights[taps.weight_offset + (y - taps.first)];
    float* sums = open_rows_.data() + (out % open_row_count_) * row_samples;
    for (std::size_t i = 0; i < row_samples; ++i) sums[i] += static_cast<float>(rgb[i]) * weight;
  }
  while (next_output_row_ < vertical_.taps.size()) {
    const Taps& taps = vertical_.taps[next_output_row_];
    if (taps.first + taps.count != y + 1) break;
    finish_row(next_output_row_, open_rows_.data() + (next_output_row_ % open_row_count_) * row_samples);
    ++next_output_row_;
  }
}

void TriangleResampler::finish_row(std::uint32_t out_y, float* sums) {
  std::uint8_t* out = result_.pixels.data() + std::size_t{out_y} * result_.width * 3;
  for (const Taps& taps : horizontal_.taps) {
    float r = 0.0f, g = 0.0f, b = 0.0f;
    const float* weights = horizontal_.weights.data() + taps.weight_offset;
    const float* in = sums + std::size_t{taps.first} * 3;
    for (std::uint32_t i = 0; i < taps.count; ++i) {
      r += in[i * 3] * weights[i];
      g += in[i * 3 + 1] * weights[i];
      b += in[i * 3 + 2] * weights[i];
    }
    *out++ = to_sample(r);
    *out++ = to_sample(g);
    *out++ = to_sample(b);
  }
  std::fill(sums, sums + std::size_t{input_.width} * 3, 0.0f);
}

RgbImage resample_triangle(const RgbImage& input, PixelSize output) {
  TriangleResampler resampler({input.width, input.height}, output);
  const std::size_t stride = std::size_t{input.width} * 3;
  for (std::uint32_t y = 0; y < input.height; ++y) resampler.add_row(input.pixels.data() + y * stride);
  return resampler.take_result();
}

}  // namespace zd
