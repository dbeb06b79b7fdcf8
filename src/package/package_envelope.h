#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/result.h"

namespace zd {

// The "package.qvn" bytes of an inner zip under a 32-byte package key, with a fresh nonce. Writes no file.
Result<std::vector<std::uint8_t>> seal_envelope(std::span<const std::uint8_t> key, std::span<const std::uint8_t> zip);

// The inner zip of a package folder, opened with its "package.key".
Result<std::vector<std::uint8_t>> open_package(const std::filesystem::path& folder);

}  // namespace zd
