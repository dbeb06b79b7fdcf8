#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"

namespace zd {

struct FileDigest {
  std::string sha256_hex;  // 64 lowercase hex digits
  std::uint64_t byte_count = 0;
};

// SHA-256 of a file, read through one 1 MiB buffer so memory stays flat for any size.
Result<FileDigest> sha256_file(const std::filesystem::path& path);

// The same for an open file, read from its present offset to its end.
Result<FileDigest> sha256_descriptor(int fd);

}  // namespace zd
