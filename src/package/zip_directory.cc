#include "package/zip_directory.h"

#include <algorithm>
#include <cstddef>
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
// A disk number of 16 bits that says its value is in the zip64 end record.
constexpr std::uint64_t kDiskInZip64Record = 0xFFFF;

// A central directory as an end record declares it.
struct Declared {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  bool operator==(const Declared&) const = default;
};

// The directory the zip64 end record that the locator just before `end` points at declares, as libzip reads it:
// nothing when libzip passes the end record over (a record out of place, another disk, counts that differ).
std::optional<Declared> declared_through_locator(std::span<const std::uint8_t> zip, std::size_t end) {
  const std::size_t locator = end - kZip64LocatorBytes;
  const std::uint64_t record = zip_field(zip, locator + 8, 8);
  if (record > locator || locator - record < kZip64EndBytes) return std::nullopt;
  if (zip_field(zip, record, 4) != kZip64EndSignature) return std::nullopt;
  // libzip reads the locator's disk field as two numbers of 16 bits, each in the zip64 record when it is full.
  std::uint64_t this_disk = zip_field(zip, locator + 4, 2);
  std::uint64_t directory_disk = zip_field(zip, locator + 6, 2);
  if (this_disk == kDiskInZip64Record) this_disk = zip_field(zip, record + 16, 4);
  if (directory_disk == kDiskInZip64Record) directory_disk = zip_field(zip, record + 20, 4);
  if (this_disk != 0 || directory_disk != 0) return std::nullopt;
  const std::uint64_t entries = zip_field(zip, record + 32, 8);
  const std::uint64_t bytes = zip_field(zip, record + 40, 8);
  const std::uint64_t offset = zip_field(zip, record + 48, 8);
  if (zip_field(zip, record + 24, 8) != entries || offset > record || record - offset < bytes) return std::nullopt;
  return Declared{entries, offset, bytes};
}

// The directory of the end record at `end`, read as libzip reads it: through the zip64 locator whenever one stands
// just before the end record, else from the end record itself; nothing when libzip passes the end record over
// before it reads any of its directory (a disk number other than 0, counts that differ, a directory that cannot be
// there, a comment past the end of the zip).
std::optional<Declared> declared_by(std::span<const std::uint8_t> zip, std::size_t end, bool locator_fits) {
  const std::uint64_t comment = zip_field(zip, end + 20, 2);
  if (comment > zip.size() - end - zip::kEndOfCentralDirectoryBytes) return std::nullopt;
  if (locator_fits && zip_field(zip, end - kZip64LocatorBytes, 4) == kZip64LocatorSignature) {
    return declared_through_locator(zip, end);
  }
  const std::uint64_t entries = zip_field(zip, end + 10, 2);
  const std::uint64_t bytes = zip_field(zip, end + 12, 4);
  const std::uint64_t offset = zip_field(zip, end + 16, 4);
  // This disk's number and that of the directory's first, both 0 in a zip on one disk.
  if (zip_field(zip, end + 4, 4) != 0) return std::nullopt;
  if (zip_field(zip, end + 8, 2) != entries || offset > end || end - offset < bytes) return std::nullopt;
  return Declared{entries, offset, bytes};
}

// Every directory an end record declares, one per end record libzip reads, over the room a comment may take at the
// end of the zip, as libzip looks: a comment may hold the bytes of an end record, and so may an entry stored near
// the end (a package in a browser backup).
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

// Whether libzip reads a central header of the directory: its bytes start with one. libzip reads on past the bytes
// declared when the directory lies before the last 64 KiB, so a directory of a few bytes counts too.
bool reads_central_headers(std::span<const std::uint8_t> zip, const Declared& directory) {
  return directory.bytes > 0 && zip_field(zip, directory.offset, 4) == zip::kCentralHeaderSignature;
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
  // Refused by the counts alone, before any directory is walked: libzip makes room for every entry each declares.
  std::uint64_t declared_entries = 0;
  for (const Declared& directory : declared) {
    if (directory.entries > max_entries) return std::unexpected(ZipDirectoryFault::kTooManyEntries);
    declared_entries += directory.entries;
  }
  if (declared_entries > kMaxEndRecordsRead * max_entries) return std::unexpected(ZipDirectoryFault::kNotOne);
  // libzip takes an end record only when its central headers fill its bytes and are at least as many as it declares
  // (more, when the 16-bit count wrapped). One whose directory starts with no central header costs it one failed
  // read, and is passed over; every other is read through, and must declare the zip's one directory.
  std::size_t read = 0;
  std::optional<Declared> found;
  for (const Declared& directory : declared) {
    const bool empty = directory.bytes == 0 && directory.entries == 0;
    if (!empty && !reads_central_headers(zip, directory)) continue;
    if (++read > kMaxEndRecordsRead) return std::unexpected(ZipDirectoryFault::kNotOne);
    if (found && directory == *found) continue;
    if (found) return std::unexpected(ZipDirectoryFault::kNotOne);
    const auto walked = walked_entries(zip, directory, max_entries);
    if (!walked || *walked < directory.entries) return std::unexpected(ZipDirectoryFault::kNotOne);
    if (*walked > max_entries) return std::unexpected(ZipDirectoryFault::kTooManyEntries);
    if (*walked != directory.entries) return std::unexpected(ZipDirectoryFault::kNotOne);
    found = directory;
  }
  if (!found) return std::unexpected(ZipDirectoryFault::kNoDirectory);
  return ZipDirectory{found->entries, found->offset};
}

}  // namespace zd
