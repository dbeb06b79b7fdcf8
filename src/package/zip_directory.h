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

enum class ZipDirectoryFault : std::uint8_t {
  kNoDirectory,     // no end record declares a directory that is there: no zip
  kNotOne,          // more than one does, or the one declares another count than its directory holds
  kTooManyEntries,  // its directory declares or holds more than allowed
};

// The zip's one central directory, found before libzip reads anything. libzip reads the directory of every end record
// in the last 64 KiB whose directory is there and checks the local headers of each: end records repeated over those
// 64 KiB cost thousands of reads of the whole directory. So the zip must hold exactly one, found as libzip finds
// them (through a zip64 locator just before it, else from the end record itself), whose central headers fill the
// bytes it declares and are as many as it declares; no more than `max_entries` are walked.
std::expected<ZipDirectory, ZipDirectoryFault> sole_zip_directory(std::span<const std::uint8_t> zip,
                                                                  std::uint64_t max_entries);

}  // namespace zd
