#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"

// Media files built byte by byte, for the tests of the header readers.
namespace zd::media::testing {

std::string be16(std::uint16_t value);
std::string be32(std::uint32_t value);
std::string be64(std::uint64_t value);
std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);

// A RIFF chunk: identifier, little-endian size, body and a pad byte when the body's size is odd.
std::string riff_chunk(std::string_view id, std::string_view body);
// "RIFF", the size of the rest, "WAVE", then the chunks as given.
std::string wave_file(std::string_view chunks);
// A 16-byte PCM "fmt " body with the given average bytes per second.
std::string wave_format(std::uint32_t byte_rate);

// An ISO box with a 32-bit size, and one with the 64-bit form (size 1, then the size).
std::string box(std::string_view type, std::string_view body);
std::string large_box(std::string_view type, std::string_view body);
// "mvhd" bodies of version 0 and 1: version and flags, the times, the time scale and the duration.
std::string movie_header_v0(std::uint32_t time_scale, std::uint32_t duration);
std::string movie_header_v1(std::uint32_t time_scale, std::uint64_t duration);

// The start of a PNG with its IHDR chunk, of a GIF with its logical screen descriptor.
std::string png_header(std::uint32_t width, std::uint32_t height);
std::string gif_header(std::uint32_t width, std::uint32_t height);
// A JPEG marker segment (0xFF, the marker, the length counting itself, the body), and a baseline frame header.
std::string jpeg_segment(std::uint8_t marker, std::string_view body);
std::string jpeg_frame(std::uint8_t marker, std::uint16_t width, std::uint16_t height);
inline constexpr std::string_view kJpegStart = "\xFF\xD8";

// A file in memory holding `bytes`, for the readers that take an open file.
FileDescriptor memory_file(std::string_view bytes);
// Writes `bytes` at `offset` of the file, creating it; the gap before them stays a hole.
void write_at(const std::filesystem::path& path, std::uint64_t offset, std::string_view bytes);

}  // namespace zd::media::testing
