#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace zd {

// Writes every byte, retrying short and interrupted writes.
Status write_all(int fd, std::span<const std::uint8_t> bytes);

// Flushes the file to the storage device (fsync, retried while interrupted).
Status full_sync(int fd);

// Flushes a folder so that a rename inside it is on the device.
Status sync_folder(const std::filesystem::path& folder);

// Flushes everything written to the file system that holds `inside` (syncfs): one call in place of a flush per
// file, for a batch of many files written together.
Status sync_file_system(const std::filesystem::path& inside);

}  // namespace zd
