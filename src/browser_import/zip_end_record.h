#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zd {

// The number of entries a zip's end record (or its zip64 end record) declares, read without parsing the central
// directory; nothing when the bytes have no end record.
std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip);

}  // namespace zd
