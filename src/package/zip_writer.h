#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

struct ZipEntry {
  std::string_view name;  // ASCII
  std::span<const std::uint8_t> data;
};

// A zip archive of stored entries in the given order, laid out with the fixed fields of package_format.h.
// Fails only when the archive would need ZIP64 records.
Result<std::vector<std::uint8_t>> write_stored_zip(std::span<const ZipEntry> entries);

}  // namespace zd
