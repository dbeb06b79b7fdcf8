#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zd {

// 16 bytes from the secure random source with the bits of a version 4 UUID set (version nibble 4, variant 10).
std::array<std::uint8_t, 16> new_uuid_v4_bytes();

// A random UUID v4 from the secure random source, lowercase and hyphenated (36 characters).
std::string new_uuid_v4();

}  // namespace zd
