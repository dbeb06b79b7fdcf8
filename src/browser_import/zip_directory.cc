#include "browser_import/zip_directory.h"

#include <algorithm>
#include <set>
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

// A central directory as an end record declares it.
struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  auto operator<=>(const Directory&) const = default;
};

// The directory of the end record at `end`, found as libzip finds it: through the zip64 locator whenever one stands
// just before the end record, else from the end record itself; nothing when what it declares cannot be.
std::optional<Directory> directory_of(std::span<const std::uint8_t> zip, std::size_t end, bool locator_fits) {
  if (locator_fits && little_endian(zip, end - kZip64LocatorBytes, 4) == kZip64LocatorSignature) {
    const std::size_t locator = end - kZip64LocatorBytes;
    const std::uint64_t record = little_endian(zip, locator + 8, 8);
    if (record > locator || locator - record < kZip64EndBytes) return std::nullopt;
    if (little_endian(zip, record, 4) != kZip64EndSignature) return std::nullopt;
    const std::uint64_t entries = little_endian(zip, record + 32, 8);
    const std::uint64_t bytes = little_endian(zip, record + 40, 8);
    const std::uint64_t offset = little_endian(zip, record + 48, 8);
    if (little_endian(zip, record + 24, 8) != entries || offset > record || record - offset < bytes) {
      return std::nullopt;
    }
    return Directory{entries, offset};
  }
  const std::uint64_t entries = little_endian(zip, end + 10, 2);
  const std::uint64_t bytes = little_endian(zip, end + 12, 4);
  const std::uint64_t offset = little_endian(zip, end + 16, 4);
  const std::uint64_t comment = little_endian(zip, end + 20, 2);
  if (little_endian(zip, end + 8, 2) != entries || offset > end || end - offset < bytes ||
      comment > zip.size() - end - zip::kEndOfCentralDirectoryBytes) {
    return std::nullopt;
  }
  return Directory{entries, offset};
}

// Every directory an end record declares, over the room a comment may take at the end of the zip, as libzip looks:
// a comment may hold the bytes of an end record, and which one libzip takes is not for this reader to guess.
std::set<Directory> declared_directories(std::span<const std::uint8_t> zip) {
  std::set<Directory> found;
  if (zip.size() < zip::kEndOfCentralDirectoryBytes) return found;
  constexpr std::size_t kSearchBytes = kMaxCommentBytes + zip::kEndOfCentralDirectoryBytes + kZip64LocatorBytes;
  const std::size_t window = std::min(zip.size(), kSearchBytes);
  const std::size_t window_start = zip.size() - window;
  // A full window leaves room for a locator before its first end record.
  const std::size_t first = window_start + (window == kSearchBytes ? kZip64LocatorBytes : 0);
  for (std::size_t at = first; at + zip::kEndOfCentralDirectoryBytes <= zip.size(); ++at) {
    if (little_endian(zip, at, 4) != zip::kEndOfCentralDirectorySignature) continue;
    if (auto directory = directory_of(zip, at, at - window_start >= kZip64LocatorBytes)) found.insert(*directory);
  }
  return found;
}

// The bytes [start, end) of one entry's local record.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The central header at `at` when it names `expected`: its local record, and where the next central header starts;
// nothing when it names another entry or either header runs past the zip.
std::optional<std::pair<Span, std::uint64_t>> local_span(std::span<const std::uint8_t> zip, std::uint64_t at,
                                                         const ListedEntry& expected) {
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
  const auto name = zip.subspan(at + zip::kCentralHeaderBytes, name_bytes);
  if (!std::ranges::equal(name, expected.raw_name, {}, {}, [](char c) { return static_cast<std::uint8_t>(c); })) {
    return std::nullopt;
  }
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
  if (stored != expected.stored_bytes) return std::nullopt;
  if (local > zip.size() || zip.size() - local < zip::kLocalHeaderBytes) return std::nullopt;
  if (little_endian(zip, local, 4) != zip::kLocalHeaderSignature) return std::nullopt;
  const std::uint64_t header =
      zip::kLocalHeaderBytes + little_endian(zip, local + 26, 2) + little_endian(zip, local + 28, 2);
  if (stored > zip.size()) return std::nullopt;
  return std::pair{Span{local, local + header + stored}, next};
}

// The local records of the directory when it lists exactly `listed`; nothing when it lists anything else.
std::optional<std::vector<Span>> listed_spans(std::span<const std::uint8_t> zip, const Directory& directory,
                                              std::span<const ListedEntry> listed) {
  if (directory.entries != listed.size()) return std::nullopt;
  std::vector<Span> spans;
  std::uint64_t at = directory.offset;
  for (const ListedEntry& entry : listed) {
    const auto found = local_span(zip, at, entry);
    if (!found) return std::nullopt;
    spans.push_back(found->first);
    at = found->second;
  }
  return spans;
}

}  // namespace

std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip) {
  const std::set<Directory> directories = declared_directories(zip);
  if (directories.empty()) return std::nullopt;
  return std::ranges::max(directories, {}, &Directory::entries).entries;
}

bool entries_lie_apart(std::span<const std::uint8_t> zip, std::span<const ListedEntry> listed) {
  bool read = false;
  for (const Directory& directory : declared_directories(zip)) {
    auto spans = listed_spans(zip, directory, listed);
    if (!spans) continue;
    read = true;
    std::ranges::sort(*spans, {}, &Span::start);
    for (std::size_t i = 0; i < spans->size(); ++i) {
      const std::uint64_t next_start = i + 1 < spans->size() ? (*spans)[i + 1].start : directory.offset;
      if ((*spans)[i].end > next_start) return false;
    }
  }
  return read;
}

}  // namespace zd
