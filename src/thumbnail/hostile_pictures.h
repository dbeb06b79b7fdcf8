#pragma once

#include <cstdint>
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

}  // namespace zd::testing
