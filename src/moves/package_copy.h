#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::moves {

// A move that stops on a full drive leaves everything as it was, and says so rather than the system's text.
inline constexpr std::string_view kNoRoomText =
    "There is not enough free space on the destination drive, so nothing was moved.";
std::string nothing_moved_text(std::string error);

// Both copies make the destination folder when it is missing (never a folder above it), walk the source in listing order without
// following links, copy regular folders and files and skip everything else (links, sockets, pipes, devices). A
// file is created private, written and given the source's permission bits. Nothing is written through a link found
// at the destination. The first failure stops the copy with the system's text and leaves what was copied. Nothing
// is flushed: the caller flushes the drive once (sync_file_system) when all its copies are made.

// The whole-file copy of a package: a clone of the file where the drive can share its blocks, else the kernel's
// in-place copy, else (across drives) the kernel's copy between the two drives' caches.
Status copy_package_tree(const std::filesystem::path& source, const std::filesystem::path& destination);

// The byte count of one write of a copy.
using CopyProgress = std::function<void(std::uint64_t bytes)>;

// The same by the kernel's copy between the two drives' caches (a 1 MiB buffer per file where a drive refuses it),
// in steps of at most 1 MiB, telling `progress` of every step.
Status copy_tree_with_progress(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const CopyProgress& progress);

// Asks the drive to start writing the files of a copied tree, and returns once the writes are under way (they may
// wait for room in the drive's queue). A hint only, for writes to overlap the work still to come: the flush of the
// drive that follows reports any error.
void start_writeback(const std::filesystem::path& tree);

// The answer of a move whose package was no longer in its new place at the commit.
std::string moved_package_gone_text(std::string_view filename);

}  // namespace zd::moves
