/*
 * Tests the PNG, GIF and JPEG header readers on files built in memory. Each row names a reader,
 * the file's bytes and the size expected, or none. A second table holds the JPEG walk to its two
 * bounds: 100,000 steps and the first 16 MiB.
 */
#include "media/image_size.h"

#include <gtest/gtest.h>

#include "media/testing/media_bytes.h"

namespace zd::media {
namespace {

using namespace testing;

// An APP1 segment; 65,533 body bytes make its length field 65,535 and the whole segment 65,537
// bytes with its marker.
std::string app_segment(std::size_t bytes) { return jpeg_segment(0xE1, std::string(bytes, 'x')); }

// Rows worth noting: a replaced IHDR type gives none, GIF takes only 87a and 89a, and a 0xFF fill
// byte and a restart marker are stepped over. A scan or end marker before any frame gives none,
// and so does a length below two or a frame body under seven bytes.
TEST(ImageSize, ReadsTheDeclaredSizeFromEachHeader) {
  using Reader = std::optional<PixelSize> (*)(int);
  // A baseline frame header declaring 4000 by 3000, the width and height the rows expect back.
  const std::string sof = jpeg_frame(0xC0, 4000, 3000);
  const struct {
    const char* label;
    Reader reader;
    std::string bytes;
    std::optional<PixelSize> size;
  } cases[] = {
      {"png", png_size, png_header(640, 480), PixelSize{640, 480}},
      {"png at the 32-bit limit", png_size, png_header(UINT32_MAX, 1), PixelSize{UINT32_MAX, 1}},
      {"png truncated", png_size, png_header(640, 480).substr(0, 23), std::nullopt},
      {"png bad signature", png_size, "\x89PNG\r\n\x1a\r" + png_header(1, 1).substr(8), std::nullopt},
      {"png other first chunk", png_size, png_header(1, 1).replace(12, 4, "CgBI"), std::nullopt},
      {"gif89a", gif_size, gif_header(320, 200), PixelSize{320, 200}},
      {"gif87a", gif_size, gif_header(65535, 2).replace(0, 6, "GIF87a"), PixelSize{65535, 2}},
      {"gif other version", gif_size, gif_header(1, 1).replace(0, 6, "GIF88a"), std::nullopt},
      {"gif truncated", gif_size, gif_header(1, 1).substr(0, 9), std::nullopt},
      {"empty file", png_size, "", std::nullopt},
      {"jpeg", jpeg_size, std::string(kJpegStart) + jpeg_segment(0xE0, "JFIF") + sof, PixelSize{4000, 3000}},
      {"jpeg progressive after tables", jpeg_size,
       std::string(kJpegStart) + jpeg_segment(0xDB, std::string(65, 'q')) + jpeg_segment(0xC4, std::string(30, 'h')) +
           jpeg_frame(0xC2, 7, 9),
       PixelSize{7, 9}},
      {"jpeg fill bytes and restart markers", jpeg_size, std::string(kJpegStart) + "\xFF\xFF\xFF\xD0" + sof,
       PixelSize{4000, 3000}},
      {"jpeg large exif segment", jpeg_size, std::string(kJpegStart) + app_segment(65533) + sof, PixelSize{4000, 3000}},
      {"jpeg scan before frame", jpeg_size, std::string(kJpegStart) + jpeg_segment(0xDA, "sc") + sof, std::nullopt},
      {"jpeg end before frame", jpeg_size, std::string(kJpegStart) + "\xFF\xD9" + sof, std::nullopt},
      {"jpeg without start", jpeg_size, jpeg_segment(0xE0, "JFIF") + sof, std::nullopt},
      {"jpeg garbage between segments", jpeg_size, std::string(kJpegStart) + std::string(1, '\0') + sof, std::nullopt},
      {"jpeg length below two", jpeg_size, std::string(kJpegStart) + "\xFF\xE1" + be16(1) + sof, std::nullopt},
      {"jpeg frame too short", jpeg_size, std::string(kJpegStart) + jpeg_segment(0xC0, "\x08\x01\x02"), std::nullopt},
      {"jpeg frame truncated", jpeg_size, std::string(kJpegStart) + sof.substr(0, 8), std::nullopt},
      {"jpeg segment past the end", jpeg_size, std::string(kJpegStart) + "\xFF\xE1\xFF\xFF", std::nullopt},
  };
  // Each row gets its own file, and the label names a failing one.
  for (const auto& c : cases) {
    const auto file = memory_file(c.bytes);
    EXPECT_EQ(c.reader(file.get()), c.size) << c.label;
  }
}

// A crafted file never walks further than 100,000 segments or 16 MiB.
TEST(ImageSize, SeeksTheJpegFrameWithinItsBounds) {
  // A frame header of marker C1, so the frame test is not limited to baseline frames.
  const std::string sof = jpeg_frame(0xC1, 12, 34);
  const struct {
    const char* label;
    std::string bytes;
    std::optional<PixelSize> size;
  } cases[] = {
      {"frame after 99,999 markers",
       std::string(kJpegStart) +
           [] {
             std::string markers;
             // Each restart marker costs one step, so the frame is read on the 100,000th step.
             for (int i = 0; i < 99'999; ++i) markers += "\xFF\xD3";
             return markers;
           }() +
           sof,
       PixelSize{12, 34}},
      {"frame after 100,000 markers", std::string(kJpegStart) + std::string(100'000, '\xFF') + "\xD3" + sof,
       std::nullopt},
      // 255 segments of 65,537 bytes end at 2 + 16,711,935: the frame starts inside the first 16 MiB.
      {"frame just inside 16 MiB",
       std::string(kJpegStart) +
           [] {
             std::string segments;
             // 255 segments of 65,537 bytes end at 2 + 16,711,935 = 16,711,937, below 16,777,216.
             for (int i = 0; i < 255; ++i) segments += app_segment(65533);
             return segments;
           }() +
           sof,
       PixelSize{12, 34}},
      {"frame past 16 MiB",
       std::string(kJpegStart) +
           [] {
             std::string segments;
             // 257 segments end at 2 + 16,843,009, past 16 MiB, so the walk stops before the
             // frame.
             for (int i = 0; i < 257; ++i) segments += app_segment(65533);
             return segments;
           }() +
           sof,
       std::nullopt},
  };
  // Only jpeg_size is exercised here, against each bound in turn.
  for (const auto& c : cases) {
    const auto file = memory_file(c.bytes);
    EXPECT_EQ(jpeg_size(file.get()), c.size) << c.label;
  }
}

}  // namespace
}  // namespace zd::media
