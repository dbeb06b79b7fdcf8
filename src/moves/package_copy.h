#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/result.h"

namespace zd::moves {

// Both copies make the destination folder and its missing parents, walk the source in listing order without
// following links, copy regular folders and files and skip everything else (links, sockets, pipes, devices). A
// file is created private, written and given the source's permission bits. Nothing is written through a link found
// at the destination. The first failure stops the copy with the system's text and leaves what was copied. Nothing
// is flushed: the caller flushes the drive once (sync_file_system) when all its copies are made.

// The whole-file copy of a package: a clone of the file where the drive can share its blocks, else the kernel's
// in-place copy.
Status copy_package_tree(const std::filesystem::path& source, const std::filesystem::path& destination);

// The byte count of one write of a copy.
using CopyProgress = std::function<void(std::uint64_t bytes)>;

// The same through one 1 MiB buffer per file, telling `progress` of every write.
Status copy_tree_with_progress(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const CopyProgress& progress);

}  // namespace zd::moves
