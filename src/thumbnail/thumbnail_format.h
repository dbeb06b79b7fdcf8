#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zd {

// Every picture made from an image or a poster fits this square, one side touching it.
inline constexpr std::uint32_t kThumbnailBox = 760;

// The JPEG of every thumbnail: baseline, standard tables scaled to this quality, no chroma subsampling, standard
// Huffman tables, JFIF 1.2 without a density unit (density 1x1).
inline constexpr int kThumbnailJpegQuality = 82;
inline constexpr int kJfifMajorVersion = 1;
inline constexpr int kJfifMinorVersion = 2;

// A picture whose decoded samples would need more memory than this is not decoded.
inline constexpr std::uint64_t kDecodeMemoryLimit = 512ull * 1024 * 1024;

// What one image's thumbnail may cost, so that a small file claiming a huge picture cannot stall a seal.
// A JPEG decoded at full size: 268 M pixels at most, more than any camera makes (a 200 MP phone picture is
// 16320 x 12240, a 150 MP medium-format back 14204 x 10652). Beyond, it is decoded at 1/8.
inline constexpr std::uint64_t kJpegFullSizePixelBudget = 1ull << 28;
// A PNG's samples as the file holds them, palette expanded, all inflated by zlib, which is where its time goes: a
// 67 MP picture of 8-bit RGB, 201 MP of grey.
inline constexpr std::uint64_t kPngSampleBytesBudget = 192ull * 1024 * 1024;
// libpng's chunk limits, set whatever its build chose: a chunk other than the image data longer than this refuses
// the picture, and no more than this many are ever kept.
inline constexpr std::uint32_t kPngKeptChunkLimit = 1000;
inline constexpr std::size_t kPngChunkBytesLimit = 8'000'000;
// No side longer than this, JPEG's and GIF's own limit, so that a row and the resampler's rows stay small.
inline constexpr std::uint32_t kSideLimit = 65535;
// What a decoder holds whole: an interlaced PNG or a GIF as RGB (32 M pixels), a progressive JPEG's coefficients
// (a 33 MP photo with halved chroma) unless its file is large enough for more.
inline constexpr std::uint64_t kHeldBytesBudget = 96ull * 1024 * 1024;
// A progressive JPEG may hold coefficients of this many times its file's size, up to kDecodeMemoryLimit: a camera's
// photo has 3/8 of a bit a pixel and more, so a 48 MP one (8000 x 6000 with halved chroma, 138 MiB of
// coefficients) of 2.2 MiB and more is decoded, while a small file claiming a huge picture stays within
// kHeldBytesBudget.
inline constexpr std::uint64_t kJpegHeldBytesPerFileByte = 64;
// A JPEG of more scans is refused: real progressive ones have about ten, and each scan is a pass over the picture.
inline constexpr int kJpegScanLimit = 300;
// The blocks a JPEG of several scans may read over all its scans together: this many scans of the largest picture
// whose coefficients (64 of 2 bytes a block) fit what it may hold. Real ones read a block in 4 to 6 scans.
inline constexpr std::uint64_t kJpegScansOfEachBlock = 8;
inline constexpr std::uint64_t kJpegBlockBytes = 128;
// The most of a picture's file that is read, and of it before the first image data: no real picture is larger, nor
// holds that much before its pixels (a camera's metadata and previews take a few megabytes).
inline constexpr std::uint64_t kPictureBytesLimit = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kBytesBeforeImageDataLimit = 64ull * 1024 * 1024;
// A GIF's image data: a code of 12 bits at most for each pixel and a block length every 255 bytes come to under
// this many bytes a pixel with room to spare for clear codes; more is no picture (a line of nothing but clear codes).
inline constexpr std::uint64_t kGifDataBytesPerPixel = 2;
inline constexpr std::uint64_t kGifDataBytesMargin = 64 * 1024;
// The time one image's thumbnail may take, decoding to encoding; past it, the placeholder. As long as a poster.
inline constexpr std::chrono::seconds kImageTimeLimit{8};

// The thumbnail in every package folder.
inline constexpr std::string_view kThumbnailFileName = "thumbnail.jpg";

// Package folder markers of the poster refresh; each holds this one byte, and only its presence counts.
inline constexpr std::string_view kPosterOkFileName = "poster.ok";
inline constexpr std::string_view kPosterTriedFileName = "poster.tried";
inline constexpr std::string_view kPosterMarkerContent = "1";

// The drawn placeholder: a dark square, a thin frame and one letter of 5x7 blocks.
namespace placeholder {
struct Rgb {
  std::uint8_t r, g, b;
};
inline constexpr std::uint32_t kSize = 380;
inline constexpr Rgb kBackground{22, 21, 19};
inline constexpr Rgb kFrame{184, 149, 106};
inline constexpr Rgb kLetter{243, 240, 234};
inline constexpr std::uint32_t kFrameLow = 12;    // first row and column of the frame
inline constexpr std::uint32_t kFrameHigh = 367;  // last row and column of the frame
inline constexpr std::uint32_t kLetterLeft = 150;
inline constexpr std::uint32_t kLetterTop = 150;
inline constexpr std::uint32_t kBlock = 16;
inline constexpr std::size_t kLetterColumns = 5;
inline constexpr std::size_t kLetterRows = 7;

// Rows from top to bottom; '1' is a lit block, columns from left to right.
using Letter = std::array<std::string_view, kLetterRows>;
inline constexpr Letter kVideoLetter{"10001", "10001", "10001", "10001", "01010", "01010", "00100"};     // V
inline constexpr Letter kAudioLetter{"01110", "10001", "10001", "11111", "10001", "10001", "10001"};     // A
inline constexpr Letter kImageLetter{"11111", "00100", "00100", "00100", "00100", "00100", "11111"};     // I
inline constexpr Letter kPdfLetter{"11110", "10001", "10001", "11110", "10000", "10000", "10000"};       // P
inline constexpr Letter kDocumentLetter{"11110", "10001", "10001", "10001", "10001", "10001", "11110"};  // D
}  // namespace placeholder

}  // namespace zd
