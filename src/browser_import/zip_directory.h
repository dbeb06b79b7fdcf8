#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zd {

// The most entries any end record of the zip declares, read without parsing a central directory: libzip reads the
// directory of every end record it finds before it chooses one. Nothing when the bytes have no end record.
std::optional<std::uint64_t> declared_entry_count(std::span<const std::uint8_t> zip);

// One entry as libzip read it: its name's bytes as stored, and its stored (compressed) size.
struct ListedEntry {
  std::string raw_name;
  std::uint64_t stored_bytes = 0;
};

// Whether every entry's local record (header, name, extra field and stored data) has bytes of its own, before the
// central directory, in the directory that lists exactly `listed` in order, the one libzip read: entries that share
// stored data would have it inflated once for each. Every directory of the zip that lists the same is checked. False
// when none does, or a local header cannot be read.
bool entries_lie_apart(std::span<const std::uint8_t> zip, std::span<const ListedEntry> listed);

}  // namespace zd
