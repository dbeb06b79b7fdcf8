#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "package/zip_directory.h"

namespace zd {

// One entry as libzip read it: its name's bytes as stored, and its stored (compressed) size.
struct ListedEntry {
  std::string raw_name;
  std::uint64_t stored_bytes = 0;
};

// Whether every entry's local record (header, name, extra field and stored data) has bytes of its own, before the
// central directory, in the zip's one directory, which lists exactly `listed` in order, as libzip read it: entries
// that share stored data would have it inflated once for each. False when the directory lists anything else, or a
// local header cannot be read.
bool entries_lie_apart(std::span<const std::uint8_t> zip, const ZipDirectory& directory,
                       std::span<const ListedEntry> listed);

}  // namespace zd
