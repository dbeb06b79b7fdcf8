#include "package/zip_directory.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "package/package_format.h"

namespace zd {
namespace {

constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::size_t kMaxCommentBytes = 65535;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64EndBytes = 56;

// A central directory as an end record declares it.
struct Declared {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  auto operator<=>(const Declared&) const = default;
};

// The directory of the end record at `end`, read as libzip reads it: through the zip64 locator whenever one stands
// just before the end record, else from the end record itself; nothing when what it declares cannot be.
std::optional<Declared> declared_by(std::span<const std::uint8_t> zip, std::size_t end, bool locator_fits) {
  if (locator_fits && zip_field(zip, end - kZip64LocatorBytes, 4) == kZip64LocatorSignature) {
    const std::size_t locator = end - kZip64LocatorBytes;
    const std::uint64_t record = zip_field(zip, locator + 8, 8);
    if (record > locator || locator - record < kZip64EndBytes) return std::nullopt;
    if (zip_field(zip, record, 4) != kZip64EndSignature) return std::nullopt;
    const std::uint64_t entries = zip_field(zip, record + 32, 8);
    const std::uint64_t bytes = zip_field(zip, record + 40, 8);
    const std::uint64_t offset = zip_field(zip, record + 48, 8);
    if (zip_field(zip, record + 24, 8) != entries || offset > record || record - offset < bytes) {
      return std::nullopt;
    }
    return Declared{entries, offset, bytes};
  }
  const std::uint64_t entries = zip_field(zip, end + 10, 2);
  const std::uint64_t bytes = zip_field(zip, end + 12, 4);
  const std::uint64_t offset = zip_field(zip, end + 16, 4);
  const std::uint64_t comment = zip_field(zip, end + 20, 2);
  if (zip_field(zip, end + 8, 2) != entries || offset > end || end - offset < bytes ||
      comment > zip.size() - end - zip::kEndOfCentralDirectoryBytes) {
    return std::nullopt;
  }
  return Declared{entries, offset, bytes};
}

// Every directory an end record declares, one per end record, over the room a comment may take at the end of the
// zip, as libzip looks: a comment may hold the bytes of an end record.
std::vector<Declared> declared_directories(std::span<const std::uint8_t> zip) {
  std::vector<Declared> found;
  if (zip.size() < zip::kEndOfCentralDirectoryBytes) return found;
  constexpr std::size_t kSearchBytes = kMaxCommentBytes + zip::kEndOfCentralDirectoryBytes + kZip64LocatorBytes;
  const std::size_t window = std::min(zip.size(), kSearchBytes);
  const std::size_t window_start = zip.size() - window;
  // A full window leaves room for a locator before its first end record.
  const std::size_t first = window_start + (window == kSearchBytes ? kZip64LocatorBytes : 0);
  for (std::size_t at = first; at + zip::kEndOfCentralDirectoryBytes <= zip.size(); ++at) {
    if (zip_field(zip, at, 4) != zip::kEndOfCentralDirectorySignature) continue;
    if (auto directory = declared_by(zip, at, at - window_start >= kZip64LocatorBytes)) found.push_back(*directory);
  }
  return found;
}

// How many central headers, one after the other from the directory's start, fill exactly the bytes it declares;
// nothing when they do not. The walk stops once it has passed `max_entries`, which is too many however it ends.
std::optional<std::uint64_t> walked_entries(std::span<const std::uint8_t> zip, const Declared& directory,
                                            std::uint64_t max_entries) {
  const std::uint64_t end = directory.offset + directory.bytes;  // within the zip, as declared_by checked
  std::uint64_t at = directory.offset;
  std::uint64_t entries = 0;
  for (; at < end && entries <= max_entries; ++entries) {
    if (end - at < zip::kCentralHeaderBytes || zip_field(zip, at, 4) != zip::kCentralHeaderSignature) {
      return std::nullopt;
    }
    at += zip::kCentralHeaderBytes + zip_field(zip, at + 28, 2) + zip_field(zip, at + 30, 2) +
          zip_field(zip, at + 32, 2);
  }
  if (at > end) return std::nullopt;
  return entries;
}

}  // namespace

std::expected<ZipDirectory, ZipDirectoryFault> sole_zip_directory(std::span<const std::uint8_t> zip,
                                                                  std::uint64_t max_entries) {
  const std::vector<Declared> declared = declared_directories(zip);
  // Refused by the count alone, before any directory is walked.
  if (std::ranges::any_of(declared, [&](const Declared& d) { return d.entries > max_entries; })) {
    return std::unexpected(ZipDirectoryFault::kTooManyEntries);
  }
  // Each directory walked once however often it is declared. libzip takes an end record only when its central
  // headers fill its bytes and are at least as many as it declares (more, when the 16-bit count wrapped).
  std::map<Declared, std::optional<std::uint64_t>> walks;
  std::optional<ZipDirectory> found;
  for (const Declared& directory : declared) {
    auto [walk, fresh] = walks.try_emplace(directory);
    if (fresh) walk->second = walked_entries(zip, directory, max_entries);
    const std::optional<std::uint64_t>& walked = walk->second;
    if (!walked || *walked < directory.entries) continue;
    if (found) return std::unexpected(ZipDirectoryFault::kNotOne);
    found = ZipDirectory{*walked, directory.offset};
    if (*walked > max_entries) return std::unexpected(ZipDirectoryFault::kTooManyEntries);
    if (*walked != directory.entries) return std::unexpected(ZipDirectoryFault::kNotOne);
  }
  if (!found) return std::unexpected(ZipDirectoryFault::kNoDirectory);
  return *found;
}

}  // namespace zd
