#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace zd {

// Creates or truncates `target` and writes `bytes` into it: no temporary sibling, no sync. For files the user
// named in a save dialog; a failed write may leave a part behind. The error is the system's text.
Status write_file_directly(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                           mode_t mode = 0666);

// The same, flushed to the device before it answers; its folder is not flushed. For files that nothing reads
// before the writer has finished with them.
Status write_synced(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace zd
