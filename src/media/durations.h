#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zd::media {

// The playing time of a RIFF/WAVE file: the "data" size over the byte rate of the "fmt " chunk before it.
// None on any failure.
std::optional<double> wav_duration(const std::filesystem::path& path);
std::optional<double> wav_duration(int fd);

// The playing time of an ISO base media file (MP4, MOV) from the "mvhd" box found by walking the boxes
// between the two offsets; the first "moov" narrows the walk to its contents. None on any failure.
std::optional<double> mp4_duration(int fd, std::uint64_t start, std::uint64_t end);

}  // namespace zd::media
