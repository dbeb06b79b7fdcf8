#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zd {

// Bytes from the secure random source; none when it cannot give them.
std::optional<std::vector<std::uint8_t>> secure_random_bytes(std::size_t count);

}  // namespace zd
