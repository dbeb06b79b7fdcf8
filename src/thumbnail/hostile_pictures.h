#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// Small files that claim large pictures, written byte by byte so that making them costs next to nothing: every
// sample is zero, which compresses to almost nothing whatever the size.
namespace zd::testing {

// A grey JPEG of zero coefficients. scans == 0: one baseline scan. Otherwise a progressive JPEG of that many scans:
// the DC scan, then each AC coefficient in turn in scans of its own by successive approximation (14 each).
std::vector<std::uint8_t> blank_jpeg(std::uint16_t width, std::uint16_t height, int scans = 0);
// A baseline colour JPEG of zero coefficients, chroma halved both ways.
std::vector<std::uint8_t> blank_colour_jpeg(std::uint16_t width, std::uint16_t height);

// A PNG of zero samples: `colour_type` and `bit_depth` as the IHDR holds them, optionally Adam7-interlaced.
std::vector<std::uint8_t> blank_png(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                                    bool interlaced);
// An 8x8 grey PNG whose header is followed by `chunks` compressed text chunks of `type` ("zTXt" or "iTXt"), each
// inflating to `text_bytes` letters.
std::vector<std::uint8_t> png_with_text_chunks(std::string_view type, int chunks, std::uint32_t text_bytes);

// A 1x1 GIF whose image data is nothing but clear codes, about `bytes` of them.
std::vector<std::uint8_t> gif_of_clear_codes(std::size_t bytes);
// A 1x1 GIF whose image follows `comments` comment extensions of 255 bytes each.
std::vector<std::uint8_t> gif_after_comments(std::size_t comments);
// An 8x8 grey PNG whose header is followed by `chunks` unknown ancillary chunks of `bytes` zeros each.
std::vector<std::uint8_t> png_with_unknown_chunks(int chunks, std::uint32_t bytes);
// The same written to `path` as a sparse file, the zeros never written.
void write_png_with_unknown_chunks(const std::filesystem::path& path, int chunks, std::uint32_t bytes);
// An 8x8 grey JPEG with `zeros` zero bytes between its start and its first marker, which a decoder passes over.
std::vector<std::uint8_t> jpeg_with_zeros_after_start(std::size_t zeros);
// The same written to `path` as a sparse file.
void write_jpeg_with_zeros_after_start(const std::filesystem::path& path, std::uint64_t zeros);

}  // namespace zd::testing
