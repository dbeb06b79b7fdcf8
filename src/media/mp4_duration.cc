#include <algorithm>
#include <array>

#include "media/durations.h"
#include "media/header_bytes.h"
#include "media/media_format.h"

namespace zd::media {
namespace {

// The duration an "mvhd" body states, from its first bytes (at most 64).
std::optional<double> movie_header_duration(std::span<const std::uint8_t> body) {
  if (body.empty()) return std::nullopt;
  std::uint32_t time_scale = 0;
  std::uint64_t duration = 0;
  if (body[0] == 0 && body.size() >= kMovieHeaderV0Bytes) {
    time_scale = be32(body.data() + kMovieHeaderV0TimeScaleOffset);
    duration = be32(body.data() + kMovieHeaderV0DurationOffset);
  } else if (body[0] == 1 && body.size() >= kMovieHeaderV1Bytes) {
    time_scale = be32(body.data() + kMovieHeaderV1TimeScaleOffset);
    duration = be64(body.data() + kMovieHeaderV1DurationOffset);
  } else {
    return std::nullopt;
  }
  if (time_scale == 0) return std::nullopt;
  return static_cast<double>(duration) / static_cast<double>(time_scale);
}

}  // namespace

// A loop, not a descent: a "moov" only narrows [start, end) and the walk never comes back out of it, so no
// nesting of boxes can exhaust the stack.
std::optional<double> mp4_duration(int fd, std::uint64_t start, std::uint64_t end) {
  std::uint64_t at = start;
  for (std::uint32_t step = 0; step < kMaxWalkSteps; ++step) {
    if (at > end || end - at < kBoxHeaderBytes) return std::nullopt;
    std::array<std::uint8_t, kLargeBoxHeaderBytes> header;
    if (!read_exact_at(fd, at, std::span(header).first(kBoxHeaderBytes))) return std::nullopt;
    std::uint64_t size = be32(header.data());
    std::uint64_t header_bytes = kBoxHeaderBytes;
    if (size == kLargeBoxSizeMarker) {
      if (!read_exact_at(fd, at + kBoxHeaderBytes, std::span(header).last(8))) return std::nullopt;
      size = be64(header.data() + 8);
      header_bytes = kLargeBoxHeaderBytes;
    }
    if (size < header_bytes) return std::nullopt;  // a size of 0 ("to the end of the file") included
    if (at > UINT64_MAX - size) return std::nullopt;
    const std::uint8_t* type = header.data() + 4;
    if (has_tag(type, kMovieHeaderBox)) {
      std::array<std::uint8_t, kMovieHeaderBytesRead> body;
      const auto count = std::min<std::uint64_t>(size - header_bytes, body.size());
      const auto read = std::span(body).first(count);
      if (!read_exact_at(fd, at + header_bytes, read)) return std::nullopt;
      return movie_header_duration(read);
    }
    if (has_tag(type, kMovieBox)) {
      end = at + size;
      at += header_bytes;
    } else {
      at += size;
    }
  }
  return std::nullopt;
}

}  // namespace zd::media
