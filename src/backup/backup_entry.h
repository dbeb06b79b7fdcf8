#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd::backup {

// The small file operations every reader of a backup folder shares. Nothing in a backup is trusted: links are
// never followed, only regular files are read, and no entry is read past its byte limit.

// True when `path`, not followed if it is a link, is a folder.
bool is_plain_folder(const std::filesystem::path& path);

// `path` opened for reading, when it is a regular file and not a link.
Result<FileDescriptor> open_backup_entry(const std::filesystem::path& path);

// The same for `name` in the open folder `folder`; `path` names it in the texts.
Result<FileDescriptor> open_backup_entry_at(int folder, const std::string& name, const std::filesystem::path& path);

// The whole content of the entry, at most `limit` bytes.
Result<std::vector<std::uint8_t>> read_backup_entry(const std::filesystem::path& path, std::uint64_t limit);

// The same for an entry opened by `open_backup_entry`, read from its present offset; `path` names it in the texts.
Result<std::vector<std::uint8_t>> read_open_backup_entry(const FileDescriptor& file, const std::filesystem::path& path,
                                                         std::uint64_t limit);

// The SHA-256 of the entry as 64 lowercase hex digits, read in pieces of at most 1 MiB and never past `limit` bytes.
Result<std::string> hash_backup_entry(const std::filesystem::path& path, std::uint64_t limit);

// The same for an entry opened by `open_backup_entry`, read from its present offset; `path` names it in the texts.
Result<std::string> hash_open_backup_entry(const FileDescriptor& file, const std::filesystem::path& path,
                                           std::uint64_t limit);

// A buffer to read the open file `fd` through: a piece, or less when the file is smaller. Most entries are small
// records, and a whole piece for each would be made and cleared for nothing.
std::vector<std::uint8_t> piece_for(int fd);

// The byte limit of an entry by its path in the backup ("/"-separated): originals 2 GiB, legacy media the size
// limit of their kind, everything else 64 MiB.
std::uint64_t backup_entry_limit(std::string_view relative_path);

}  // namespace zd::backup
