#include "browser_import/zip_directory.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "package/package_format.h"

namespace zd {
namespace {

constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::size_t kMaxCommentBytes = 65535;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;
constexpr std::uint64_t kZip64ExtraId = 0x0001;

std::uint64_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// The offset of the end record: its signature, searched backwards over the room a comment may take.
std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> zip) {
  if (zip.size() < zip::kEndOfCentralDirectoryBytes) return std::nullopt;
  const std::size_t last = zip.size() - zip::kEndOfCentralDirectoryBytes;
  const std::size_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
  for (std::size_t at = last + 1; at-- > first;) {
    if (little_endian(zip, at, 4) == zip::kEndOfCentralDirectorySignature) return at;
  }
  return std::nullopt;
}

// What the end record (or the zip64 end record it points to) declares. The zip64 record counts only where the
// plain record's field is full.
struct EndRecord {
  std::uint64_t entries = 0;
  std::uint64_t directory_bytes = 0;
  std::uint64_t directory_offset = 0;
};

std::optional<EndRecord> read_end_record(std::span<const std::uint8_t> zip) {
  const auto end = find_end_record(zip);
  if (!end) return std::nullopt;
  EndRecord found{little_endian(zip, *end + 10, 2), little_endian(zip, *end + 12, 4),
                  little_endian(zip, *end + 16, 4)};
  const bool full = found.entries == 0xFFFF || found.directory_bytes == 0xFFFFFFFF ||
                    found.directory_offset == 0xFFFFFFFF;
  if (!full || *end < kZip64LocatorBytes) return found;
  // A zip64 archive keeps the real figures in its own end record, which the locator just before finds.
  const std::size_t locator = *end - kZip64LocatorBytes;
  if (little_endian(zip, locator, 4) != kZip64LocatorSignature) return found;
  const std::uint64_t record = little_endian(zip, locator + 8, 8);
  if (record > zip.size() || zip.size() - record < kZip64EndBytes) return std::nullopt;
  if (little_endian(zip, record, 4) != kZip64EndSignature) return std::nullopt;
  if (found.entries == 0xFFFF) found.entries = little_endian(zip, record + 32, 8);
  if (found.directory_bytes == 0xFFFFFFFF) found.directory_bytes = little_endian(zip, record + 40, 8);
  if (found.directory_offset == 0xFFFFFFFF) found.directory_offset = little_endian(zip, record + 48, 8);
  return found;
}

// The bytes [start, end) of one entry's local record.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The local record of the central header at `at`, and where the next central header starts; nothing when either
// header runs past the zip.
std::optional<std::pair<Span, std::uint64_t>> local_span(std::span<const std::uint8_t> zip, std::uint64_t at) {
  if (at > zip.size() || zip.size() - at < zip::kCentralHeaderBytes) return std::nullopt;
  if (little_endian(zip, at, 4) != zip::kCentralHeaderSignature) return std::nullopt;
  std::uint64_t stored = little_endian(zip, at + 20, 4);
  const std::uint64_t inflated = little_endian(zip, at + 24, 4);
  const std::uint64_t name_bytes = little_endian(zip, at + 28, 2);
  const std::uint64_t extra_bytes = little_endian(zip, at + 30, 2);
  const std::uint64_t comment_bytes = little_endian(zip, at + 32, 2);
  std::uint64_t local = little_endian(zip, at + 42, 4);
  const std::uint64_t next = at + zip::kCentralHeaderBytes + name_bytes + extra_bytes + comment_bytes;
  if (next > zip.size()) return std::nullopt;
  // A full field's value is in the zip64 extra field, which holds only the full ones, in this order.
  for (std::uint64_t field = at + zip::kCentralHeaderBytes + name_bytes; field + 4 <= next - comment_bytes;) {
    const std::uint64_t id = little_endian(zip, field, 2);
    const std::uint64_t size = little_endian(zip, field + 2, 2);
    if (field + 4 + size > next - comment_bytes) return std::nullopt;
    if (id == kZip64ExtraId) {
      std::uint64_t value = field + 4;
      const auto take = [&](std::uint64_t& out) {
        if (out != 0xFFFFFFFF) return true;
        if (value + 8 > field + 4 + size) return false;
        out = little_endian(zip, value, 8);
        value += 8;
        return true;
      };
      std::uint64_t inflated_full = inflated;
      if (!take(inflated_full) || !take(stored) || !take(local)) return std::nullopt;
    }
    field += 4 + size;
  }
  if (local > zip.size() || zip.size() - local < zip::kLocalHeaderBytes) return std::nullopt;
  if (little_endian(zip, local, 4) != zip::kLocalHeaderSignature) return std::nullopt;
  const std::uint64_t header =
      zip::kLocalHeaderBytes + little_endian(zip, local + 26, 2) + little_endian(zip, local + 28, 2);
  if (stored > zip.size()) return std::nullopt;
  return std::pair{Span{local, local + header + stored}, next};
}

}  // namespace

std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip) {
  const auto end = read_end_record(zip);
  if (!end) return std::nullopt;
  return end->entries;
}

bool entries_lie_apart(std::span<const std::uint8_t> zip) {
  const auto end = read_end_record(zip);
  if (!end) return false;
  std::vector<Span> spans;
  std::uint64_t at = end->directory_offset;
  for (std::uint64_t entry = 0; entry < end->entries; ++entry) {
    const auto found = local_span(zip, at);
    if (!found) return false;
    spans.push_back(found->first);
    at = found->second;
  }
  std::ranges::sort(spans, {}, &Span::start);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::uint64_t next_start = i + 1 < spans.size() ? spans[i + 1].start : end->directory_offset;
    if (spans[i].end > next_start) return false;
  }
  return true;
}

}  // namespace zd
