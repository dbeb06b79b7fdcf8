#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace zd {

// The installation id kept in "install-id.txt" of the folder: the file's trimmed text when it is at least 8
// bytes, else a new UUID v4 written in its place. Concurrent first calls answer the same id.
Result<std::string> install_id(const std::filesystem::path& data_dir);

}  // namespace zd
