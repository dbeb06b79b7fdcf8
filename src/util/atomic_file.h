#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "base/result.h"

namespace zd {

// Replaces `target` with `bytes` through a hidden sibling ".<name>.<uuid>.tmp": write, sync, rename, sync the
// folder. A reader sees the old or the new content, never a part; on failure the target keeps its old content.
// The new file is created with `mode` (before the umask) from its first byte on.
Status write_atomic(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, mode_t mode = 0666);
Status write_atomic(const std::filesystem::path& target, std::string_view text);

// Whether an atomic write flushes the file and its folder itself, or leaves that to the caller's one
// sync_file_system after a batch of files, before anything relies on them: after a crash before that, such a file
// may be empty.
enum class AtomicFlush : std::uint8_t { kNow, kByCaller };

// The same replacement of `name` inside a folder the caller opened, reaching nothing through a path: the temporary
// file is made new and never through a link.
Status write_atomic_in(int folder, std::string_view name, std::span<const std::uint8_t> bytes, AtomicFlush flush,
                       mode_t mode = 0666);

// The same, with the content written into the temporary file by `write` (given its descriptor), for content made
// as it is written; a failure it answers leaves the target as it was.
Status write_atomic_from(const std::filesystem::path& target, const std::function<Status(int fd)>& write,
                         mode_t mode = 0666);

// Removes from `folder` the temporary files of atomic writes a kill cut off: ".<name>.<uuid>.tmp" plain files whose
// target name `<name>` `is_target` accepts. Only for files whose writers cannot be running.
void remove_interrupted_atomic_writes(const std::filesystem::path& folder,
                                      const std::function<bool(std::string_view name)>& is_target);

// The same inside a folder the caller opened.
void remove_interrupted_atomic_writes_in(int folder, const std::function<bool(std::string_view name)>& is_target);

}  // namespace zd
