#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "package/zip_handles.h"

namespace zd {

// A zip in memory, its one directory checked (sole_zip_directory) and read by libzip once, for every entry read from
// it. The bytes are not copied and must outlive it.
class ZipReader {
 public:
  // Nothing when the bytes are no zip of one directory of at most `max_entries` entries.
  static std::optional<ZipReader> open(std::span<const std::uint8_t> zip, std::uint64_t max_entries);

  enum class Fault : std::uint8_t {
    kMissing,   // no entry of that name, or its data are damaged (a CRC-32 that does not match included)
    kTooLarge,  // it would inflate beyond the bound
  };
  // The data of the entry whose name equals `name` exactly; stored and deflated entries are read, and no more than
  // `max_bytes` are ever inflated.
  std::expected<std::vector<std::uint8_t>, Fault> read(std::string_view name, std::size_t max_bytes) const;

 private:
  explicit ZipReader(ZipArchive archive) : archive_(std::move(archive)) {}

  ZipArchive archive_;
};

}  // namespace zd
