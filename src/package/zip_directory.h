#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace zd {

// The little-endian field of `width` bytes at `at`, which the caller checked lies within `bytes`.
inline std::uint64_t zip_field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// A zip's central directory: where it starts and how many entries it holds.
struct ZipDirectory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
};

// The most end records in a zip's last 64 KiB whose directory libzip may read through: the zip's own, and a copy of
// it that the zip's comment may hold. libzip reads the directory of each as far as it goes, and checks every local
// header once for each whole one: end records repeated over those 64 KiB cost thousands of reads of the directory,
// whether or not they declare the same. It also makes room for the entries each end record declares, so all of them
// together may declare this many times the entries allowed.
inline constexpr std::size_t kMaxEndRecordsRead = 2;

enum class ZipDirectoryFault : std::uint8_t {
  kNoDirectory,     // no end record declares a directory that is there: no zip
  kNotOne,          // more end records than allowed, two directories, or one that differs from what its bytes hold
  kTooManyEntries,  // its directory declares or holds more than allowed
};

// The zip's one central directory, found before libzip reads anything, as libzip finds it: from each end record in
// the zip's last 64 KiB that libzip reads (one on disk 0 whose counts agree, whose comment and directory fit), through
// a zip64 locator just before it, else from the end record itself. Those whose directory starts with a central
// header are at most kMaxEndRecordsRead, all declare the one directory, whose central headers fill the bytes it
// declares and are as many as it declares; no more than `max_entries` are walked.
std::expected<ZipDirectory, ZipDirectoryFault> sole_zip_directory(std::span<const std::uint8_t> zip,
                                                                  std::uint64_t max_entries);

}  // namespace zd
