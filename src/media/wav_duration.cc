/*
 * Reads a RIFF/WAVE file's duration in seconds from its headers alone. It walks the chunks after
 * the RIFF header and takes the byte rate from a format chunk. It then divides the data chunk's
 * declared size by that rate.
 */
#include <array>

#include "media/durations.h"
#include "media/header_bytes.h"
#include "media/media_format.h"

namespace zd::media {

std::optional<double> wav_duration(const std::filesystem::path& path) {
  const auto file = open_for_headers(path);
  if (!file.valid()) return std::nullopt;
  return wav_duration(file.get());
}

std::optional<double> wav_duration(int fd) {
  std::array<std::uint8_t, kRiffHeaderBytes> riff;
  if (!read_exact_at(fd, 0, riff) || !has_tag(riff.data(), kRiffMagic) ||
      !has_tag(riff.data() + kRiffFormOffset, kWaveMagic)) {
    return std::nullopt;
  }
  std::uint32_t byte_rate = 0;
  std::uint64_t at = kRiffHeaderBytes;
  for (std::uint32_t step = 0; step < kMaxWalkSteps; ++step) {
    std::array<std::uint8_t, kRiffChunkHeaderBytes> chunk;
    if (!read_exact_at(fd, at, chunk)) return std::nullopt;
    const std::uint32_t size = le32(chunk.data() + 4);
    if (has_tag(chunk.data(), kWaveDataChunk)) {
      // A data chunk met before any usable format chunk leaves the rate at 0 and gives no
      // duration. So does an empty data chunk.
      if (byte_rate == 0 || size == 0) return std::nullopt;
      return static_cast<double>(size) / static_cast<double>(byte_rate);
    }
    if (has_tag(chunk.data(), kWaveFormatChunk) && size >= kWaveFormatBytesRead) {
      // Only the start of the body is read: its declared size never sizes a buffer.
      std::array<std::uint8_t, kWaveFormatBytesRead> format;
      if (!read_exact_at(fd, at + kRiffChunkHeaderBytes, format)) return std::nullopt;
      byte_rate = le32(format.data() + kWaveByteRateOffset);
    }
    // Odd-sized bodies carry one pad byte, so a body of size 5 moves the walk past the header plus
    // 6 bytes.
    at += kRiffChunkHeaderBytes + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace zd::media
