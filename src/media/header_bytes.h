#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/file_descriptor.h"

// Reading a file's header bytes at an offset, and the numbers inside them.
namespace zd::media {

// Opens a file for reading its headers; an invalid descriptor when it cannot be opened. A file swapped for a
// pipe since it was looked at does not block the caller.
FileDescriptor open_for_headers(const std::filesystem::path& path);

// Fills `out` from `offset` with pread. False when the file ends first or the read fails.
bool read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out);

inline std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
inline std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
inline std::uint64_t be64(const std::uint8_t* p) { return std::uint64_t{be32(p)} << 32 | be32(p + 4); }
inline std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[1] << 8 | p[0]); }
inline std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// True when the bytes at `p` spell `tag`.
inline bool has_tag(const std::uint8_t* p, std::string_view tag) {
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (p[i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

}  // namespace zd::media
