#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"

namespace zd {

// Replaces `target` with `bytes` through a hidden sibling ".<name>.<uuid>.tmp": write, sync, rename, sync the
// folder. A reader sees the old or the new content, never a part; on failure the target keeps its old content.
// The new file is created with `mode` (before the umask) from its first byte on.
Status write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode = 0666);
Status write_atomic(const std::filesystem::path& target, std::string_view text);

// Creates or replaces `target` in place with `bytes` and flushes it to the device; its folder is not flushed. For
// files that nothing reads before the writer has finished with them.
Status write_synced(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace zd
