#include "thumbnail/triangle_resampler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "thumbnail/test_pictures.h"

namespace zd {
namespace {

using testing::pattern_image;

// One row of grey pixels (the same value in R, G and B).
RgbImage grey_row(std::initializer_list<std::uint8_t> values) {
  RgbImage image{static_cast<std::uint32_t>(values.size()), 1, {}};
  for (const std::uint8_t v : values) image.pixels.insert(image.pixels.end(), {v, v, v});
  return image;
}

std::vector<std::uint8_t> reds(const RgbImage& image) {
  std::vector<std::uint8_t> values;
  for (std::size_t i = 0; i < image.pixels.size(); i += 3) values.push_back(image.pixels[i]);
  return values;
}

TEST(FitWithinThumbnailBox, KeepsTheAspectWithOneSideAt760) {
  const struct {
    PixelSize in, out;
  } cases[] = {
      {{4000, 3000}, {760, 570}}, {{100, 50}, {760, 380}}, {{1, 5000}, {1, 760}},      {{760, 760}, {760, 760}},
      {{6000, 4000}, {760, 507}}, {{3, 2}, {760, 507}},    {{5000, 1}, {760, 1}},      {{380, 380}, {760, 760}},
      {{1, 1}, {760, 760}},       {{761, 3}, {760, 3}},    {{3000, 4000}, {570, 760}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_within_thumbnail_box(c.in), c.out) << c.in.width << "x" << c.in.height;
}

// Weights worked by hand: output i centres at (i + 0.5) x ratio, the triangle widened to the ratio when reducing.
TEST(TriangleResampler, MatchesHandComputedRows) {
  const struct {
    RgbImage in;
    std::uint32_t width;
    std::vector<std::uint8_t> out;
  } cases[] = {
      // Halving: taps 0..2 weigh 3:3:1, taps 1..3 weigh 1:3:3 -> 125/1.75 = 71.4, 366.25/1.75 = 209.3.
      {grey_row({0, 100, 200, 255}), 2, {71, 209}},
      // Doubling: the outer outputs copy their sample, the inner ones mix 3:1 and 1:3.
      {grey_row({0, 200}), 4, {0, 50, 150, 200}},
      // A third: weights 2/3, 1, 2/3 -> 260 / (7/3) = 111.4.
      {grey_row({0, 90, 255}), 1, {111}},
      // Halves are rounded away from zero.
      {grey_row({0, 1}), 1, {1}},
      {grey_row({1, 2}), 1, {2}},
  };
  for (const auto& c : cases) {
    const RgbImage out = resample_triangle(c.in, {c.width, 1});
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, 1u);
    EXPECT_EQ(reds(out), c.out);
  }
}

TEST(TriangleResampler, ResamplesColumnsFirstThenRows) {
  // 2x2 to 1x1: columns (10+30)/2 = 20 and (20+41)/2 = 30.5, then (20+30.5)/2 = 25.25.
  RgbImage square{2, 2, {10, 0, 0, 20, 0, 0, 30, 0, 0, 41, 0, 0}};
  EXPECT_EQ(resample_triangle(square, {1, 1}).pixels, (std::vector<std::uint8_t>{25, 0, 0}));
  // A column of four doubled vertically only: the same weights as a row.
  RgbImage column{1, 2, {0, 0, 0, 200, 100, 40}};
  EXPECT_EQ(resample_triangle(column, {1, 4}).pixels,
            (std::vector<std::uint8_t>{0, 0, 0, 50, 25, 10, 150, 75, 30, 200, 100, 40}));
}

// The same weights applied to the whole picture at once: what the streaming passes must equal.
RgbImage reference_resample(const RgbImage& in, PixelSize out) {
  const auto weights = [](std::uint32_t input, std::uint32_t output, std::uint32_t i) {
    const float ratio = static_cast<float>(input) / static_cast<float>(output);
    const float support = std::max(ratio, 1.0f);
    const float center = (static_cast<float>(i) + 0.5f) * ratio;
    const long left = std::clamp(static_cast<long>(std::floor(center - support)), 0L, static_cast<long>(input) - 1);
    const long right = std::clamp(static_cast<long>(std::ceil(center + support)), left + 1, static_cast<long>(input));
    std::vector<std::pair<long, float>> taps;
    float sum = 0;
    for (long j = left; j < right; ++j) {
      const float d = std::fabs((static_cast<float>(j) - (center - 0.5f)) / support);
      taps.emplace_back(j, d < 1 ? 1 - d : 0);
      sum += taps.back().second;
    }
    for (auto& tap : taps) tap.second /= sum;
    return taps;
  };
  std::vector<float> middle(std::size_t{in.width} * out.height * 3, 0.0f);
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (const auto& [j, w] : weights(in.height, out.height, y))
      for (std::size_t i = 0; i < std::size_t{in.width} * 3; ++i)
        middle[y * in.width * 3 + i] += static_cast<float>(in.pixels[j * in.width * 3 + i]) * w;
  RgbImage result{out.width, out.height, {}};
  for (std::uint32_t y = 0; y < out.height; ++y)
    for (std::uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        float t = 0;
        for (const auto& [j, w] : weights(in.width, out.width, x)) t += middle[(y * in.width + j) * 3 + c] * w;
        result.pixels.push_back(static_cast<std::uint8_t>(std::round(std::clamp(t, 0.0f, 255.0f))));
      }
  return result;
}

TEST(TriangleResampler, StreamedRowsGiveTheWholePictureResult) {
  const struct {
    PixelSize in, out;
  } cases[] = {
      {{37, 23}, {5, 17}}, {{300, 7}, {760, 18}}, {{9, 400}, {17, 760}}, {{64, 64}, {63, 65}}, {{5, 1}, {3, 1}}};
  for (const auto& c : cases) {
    const RgbImage in = pattern_image(c.in.width, c.in.height);
    EXPECT_EQ(resample_triangle(in, c.out).pixels, reference_resample(in, c.out).pixels)
        << c.in.width << "x" << c.in.height << " to " << c.out.width << "x" << c.out.height;
  }
}

}  // namespace
}  // namespace zd
