#pragma once

#include <filesystem>
#include <system_error>

namespace zd::original {

// Removes a file the caller no longer wants; one that is already gone or cannot be removed is left as it is.
inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace zd::original
