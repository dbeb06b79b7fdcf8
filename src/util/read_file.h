#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace zd {

// Whether the last part of the path may be a symbolic link. The app's files that it only ever replaces by a
// rename are never links, so a link there is refused.
enum class FinalLink : std::uint8_t { kFollow, kRefuse };

// The whole content of a regular file of at most `max_bytes`, or the system error's text: a file that is no
// regular file ("Is a directory" for a folder), or that is longer, is refused before it is read, so that a
// FIFO never blocks and a link to a device never fills memory.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes,
                                                  FinalLink link);

}  // namespace zd
