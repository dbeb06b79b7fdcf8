/*
 * Builds media files byte by byte for the reader tests. Integer encoders feed the RIFF, ISO box,
 * PNG, GIF and JPEG builders, which return strings. Two writers then place those bytes in an
 * in-memory file or at an offset in a real file, throwing on any failed write so a test stops
 * early.
 */
#include "media/testing/media_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace zd::media::testing {
namespace {

// Byte i takes bits from shift 8*(count-1-i) for big-endian or 8*i for little-endian:
// be32(0x01020304) gives 01 02 03 04, le32 gives 04 03 02 01.
std::string bytes_of(std::uint64_t value, int count, bool big_endian) {
  std::string out(static_cast<std::size_t>(count), '\0');
  for (int i = 0; i < count; ++i) {
    const int shift = 8 * (big_endian ? count - 1 - i : i);
    out[static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
  }
  return out;
}

void write_all(int fd, std::uint64_t offset, std::string_view bytes) {
  // One pwrite must write every byte; a short write throws instead of retrying.
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("test file write failed");
  }
}

}  // namespace

std::string be16(std::uint16_t value) { return bytes_of(value, 2, true); }
std::string be32(std::uint32_t value) { return bytes_of(value, 4, true); }
std::string be64(std::uint64_t value) { return bytes_of(value, 8, true); }
std::string le16(std::uint16_t value) { return bytes_of(value, 2, false); }
std::string le32(std::uint32_t value) { return bytes_of(value, 4, false); }

std::string riff_chunk(std::string_view id, std::string_view body) {
  std::string chunk = std::string(id) + le32(static_cast<std::uint32_t>(body.size())) + std::string(body);
  if (body.size() % 2 == 1) chunk += '\0';
  return chunk;
}

std::string wave_file(std::string_view chunks) {
  // The RIFF size counts "WAVE" and the chunks, hence 4 plus their length.
  return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + std::string(chunks);
}

std::string wave_format(std::uint32_t byte_rate) {
  // PCM format 1, two channels, 44,100 Hz, the given byte rate, block align 4 and 16 bits; the
  // byte rate is not derived from the others.
  return le16(1) + le16(2) + le32(44100) + le32(byte_rate) + le16(4) + le16(16);
}

std::string box(std::string_view type, std::string_view body) {
  return be32(static_cast<std::uint32_t>(8 + body.size())) + std::string(type) + std::string(body);
}

std::string large_box(std::string_view type, std::string_view body) {
  return be32(1) + std::string(type) + be64(16 + body.size()) + std::string(body);
}

std::string movie_header_v0(std::uint32_t time_scale, std::uint32_t duration) {
  // Version and flags, two 32-bit times, the time scale at body offset 12 and the duration at 16,
  // then 80 zero bytes so the body exceeds the 64 the reader takes.
  return std::string("\0\0\0\0", 4) + be32(0) + be32(0) + be32(time_scale) + be32(duration) + std::string(80, '\0');
}

std::string movie_header_v1(std::uint32_t time_scale, std::uint64_t duration) {
  return std::string("\1\0\0\0", 4) + be64(0) + be64(0) + be32(time_scale) + be64(duration) + std::string(80, '\0');
}

std::string png_header(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n") + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x02\0\0\0", 5) + be32(0);
}

std::string gif_header(std::uint32_t width, std::uint32_t height) {
  // Width and height are cast to 16 bits, so values over 65,535 wrap.
  return "GIF89a" + le16(static_cast<std::uint16_t>(width)) + le16(static_cast<std::uint16_t>(height)) +
         std::string("\xF0\0\0", 3);
}

std::string jpeg_segment(std::uint8_t marker, std::string_view body) {
  // The length counts its own two bytes plus the body.
  return std::string{'\xFF', static_cast<char>(marker)} + be16(static_cast<std::uint16_t>(2 + body.size())) +
         std::string(body);
}

std::string jpeg_frame(std::uint8_t marker, std::uint16_t width, std::uint16_t height) {
  return jpeg_segment(
      marker, "\x08" + be16(height) + be16(width) + std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10));
}

FileDescriptor memory_file(std::string_view bytes) {
  FileDescriptor file(::memfd_create("media-test", MFD_CLOEXEC));
  if (!file.valid()) throw std::runtime_error("memfd_create failed");
  write_all(file.get(), 0, bytes);
  return file;
}

void write_at(const std::filesystem::path& path, std::uint64_t offset, std::string_view bytes) {
  // No O_TRUNC, so a second call keeps the bytes written earlier, as the sparse mdat test needs.
  const FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file.valid()) throw std::runtime_error("test file open failed");
  write_all(file.get(), offset, bytes);
}

}  // namespace zd::media::testing
