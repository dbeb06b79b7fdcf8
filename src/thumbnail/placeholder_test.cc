/*
 * Checks the placeholder's pixels, the encoder's JPEG header segments, placeholder detection,
 * make_thumbnail's fallback and jpeg_data_url. The pixel tests read RGB triples straight from an
 * RgbImage. The encoder test walks the JPEG's segments up to its scan. It compares the
 * quantisation tables, Huffman bit counts, JFIF segment and frame header with expected values.
 */
#include "thumbnail/placeholder.h"

#include <gtest/gtest.h>

#include <array>

#include "thumbnail/jpeg_writer.h"
#include "thumbnail/test_pictures.h"
#include "thumbnail/thumbnail.h"

namespace zd {
namespace {

using testing::decode_picture;
using testing::gif_bytes;
using testing::GifFrame;
using testing::pattern_image;
using testing::png_bytes;

struct Colour {
  std::uint8_t r, g, b;
  friend bool operator==(const Colour&, const Colour&) = default;
};
// Literal colours, kept independent of the placeholder constants under test.
constexpr Colour kBackground{22, 21, 19}, kFrame{184, 149, 106}, kInk{243, 240, 234};

Colour at(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  // Pixel (x,y) starts at byte (y*width+x)*3, so at width 380, pixel (2,1) starts at 1146.
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

// The letter as drawn: one character per 16x16 block, checked at every pixel of the block.
std::array<std::string, 7> letter_drawn(const RgbImage& image) {
  std::array<std::string, 7> rows;
  for (std::uint32_t r = 0; r < 7; ++r)
    for (std::uint32_t c = 0; c < 5; ++c) {
      // The grid is read as 7 rows of 5 blocks, each 16 pixels, from (150,150). Block (r,c) starts
      // at (150+16c, 150+16r), so block (6,4) covers x 214..229 and y 246..261.
      const Colour first = at(image, 150 + 16 * c, 150 + 16 * r);
      for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) EXPECT_EQ(at(image, 150 + 16 * c + x, 150 + 16 * r + y), first);
      // Ink gives '1' and background '0'. Any other colour gives '?', which matches no expected
      // letter.
      rows[r] += first == kInk ? '1' : first == kBackground ? '0' : '?';
    }
  return rows;
}

TEST(Placeholder, DrawsTheLetterOfEachKind) {
  // Kinds compare exactly, so "Video" and the empty string get the document letter like any
  // unknown kind.
  const struct {
    const char* kind;
    std::array<std::string, 7> letter;
  } cases[] = {
      {"video", {"10001", "10001", "10001", "10001", "01010", "01010", "00100"}},
      {"audio", {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
      {"image", {"11111", "00100", "00100", "00100", "00100", "00100", "11111"}},
      {"pdf", {"11110", "10001", "10001", "11110", "10000", "10000", "10000"}},
      {"document", {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
      {"Video", {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
      {"", {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
  };
  for (const auto& c : cases) EXPECT_EQ(letter_drawn(draw_placeholder(c.kind)), c.letter) << c.kind;
}

TEST(Placeholder, DrawsTheFrameOnTheBackground) {
  const RgbImage image = draw_placeholder("image");
  ASSERT_EQ(image.width, 380u);
  ASSERT_EQ(image.height, 380u);
  std::size_t frame = 0, ink = 0;
  for (std::uint32_t y = 0; y < 380; ++y)
    for (std::uint32_t x = 0; x < 380; ++x) {
      const Colour colour = at(image, x, y);
      // inside is the square 12..367 on both axes and on_frame is its border. Pixels within the
      // frame are only counted, not checked.
      const bool inside = x >= 12 && x <= 367 && y >= 12 && y <= 367;
      const bool on_frame = inside && (x == 12 || x == 367 || y == 12 || y == 367);
      if (on_frame) {
        EXPECT_EQ(colour, kFrame) << x << "," << y;
      }
      if (!inside) {
        EXPECT_EQ(colour, kBackground) << x << "," << y;
      }
      frame += colour == kFrame;
      ink += colour == kInk;
    }
  // Each side spans 356 pixels (12..367) and the four corners are shared: 4*356-4 = 1420.
  EXPECT_EQ(frame, 4u * 355);
  // Five blocks in each of the top and bottom rows, one in each of the five rows between, each 256
  // pixels: 3840.
  EXPECT_EQ(ink, 15u * 256);  // the fifteen lit blocks of I
  // I's top row spans columns 150..229 (five blocks of 16), so 149 and 230 fall just outside it.
  EXPECT_EQ(at(image, 149, 150), kBackground);
  EXPECT_EQ(at(image, 229, 150), kInk);
  EXPECT_EQ(at(image, 230, 150), kBackground);
}

// The segments of a JPEG file up to its scan: marker and payload.
std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> segments(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> found;
  // Starts past the two-byte start marker. Each segment is 0xFF, a marker byte, then a big-endian
  // length that counts itself. The payload therefore runs from at+4 for length-2 bytes, and the
  // next segment starts at at+2+length.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    found.emplace_back(marker, std::vector<std::uint8_t>(jpeg.begin() + static_cast<long>(at) + 4,
                                                         jpeg.begin() + static_cast<long>(at + 2 + length)));
    // Entropy-coded data follows the scan header and has no length, so the walk stops there.
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return found;
}

TEST(ThumbnailJpeg, WritesBaselineFullColourJfifWithTheScaledStandardTables) {
  const std::vector<std::uint8_t> jpeg = encode_thumbnail_jpeg(draw_placeholder("pdf")).value();
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

  // The standard tables (JPEG Annex K) in natural order, and the zigzag order DQT stores them in.
  constexpr std::uint8_t kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  constexpr std::uint8_t kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                        12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                        35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                        58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  // Each expected DQT entry is the table id followed by 64 values taken in zigzag order. Each
  // value is scaled by 36/100 with rounding and clamped to 1..255: 16 becomes (576+50)/100 = 6.
  const auto scaled = [&](const std::uint8_t* table, std::uint8_t id) {
    std::vector<std::uint8_t> payload{id};
    for (const std::uint8_t natural : kZigzag)
      payload.push_back(static_cast<std::uint8_t>(std::clamp((table[natural] * 36 + 50) / 100, 1, 255)));
    return payload;
  };
  // Bit counts of the four standard Huffman tables; optimised tables would differ.
  const std::vector<std::vector<std::uint8_t>> huffman_counts{
      {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
      {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D},
      {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
      {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
  };

  std::vector<std::vector<std::uint8_t>> tables, huffman;
  bool baseline_frame = false;
  for (const auto& [marker, payload] : segments(jpeg)) {
    EXPECT_NE(marker, 0xC2) << "progressive";
    if (marker == 0xE0) {
      // "JFIF\0", version 1.2, no density unit, density 1x1, no embedded thumbnail.
      EXPECT_EQ(payload, (std::vector<std::uint8_t>{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}));
    } else if (marker == 0xDB) {
      // A table is one id byte plus 64 one-byte values; a single DQT segment may hold several.
      for (std::size_t i = 0; i + 65 <= payload.size(); i += 65)
        tables.emplace_back(payload.begin() + static_cast<long>(i), payload.begin() + static_cast<long>(i + 65));
    } else if (marker == 0xC4) {
      std::size_t i = 0;
      // A Huffman table is an id, sixteen code counts, then as many symbols as the counts sum to.
      // Only the first 17 bytes are kept, and the symbols are stepped over by that sum.
      while (i + 17 <= payload.size()) {
        huffman.emplace_back(payload.begin() + static_cast<long>(i), payload.begin() + static_cast<long>(i + 17));
        std::size_t values = 0;
        for (std::size_t b = 1; b <= 16; ++b) values += payload[i + b];
        i += 17 + values;
      }
    } else if (marker == 0xC0) {
      baseline_frame = true;
      // 8 bits, 380x380, three components each sampled 1x1.
      EXPECT_EQ(payload, (std::vector<std::uint8_t>{8, 0x01, 0x7C, 0x01, 0x7C, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1}));
    }
  }
  EXPECT_TRUE(baseline_frame);
  // Exactly two tables, luminance as id 0 then chrominance as id 1.
  EXPECT_EQ(tables, (std::vector<std::vector<std::uint8_t>>{scaled(kLuminance, 0), scaled(kChrominance, 1)}));
  EXPECT_EQ(huffman, huffman_counts);
}

TEST(IsPlaceholderThumbnail, IsTrueForUndecodableOrPlaceholderSizedPictures) {
  const std::vector<std::uint8_t> placeholder = encode_thumbnail_jpeg(draw_placeholder("audio")).value();
  // One row more than the placeholder's size, so it must not count.
  const std::vector<std::uint8_t> photo = encode_thumbnail_jpeg(pattern_image(380, 381)).value();
  const std::vector<std::uint8_t> palette{0, 0, 0, 1, 1, 1};
  const GifFrame frame{0, 0, 380, 380, std::vector<std::uint8_t>(380 * 380, 1)};
  EXPECT_TRUE(is_placeholder_thumbnail(placeholder));
  // Content and format do not matter; a 380x380 picture of any kind counts.
  EXPECT_TRUE(is_placeholder_thumbnail(png_bytes(pattern_image(380, 380))));
  EXPECT_TRUE(is_placeholder_thumbnail(gif_bytes(380, 380, palette, std::span(&frame, 1))));
  EXPECT_FALSE(is_placeholder_thumbnail(photo));
  EXPECT_FALSE(is_placeholder_thumbnail(png_bytes(pattern_image(760, 380))));
  EXPECT_TRUE(is_placeholder_thumbnail({}));
  EXPECT_TRUE(is_placeholder_thumbnail(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}));
  // The signature is recognised but the truncated stream does not decode, which also counts as a
  // placeholder.
  EXPECT_TRUE(is_placeholder_thumbnail(std::vector<std::uint8_t>(photo.begin(), photo.begin() + 300)));
}

TEST(MakeThumbnail, GivesThePlaceholderOfItsKindWhenThereIsNoPicture) {
  const auto placeholder_of = [](const char* kind) { return encode_thumbnail_jpeg(draw_placeholder(kind)).value(); };
  // Missing files yield exactly the encoded placeholder of their kind; the unknown kind "other"
  // gets the document letter.
  EXPECT_EQ(make_thumbnail("/no/such/song.mp3", "audio"), placeholder_of("audio"));
  EXPECT_EQ(make_thumbnail("/no/such/photo.jpg", "image"), placeholder_of("image"));
  EXPECT_EQ(make_thumbnail("/no/such/file.bin", "other"), placeholder_of("document"));
  const std::optional<RgbImage> decoded = decode_picture(placeholder_of("video"));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 380u);
  EXPECT_EQ(decoded->height, 380u);
}

TEST(JpegDataUrl, PrefixesStandardPaddedBase64) {
  // Base64 turns three bytes into four characters. Two bytes give three characters and one '=',
  // and no bytes give only the prefix.
  EXPECT_EQ(jpeg_data_url(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF}), "data:image/jpeg;base64,/9j/");
  EXPECT_EQ(jpeg_data_url(std::vector<std::uint8_t>{0xFB, 0xFF}), "data:image/jpeg;base64,+/8=");
  EXPECT_EQ(jpeg_data_url({}), "data:image/jpeg;base64,");
}

}  // namespace
}  // namespace zd
