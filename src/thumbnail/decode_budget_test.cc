// What a thumbnail may cost: the header decides what is decoded, scans and time are watched, and ordinary pictures
// give the thumbnails they always gave.
#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <zlib.h>

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE without declaring it
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <string>
#include <string_view>

#include "base/testing/temp_dir.h"
#include "thumbnail/file_stream.h"
#include "thumbnail/fit_image.h"
#include "thumbnail/hostile_pictures.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/picture_input.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"
#include "thumbnail/triangle_resampler.h"
#include "util/file_digest.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zd {
namespace {

using testing::blank_colour_jpeg;
using testing::blank_jpeg;
using testing::blank_png;
using testing::gif_bytes;
using testing::GifFrame;
using testing::pattern_image;
using testing::png_bytes;
using testing::TempDir;
using testing::write_bytes;

constexpr int kGrey = 0, kRgb = 2;
const std::vector<std::uint8_t> kBlackAndWhite{0, 0, 0, 255, 255, 255};

// Notes the size a reader announces and stops it there.
class SizeSink final : public RowSink {
 public:
  bool begin(std::uint32_t width, std::uint32_t height) noexcept override {
    size = {width, height};
    return false;
  }
  void row(const std::uint8_t*) noexcept override {}
  PixelSize size;
};

// What these tests decide must not depend on how fast a busy machine decodes; the deadline has its own test.
constexpr Deadline kNoDeadline = Deadline::max();

PixelSize announced_size(const std::vector<std::uint8_t>& bytes) {
  const FileStream stream = stream_of(bytes);
  SizeSink sink;
  (void)read_image(stream.get(), image_format_from_content(bytes).value(), sink, kNoDeadline);
  return sink.size;
}

// A JPEG grown to `size` bytes by APP15 segments after its start, which decoders pass over.
std::vector<std::uint8_t> padded_jpeg(std::vector<std::uint8_t> jpeg, std::size_t size) {
  std::vector<std::uint8_t> padding;
  while (jpeg.size() + padding.size() < size) {
    const std::size_t body = std::min<std::size_t>(65533, size - jpeg.size() - padding.size());
    padding.insert(padding.end(), {0xFF, 0xEF, static_cast<std::uint8_t>((body + 2) >> 8),
                                   static_cast<std::uint8_t>(body + 2)});
    padding.insert(padding.end(), body, 0);
  }
  jpeg.insert(jpeg.begin() + 2, padding.begin(), padding.end());
  return jpeg;
}

// A small PNG whose header claims width x height of `depth`-bit samples of `colour_type`.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height, int depth, int colour_type,
                                       bool interlaced) {
  std::vector<std::uint8_t> png = blank_png(4, 4, depth, colour_type, interlaced);
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  const auto crc = static_cast<std::uint32_t>(::crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

std::vector<std::uint8_t> gif_of_screen(std::uint16_t width, std::uint16_t height) {
  const GifFrame dot{0, 0, 1, 1, {1}};
  return gif_bytes(width, height, kBlackAndWhite, std::span(&dot, 1));
}

// A GIF of a 4x4 screen whose first image claims width x height.
std::vector<std::uint8_t> gif_image_claiming(std::uint16_t width, std::uint16_t height) {
  const GifFrame frame{0, 0, 2, 2, {1, 1, 1, 1}};
  std::vector<std::uint8_t> gif = gif_bytes(4, 4, kBlackAndWhite, std::span(&frame, 1));
  const std::size_t descriptor = 13 + kBlackAndWhite.size();
  EXPECT_EQ(gif.at(descriptor), 0x2C);
  gif[descriptor + 5] = static_cast<std::uint8_t>(width), gif[descriptor + 6] = static_cast<std::uint8_t>(width >> 8);
  gif[descriptor + 7] = static_cast<std::uint8_t>(height), gif[descriptor + 8] = static_cast<std::uint8_t>(height >> 8);
  return gif;
}

// Each budget at its edge: the size a reader announces, or none when the picture is refused before it is decoded.
TEST(DecodeBudget, TheHeaderDecidesWhatIsDecoded) {
  const PixelSize kRefused{};
  const struct {
    const char* picture;
    std::vector<std::uint8_t> bytes;
    PixelSize size;
  } cases[] = {
      // 13377^2 x 3 samples are within 512 MiB; one row and column more is decoded at 1/8.
      {"colour JPEG 13377^2", blank_colour_jpeg(13377, 13377), {13377, 13377}},
      {"colour JPEG 13378^2", blank_colour_jpeg(13378, 13378), {1673, 1673}},
      {"grey JPEG of 2^28 pixels", blank_jpeg(16384, 16384), {16384, 16384}},
      {"grey JPEG beyond 2^28 pixels", blank_jpeg(16385, 16384), {2049, 2048}},
      {"grey PNG of 192 MiB", png_claiming(16384, 12288, 8, kGrey, false), {16384, 12288}},
      {"grey PNG beyond 192 MiB", png_claiming(16385, 12288, 8, kGrey, false), kRefused},
      {"RGB PNG of 192 MiB", png_claiming(16384, 4096, 8, kRgb, false), {16384, 4096}},
      {"RGB PNG beyond 192 MiB", png_claiming(16384, 4097, 8, kRgb, false), kRefused},
      {"16-bit RGBA PNG beyond 192 MiB", png_claiming(4096, 6145, 16, 6, false), kRefused},
      {"PNG 65535 wide", png_claiming(65535, 1, 8, kGrey, false), {65535, 1}},
      {"PNG 65536 wide", png_claiming(65536, 1, 8, kGrey, false), kRefused},
      {"PNG 65536 high", png_claiming(1, 65536, 8, kGrey, false), kRefused},
      {"interlaced PNG of 96 MiB as RGB", png_claiming(8192, 4096, 1, kGrey, true), {8192, 4096}},
      {"interlaced PNG beyond it", png_claiming(8193, 4096, 1, kGrey, true), kRefused},
      {"GIF screen of 96 MiB as RGB", gif_of_screen(8192, 4096), {8192, 4096}},
      {"GIF screen beyond it", gif_of_screen(8193, 4096), kRefused},
      {"GIF screen 65535^2", gif_of_screen(65535, 65535), kRefused},
      {"GIF image beyond it on a small screen", gif_image_claiming(8193, 4096), kRefused},
      // The coefficients of 6000^2 grey take 69 MiB, those of 7200^2 99 MiB: in a small file, beyond 96 MiB; in a
      // file of 2 MiB within 64 times its size. Those of 17000^2 take 551 MiB, beyond 512 MiB whatever the file.
      {"progressive JPEG 6000^2", blank_jpeg(6000, 6000, 2), {6000, 6000}},
      {"progressive JPEG 7200^2", blank_jpeg(7200, 7200, 2), kRefused},
      {"progressive JPEG 7200^2 of 2 MiB", padded_jpeg(blank_jpeg(7200, 7200, 2), 2 << 20), {7200, 7200}},
      {"progressive JPEG 7200^2 of 1.5 MiB", padded_jpeg(blank_jpeg(7200, 7200, 2), 3 << 19), kRefused},
      {"progressive JPEG 17000^2 of 16 MiB", padded_jpeg(blank_jpeg(17000, 17000, 2), 16 << 20), kRefused},
      {"JPEG of 300 scans", blank_jpeg(16, 16, 300), {16, 16}},
      {"JPEG of 301 scans", blank_jpeg(16, 16, 301), kRefused},
      // 512 x 512 blocks: 24 scans read 8 x 96 MiB / 128 blocks, one more is too many; in a file of 3 MiB, 48 scans
      // read 8 x 192 MiB / 128.
      {"JPEG of 24 scans of 4096^2", blank_jpeg(4096, 4096, 24), {4096, 4096}},
      {"JPEG of 25 scans of 4096^2", blank_jpeg(4096, 4096, 25), kRefused},
      {"JPEG of 48 scans of 4096^2 of 3 MiB", padded_jpeg(blank_jpeg(4096, 4096, 48), 3 << 20), {4096, 4096}},
      {"JPEG of 49 scans of 4096^2 of 3 MiB", padded_jpeg(blank_jpeg(4096, 4096, 49), 3 << 20), kRefused},
  };
  for (const auto& c : cases) EXPECT_EQ(announced_size(c.bytes), c.size) << c.picture;
}

TEST(DecodeBudget, AHugeJpegIsDecodedAtAnEighthAndFitted) {
  TempDir dir;
  write_bytes(dir / "huge.jpg", blank_jpeg(20000, 15000));
  const std::optional<RgbImage> thumbnail =
      testing::decode_picture(fit_image_to_jpeg(dir / "huge.jpg", kNoDeadline).value());
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ((PixelSize{thumbnail->width, thumbnail->height}), (PixelSize{760, 570}));
  // Zero coefficients are mid-grey; the thumbnail JPEG keeps it within a step.
  for (const std::uint8_t sample : thumbnail->pixels) ASSERT_NEAR(sample, 128, 1);
}

// Takes every row.
class KeepSink final : public RowSink {
 public:
  bool begin(std::uint32_t, std::uint32_t) noexcept override { return true; }
  void row(const std::uint8_t*) noexcept override {}
};

TEST(DecodeBudget, EachReaderStopsAtItsDeadline) {
  const GifFrame frame{0, 0, 8, 8, std::vector<std::uint8_t>(64, 1)};
  for (const std::vector<std::uint8_t>& bytes :
       {encode_thumbnail_jpeg(pattern_image(8, 8)).value(), blank_jpeg(8, 8, 3), png_bytes(pattern_image(8, 8)),
        blank_png(8, 8, 8, kGrey, true), gif_bytes(8, 8, kBlackAndWhite, std::span(&frame, 1))}) {
    const ImageFormat format = image_format_from_content(bytes).value();
    KeepSink sink;
    const FileStream late = stream_of(bytes);
    EXPECT_FALSE(read_image(late.get(), format, sink, std::chrono::steady_clock::now() - std::chrono::seconds(1)));
    const FileStream in_good_time = stream_of(bytes);
    EXPECT_TRUE(read_image(in_good_time.get(), format, sink, kNoDeadline));
  }
}

// The bytes the allocator has handed out and not had back: what the process holds, whatever pages it has touched or
// the allocator keeps of freed blocks.
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
#endif
}

// The most the heap held beyond what it held before, at any look at the clock while the picture was read: a reader
// looks at every read, so what it holds while it reads is seen.
std::size_t most_held_while_reading(const std::vector<std::uint8_t>& bytes) {
  const std::size_t before = heap_in_use();
  std::size_t most = before;
  const FileStream stream = stream_of(bytes);
  PictureInput input(stream.get(), kNoDeadline, [&] {
    most = std::max(most, heap_in_use());
    return Deadline();
  });
  KeepSink sink;
  (void)read_image(input, image_format_from_content(bytes).value(), sink);
  return most - before;
}

constexpr std::size_t kMiB = 1 << 20;

// A PNG's text is passed over unread: 24 chunks of nearly 8 MB each were once inflated and held whole, 190 MB,
// before the first row was read.
TEST(DecodeBudget, APngsTextChunksAreNeitherInflatedNorKept) {
  for (const char* type : {"zTXt", "iTXt"}) {
    const std::vector<std::uint8_t> bytes = testing::png_with_text_chunks(type, 24, 7'900'000);
    EXPECT_LT(most_held_while_reading(bytes), 16 * kMiB) << type;
    const std::optional<RgbImage> picture = testing::decode_picture(bytes);
    ASSERT_TRUE(picture) << type;
    EXPECT_EQ(picture->pixels, std::vector<std::uint8_t>(8 * 8 * 3, 0)) << type;
  }
}

// A clock that moves one tick at each look, so that a deadline that many ticks ahead passes after that many looks,
// however fast the machine decodes.
PictureClock ticking_clock() {
  auto ticks = std::make_shared<Deadline::rep>(0);
  return [ticks] { return Deadline(Deadline::duration(++*ticks)); };
}

// Files that made a decoder pass over megabytes, even gigabytes, between two looks at the deadline: every read now
// looks, so each stops within a few reads of it.
TEST(DecodeBudget, EveryReadLooksAtTheDeadline) {
  const struct {
    const char* picture;
    ImageFormat format;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"GIF of 4 MiB of clear codes", ImageFormat::kGif, testing::gif_of_clear_codes(4 << 20)},
      {"GIF of 16,000 comments before its image", ImageFormat::kGif, testing::gif_after_comments(16'000)},
      {"PNG of unknown chunks", ImageFormat::kPng, testing::png_with_unknown_chunks(2, 2'000'000)},
      {"JPEG of 4 MiB of zeros after its start", ImageFormat::kJpeg, testing::jpeg_with_zeros_after_start(4 << 20)},
  };
  for (const auto& c : cases) {
    const FileStream stream = stream_of(c.bytes);
    PictureInput input(stream.get(), Deadline(Deadline::duration(100)), ticking_clock());
    KeepSink sink;
    EXPECT_FALSE(read_image(input, c.format, sink)) << c.picture;
    EXPECT_LT(input.bytes_read(), 1u << 20) << c.picture;
  }
}

// What is read is bounded by what the picture can be: a line of clear codes ends where a line of pixels would,
// nothing after the last row is read, and no picture holds 64 MiB before its image data.
TEST(DecodeBudget, NothingIsReadPastWhatThePictureCanHold) {
  KeepSink sink;
  const std::vector<std::uint8_t> clear_codes = testing::gif_of_clear_codes(4 << 20);
  const FileStream gif = stream_of(clear_codes);
  PictureInput gif_input(gif.get(), kNoDeadline);
  EXPECT_FALSE(read_image(gif_input, ImageFormat::kGif, sink));
  EXPECT_LE(gif_input.bytes_read(), kGifDataBytesMargin + 64);

  std::vector<std::uint8_t> trailing = blank_jpeg(8, 8);
  trailing.resize(trailing.size() - 2);  // its end marker
  trailing.insert(trailing.end(), 4 << 20, 0);
  const FileStream jpeg = stream_of(trailing);
  PictureInput jpeg_input(jpeg.get(), kNoDeadline);
  EXPECT_TRUE(read_image(jpeg_input, ImageFormat::kJpeg, sink));
  EXPECT_LT(jpeg_input.bytes_read(), 64u << 10);

  TempDir dir;
  testing::write_png_with_unknown_chunks(dir / "sparse.png", 12, 7'999'000);
  const FileStream png = open_regular_file(dir / "sparse.png", Links::kRefuse);
  PictureInput png_input(png.get(), kNoDeadline);
  EXPECT_FALSE(read_image(png_input, ImageFormat::kPng, sink));
  EXPECT_LE(png_input.bytes_read(), kBytesBeforeImageDataLimit);
}

// A GIF's screen costs nothing until an image is drawn on it: 19 bytes declaring 5000x5000 once took 76 MB.
TEST(DecodeBudget, AGifScreenWithoutAnImageHoldsNoCanvas) {
  std::vector<std::uint8_t> bytes = gif_of_screen(5000, 5000);
  bytes.resize(19);
  EXPECT_FALSE(testing::decode_picture(bytes));
  EXPECT_LT(most_held_while_reading(bytes), kMiB);
}

// Small files that once held a seal for a minute and more than a gigabyte get the placeholder.
TEST(DecodeBudget, HostilePicturesGetThePlaceholder) {
  TempDir dir;
  write_bytes(dir / "883-scans.jpg", blank_jpeg(12000, 12000, 883));
  write_bytes(dir / "interlaced.png", blank_png(23170, 23170, 1, kGrey, true));
  write_bytes(dir / "screen.gif", gif_of_screen(16384, 8192));
  for (const char* name : {"883-scans.jpg", "interlaced.png", "screen.gif"}) {
    const std::vector<std::uint8_t> thumbnail = make_thumbnail(dir / name, "image");
    EXPECT_EQ(thumbnail, encode_thumbnail_jpeg(draw_placeholder("image")).value()) << name;
  }
}

// A progressive 4:2:0 JPEG as libjpeg writes one by default.
std::vector<std::uint8_t> progressive_jpeg(const RgbImage& image) {
  std::vector<std::uint8_t> bytes;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = image.width;
  info.image_height = image.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t{y} * image.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The digests of the thumbnails these pictures had before any budget was kept.
TEST(DecodeBudget, OrdinaryPicturesKeepTheirThumbnails) {
  TempDir dir;
  std::vector<std::uint16_t> deep(1000 * 700 * 4);
  for (std::size_t i = 0; i < deep.size(); ++i) deep[i] = static_cast<std::uint16_t>(i * 2654435761u >> 7);
  const GifFrame frame{100, 50, 700, 500, std::vector<std::uint8_t>(700 * 500, 1), true};
  write_bytes(dir / "photo.jpg", encode_thumbnail_jpeg(pattern_image(4000, 3000)).value());
  write_bytes(dir / "progressive.jpg", progressive_jpeg(pattern_image(1200, 900)));
  write_bytes(dir / "deep.png", png_bytes(1000, 700, PNG_FORMAT_LINEAR_RGB_ALPHA, deep.data()));
  write_bytes(dir / "small.png", png_bytes(pattern_image(100, 50)));
  write_bytes(dir / "screen.gif", gif_bytes(900, 600, kBlackAndWhite, std::span(&frame, 1)));
  const struct {
    const char* name;
    const char* digest;
  } cases[] = {
      {"photo.jpg", "3361e85029834cf00473bf26d295a07049e34d5de2f00b307a84e957015e3929"},
      {"progressive.jpg", "e28151f81755114d8e0f52330e2d9eac353991f2d9a0eab07b1d42935b1e5476"},
      {"deep.png", "2f21a70e2367fdb096ff13f0c12bc38695b6e6addfc12f13fa3a1674cb2c4e65"},
      {"small.png", "b40eb710458b3469a06872185d5a95778f9fdd24566865271473e7e1533f8e07"},
      {"screen.gif", "182c8f4609053bdb6b362c3bb6f164b8a3007dc20d7d40a3d5079a387539b20c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sha256_hex(fit_image_to_jpeg(dir / c.name, kNoDeadline).value()), c.digest) << c.name;
}

}  // namespace
}  // namespace zd
