#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The header layouts the media inspector reads, and the bounds on its walks.
namespace zd::media {

// Every walk over chunks, boxes or segments gives up after this many steps: the field stays absent.
inline constexpr std::uint32_t kMaxWalkSteps = 100'000;

// PNG: the signature, then the IHDR chunk (length, type, width, height; big-endian).
inline constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
inline constexpr std::string_view kPngHeaderChunk = "IHDR";
inline constexpr std::uint64_t kPngHeaderBytes = 24;  // signature, chunk length and type, width, height
inline constexpr std::size_t kPngChunkTypeOffset = 12;
inline constexpr std::size_t kPngWidthOffset = 16;
inline constexpr std::size_t kPngHeightOffset = 20;

// GIF: "GIF87a" or "GIF89a", then the logical screen width and height (little-endian 16-bit).
inline constexpr std::string_view kGifMagic87 = "GIF87a";
inline constexpr std::string_view kGifMagic89 = "GIF89a";
inline constexpr std::uint64_t kGifHeaderBytes = 10;
inline constexpr std::size_t kGifWidthOffset = 6;
inline constexpr std::size_t kGifHeightOffset = 8;

// JPEG: start of image, then marker segments; the frame header (SOFn) holds precision, height and width.
inline constexpr std::uint8_t kJpegMarkerPrefix = 0xFF;
inline constexpr std::uint8_t kJpegStartOfImage = 0xD8;
inline constexpr std::uint8_t kJpegEndOfImage = 0xD9;
inline constexpr std::uint8_t kJpegStartOfScan = 0xDA;
// The frame header is sought only this far into the file.
inline constexpr std::uint64_t kJpegFrameSearchBytes = 16 * 1024 * 1024;

// RIFF/WAVE: "RIFF", a size that is not looked at, "WAVE", then chunks of a four-character identifier, a
// little-endian 32-bit body size, the body and a pad byte when the size is odd.
inline constexpr std::string_view kRiffMagic = "RIFF";
inline constexpr std::string_view kWaveMagic = "WAVE";
inline constexpr std::string_view kWaveFormatChunk = "fmt ";
inline constexpr std::string_view kWaveDataChunk = "data";
inline constexpr std::uint64_t kRiffHeaderBytes = 12;
inline constexpr std::size_t kRiffFormOffset = 8;  // "WAVE"
inline constexpr std::uint64_t kRiffChunkHeaderBytes = 8;
inline constexpr std::uint64_t kWaveFormatBytesRead = 16;  // only these of a "fmt " body are read
inline constexpr std::uint64_t kWaveByteRateOffset = 8;    // average bytes per second

// ISO base media boxes: a big-endian 32-bit size and a type; size 1 means a 64-bit size follows.
inline constexpr std::string_view kMovieBox = "moov";
inline constexpr std::string_view kMovieHeaderBox = "mvhd";
inline constexpr std::uint64_t kBoxHeaderBytes = 8;
inline constexpr std::uint64_t kLargeBoxHeaderBytes = 16;
inline constexpr std::uint32_t kLargeBoxSizeMarker = 1;
inline constexpr std::uint64_t kMovieHeaderBytesRead = 64;
// Inside an "mvhd" body, after its version byte and flags: version 0 holds 32-bit times, version 1 64-bit ones.
inline constexpr std::size_t kMovieHeaderV0Bytes = 20;
inline constexpr std::size_t kMovieHeaderV0TimeScaleOffset = 12;
inline constexpr std::size_t kMovieHeaderV0DurationOffset = 16;
inline constexpr std::size_t kMovieHeaderV1Bytes = 32;
inline constexpr std::size_t kMovieHeaderV1TimeScaleOffset = 20;
inline constexpr std::size_t kMovieHeaderV1DurationOffset = 24;

}  // namespace zd::media
