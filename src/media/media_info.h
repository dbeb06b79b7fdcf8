#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace zd::media {

inline constexpr std::string_view kMediaMimeType = "application/octet-stream";
inline constexpr std::string_view kNotAFileText = "Choose a file.";

// What the inspector learns of a file from its metadata and a few header bytes.
struct MediaInfo {
  std::string filename;  // the file's own name, made safe
  std::uint64_t byte_size = 0;
  std::string media_kind;
  std::string mime_type{kMediaMimeType};
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<double> duration_seconds;
  std::string local_path;  // the path as the caller gave it, as UTF-8 text
};

// Describes the file at `path` (links followed), or answers the system's error text, "Choose a file." for
// anything but a regular file, or the kind's size refusal. The header fields are left out when they cannot be
// read. The caller has checked that the path may be read.
Result<MediaInfo> read_media_info(const std::filesystem::path& path);

}  // namespace zd::media
