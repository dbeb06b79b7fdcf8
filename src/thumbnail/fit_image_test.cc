/*
 * Exercises the thumbnail path end to end and the format readers directly. Pictures are built in
 * memory by test generators and written into a temporary directory. They are then fitted and
 * either decoded back to check their size or compared byte for byte with a JPEG encoded from the
 * expected pixels. Reader tests call decode_picture on raw bytes to check sample conversion,
 * interlacing, GIF screen placement and the refusal of damaged data.
 */
#include "thumbnail/fit_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <chrono>

#include "base/testing/temp_dir.h"
#include "thumbnail/file_stream.h"
#include "thumbnail/jpeg_writer.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/triangle_resampler.h"

namespace zd {
namespace {

using testing::decode_picture;
using testing::gif_bytes;
using testing::GifFrame;
using testing::pattern_image;
using testing::png_bytes;
using testing::TempDir;
using testing::write_bytes;

// value() throws when encoding yields nothing, failing the test instead of comparing against an
// empty buffer.
std::vector<std::uint8_t> jpeg_of(const RgbImage& image) { return encode_thumbnail_jpeg(image).value(); }

// A default PixelSize stands for no JPEG, or one that does not decode, so a failed fit never
// matches an expected size.
PixelSize size_of(const std::optional<std::vector<std::uint8_t>>& jpeg) {
  if (!jpeg) return {};
  const std::optional<RgbImage> picture = decode_picture(*jpeg);
  return picture ? PixelSize{picture->width, picture->height} : PixelSize{};
}

// Notes whether a decoder got as far as the picture's size.
class BeginSink final : public RowSink {
 public:
  // Records the call and returns true so a decoder would go on; only began is read afterwards.
  bool begin(std::uint32_t, std::uint32_t) noexcept override { return began = true; }
  void row(const std::uint8_t*) noexcept override {}
  bool began = false;
};

// 4000x3000 scales by 760/4000 to 760x570. 100x50 is enlarged to 760x380, so small pictures grow
// to fill the box along their long side. A 1x5000 GIF becomes 1x760.
TEST(FitImageToJpeg, FitsEachFormatWithinTheBox) {
  TempDir dir;
  write_bytes(dir / "photo.jpg", jpeg_of(pattern_image(4000, 3000)));
  write_bytes(dir / "small.png", png_bytes(pattern_image(100, 50)));
  const std::vector<std::uint8_t> palette{0, 0, 0, 255, 255, 255};
  const GifFrame tall{0, 0, 1, 5000, std::vector<std::uint8_t>(5000, 1)};
  write_bytes(dir / "tall.gif", gif_bytes(1, 5000, palette, std::span(&tall, 1)));
  EXPECT_EQ(size_of(fit_image_to_jpeg(dir / "photo.jpg")), (PixelSize{760, 570}));
  EXPECT_EQ(size_of(fit_image_to_jpeg(dir / "small.png")), (PixelSize{760, 380}));
  EXPECT_EQ(size_of(fit_image_to_jpeg(dir / "tall.gif")), (PixelSize{1, 760}));
}

// Fitted output must equal what encode_thumbnail_jpeg makes from resample_triangle's whole-image
// result, so the row-by-row resampling agrees with it. A 760x760 picture is encoded untouched, and
// the upper-case .PNG shows the extension match ignores case.
TEST(FitImageToJpeg, EncodesExactlyTheResampledOrUnchangedPixels) {
  TempDir dir;
  const RgbImage small = pattern_image(100, 50);
  const RgbImage boxed = pattern_image(760, 760);
  write_bytes(dir / "small.PNG", png_bytes(small));
  write_bytes(dir / "boxed.png", png_bytes(boxed));
  EXPECT_EQ(fit_image_to_jpeg(dir / "small.PNG"), jpeg_of(resample_triangle(small, {760, 380})));
  EXPECT_EQ(fit_image_to_jpeg(dir / "boxed.png"), jpeg_of(boxed));
}

// Only the name decides: PNG bytes named .jpg fail in the JPEG decoder. Other extensions, no
// extension, a bare .png name and a missing file all fail. A JPEG named .JPEG is read, and 20x10
// fits to 760x380.
TEST(FitImageToJpeg, ChoosesTheDecoderByExtensionOnly) {
  TempDir dir;
  const std::vector<std::uint8_t> png = png_bytes(pattern_image(20, 10));
  const std::vector<std::uint8_t> jpeg = jpeg_of(pattern_image(20, 10));
  for (const char* name :
       {"png-inside.jpg", "scan.tiff", "scan.tif", "scan.bmp", "scan.webp", "scan.heic", "noext", ".png"})
    write_bytes(dir / name, png);
  write_bytes(dir / "photo.JPEG", jpeg);
  for (const char* name : {"png-inside.jpg", "scan.tiff", "scan.tif", "scan.bmp", "scan.webp", "scan.heic", "noext",
                           ".png", "missing.png"})
    EXPECT_FALSE(fit_image_to_jpeg(dir / name)) << name;
  EXPECT_EQ(size_of(fit_image_to_jpeg(dir / "photo.JPEG")), (PixelSize{760, 380}));
}

// Both names end in .png, so the extension check passes and open_regular_file alone has to refuse
// them.
TEST(FitImageToJpeg, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.png");
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  EXPECT_FALSE(fit_image_to_jpeg(dir / "folder.png"));
  EXPECT_FALSE(fit_image_to_jpeg(dir / "pipe.png"));  // answers at once instead of waiting for a writer
}

TEST(ImageReaders, ConvertPngSamplesToEightBitRgb) {
  // 16-bit samples are scaled, not cut: 0x8080 -> 128, 0xFFFF -> 255, 0x00FF -> 1.
  const std::uint16_t deep[] = {0x8080, 0xFFFF, 0x00FF, 0, 0x0101, 0x7F7F};
  EXPECT_EQ(decode_picture(png_bytes(2, 1, PNG_FORMAT_LINEAR_RGB, deep))->pixels,
            (std::vector<std::uint8_t>{128, 255, 1, 0, 1, 127}));
  // Alpha is dropped without blending, even where it is fully transparent.
  const std::uint8_t rgba[] = {200, 100, 50, 0, 1, 2, 3, 255};
  EXPECT_EQ(decode_picture(png_bytes(2, 1, PNG_FORMAT_RGBA, rgba))->pixels,
            (std::vector<std::uint8_t>{200, 100, 50, 1, 2, 3}));
  // Grey, with and without alpha, becomes three equal samples.
  const std::uint8_t grey[] = {7, 250};
  EXPECT_EQ(decode_picture(png_bytes(2, 1, PNG_FORMAT_GRAY, grey))->pixels,
            (std::vector<std::uint8_t>{7, 7, 7, 250, 250, 250}));
  const std::uint8_t grey_alpha[] = {9, 0, 90, 128};
  EXPECT_EQ(decode_picture(png_bytes(2, 1, PNG_FORMAT_GA, grey_alpha))->pixels,
            (std::vector<std::uint8_t>{9, 9, 9, 90, 90, 90}));
  // A palette is expanded, its transparent entry keeping its colour.
  const std::uint8_t map[] = {10, 20, 30, 0, 40, 50, 60, 255};
  const std::uint8_t indices[] = {1, 0, 1};
  EXPECT_EQ(decode_picture(png_bytes(3, 1, PNG_FORMAT_RGBA_COLORMAP, indices, map, 2))->pixels,
            (std::vector<std::uint8_t>{40, 50, 60, 10, 20, 30, 40, 50, 60}));
}

// 19x13 fills the Adam7 passes unevenly, so the reader must place each pass's pixels correctly to
// return the original bytes.
TEST(ImageReaders, ReadAnInterlacedPng) {
  const RgbImage image = pattern_image(19, 13);
  // libpng's simplified writer cannot interlace: write the rows through the full interface.
  std::vector<std::uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows;
  for (std::uint32_t y = 0; y < image.height; ++y)
    rows.push_back(const_cast<png_bytep>(image.pixels.data() + y * image.width * 3));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  EXPECT_EQ(decode_picture(bytes)->pixels, image.pixels);
}

TEST(ImageReaders, DrawTheFirstGifImageOnItsScreen) {
  const std::vector<std::uint8_t> palette{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  // A 2x2 image at (1, 1) of a 4x3 screen, index 2 transparent; a second image that must not be read.
  const GifFrame first{1, 1, 2, 2, {1, 2, 3, 1}, false, 2};
  const GifFrame second{0, 0, 4, 3, std::vector<std::uint8_t>(12, 3)};
  const GifFrame frames[] = {first, second};
  // Index 1 (red) is drawn at screen (1,1) and again at (2,2). Index 2 is transparent yet drawn
  // green at (2,1), and index 3 is drawn blue at (1,2). Everything else stays black, and the
  // second frame's blue fill never shows.
  const std::optional<RgbImage> picture = decode_picture(gif_bytes(4, 3, palette, frames));
  ASSERT_TRUE(picture);
  const std::uint8_t k = 0, r = 255;
  // clang-format off
  EXPECT_EQ(picture->pixels, (std::vector<std::uint8_t>{
      k, k, k,  k, k, k,  k, k, k,  k, k, k,
      k, k, k,  r, k, k,  k, r, k,  k, k, k,
      k, k, k,  k, k, r,  r, k, k,  k, k, k}));
  // clang-format on
}

// Row y holds index y, whose red is y*10. The file stores the rows as 0, 8, 4, 2, 6, 10, 1, 3, 5,
// 7, 9, so a correct reader puts each back at its own y.
TEST(ImageReaders, PutInterlacedGifRowsInPlace) {
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < 16; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(i * 10), 0, 0});
  GifFrame frame{0, 0, 1, 11, {}, true};
  for (std::uint8_t y = 0; y < 11; ++y) frame.indices.push_back(y);
  const std::optional<RgbImage> picture = decode_picture(gif_bytes(1, 11, palette, std::span(&frame, 1)));
  ASSERT_TRUE(picture);
  for (std::uint32_t y = 0; y < 11; ++y) EXPECT_EQ(picture->pixels[y * 3], y * 10) << y;
}

// Damaged, lying and foreign pictures fail; none of them is decoded past what its header allows.
TEST(ImageReaders, RefuseDamagedAndLyingPictures) {
  const std::vector<std::uint8_t> jpeg = jpeg_of(pattern_image(64, 48));
  const std::vector<std::uint8_t> png = png_bytes(pattern_image(64, 48));
  const std::vector<std::uint8_t> palette{0, 0, 0, 255, 255, 255};
  const GifFrame frame{0, 0, 64, 48, std::vector<std::uint8_t>(64 * 48, 1)};
  const std::vector<std::uint8_t> gif = gif_bytes(64, 48, palette, std::span(&frame, 1));
  ASSERT_TRUE(decode_picture(jpeg) && decode_picture(png) && decode_picture(gif));

  // Keeps the first half of the bytes, so each decoder meets the end of the data partway through.
  const auto cut = [](const std::vector<std::uint8_t>& bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  };
  EXPECT_FALSE(decode_picture(cut(jpeg)));
  EXPECT_FALSE(decode_picture(cut(png)));
  EXPECT_FALSE(decode_picture(cut(gif)));

  // A JPEG whose frame header claims 4000x4000 runs out of data.
  std::vector<std::uint8_t> lying = jpeg;
  // Finds the baseline frame header and rewrites its height and width fields to 4000, leaving the
  // scan data sized for 64x48.
  for (std::size_t i = 2; i + 8 < lying.size(); ++i)
    if (lying[i] == 0xFF && lying[i + 1] == 0xC0) {
      lying[i + 5] = 0x0F, lying[i + 6] = 0xA0, lying[i + 7] = 0x0F, lying[i + 8] = 0xA0;
      break;
    }
  EXPECT_FALSE(decode_picture(lying));
  // Bytes of one format given to another decoder.
  const FileStream stream = stream_of(png);
  BeginSink sink;
  PictureInput input(stream.get(), std::chrono::steady_clock::now() + std::chrono::seconds(8));
  EXPECT_FALSE(read_jpeg(input, sink));
  EXPECT_FALSE(sink.began);
}

}  // namespace
}  // namespace zd
