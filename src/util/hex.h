#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zd {

// Lowercase hexadecimal text of the bytes.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace zd
