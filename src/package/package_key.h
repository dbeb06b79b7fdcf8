#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace zd {

// Writes "package.key" in the folder: the raw key bytes, mode 0600 from the first byte on, put in place by a
// rename so that a failed write never leaves a truncated key.
Status write_package_key(const std::filesystem::path& folder, std::span<const std::uint8_t> key);

// Writes "package.key" (mode 0600) straight into a staging folder that its writer flushes whole before it puts the
// folder in place.
Status write_staged_package_key(const std::filesystem::path& folder, std::span<const std::uint8_t> key);

// The bytes of the folder's "package.key", whatever their length.
Result<std::vector<std::uint8_t>> read_package_key(const std::filesystem::path& folder);

}  // namespace zd
