#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zd {

// The number of entries a zip's end record (or its zip64 end record) declares, read without parsing the central
// directory; nothing when the bytes have no end record.
std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip);

// Whether every entry's local record (header, name, extra field and stored data) has bytes of its own, before the
// central directory: entries that share stored data would have it inflated once for each. False too when the
// central directory or a local header cannot be read.
bool entries_lie_apart(std::span<const std::uint8_t> zip);

}  // namespace zd
