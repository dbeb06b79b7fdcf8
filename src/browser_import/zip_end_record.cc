#include "browser_import/zip_end_record.h"

namespace zd {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::size_t kEndBytes = 22;
constexpr std::size_t kMaxCommentBytes = 65535;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;

std::uint64_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// The offset of the end record: its signature, searched backwards over the room a comment may take.
std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> zip) {
  if (zip.size() < kEndBytes) return std::nullopt;
  const std::size_t last = zip.size() - kEndBytes;
  const std::size_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
  for (std::size_t at = last + 1; at-- > first;) {
    if (little_endian(zip, at, 4) == kEndSignature) return at;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip) {
  const auto end = find_end_record(zip);
  if (!end) return std::nullopt;
  const std::uint64_t count = little_endian(zip, *end + 10, 2);
  if (count != 0xFFFF || *end < kZip64LocatorBytes) return count;
  // A zip64 archive keeps the real count in its own end record, which the locator just before finds.
  const std::size_t locator = *end - kZip64LocatorBytes;
  if (little_endian(zip, locator, 4) != kZip64LocatorSignature) return count;
  const std::uint64_t record = little_endian(zip, locator + 8, 8);
  if (record > zip.size() || zip.size() - record < kZip64EndBytes) return std::nullopt;
  if (little_endian(zip, record, 4) != kZip64EndSignature) return std::nullopt;
  return little_endian(zip, record + 32, 8);
}

}  // namespace zd
