#pragma once

#include <filesystem>

namespace zd {

// The system's temporary folder: $TMPDIR when it holds an absolute path, else /tmp. Linux has no per-user
// temporary folder, so every folder made in it must be private by its own mode.
std::filesystem::path system_temp_folder();

}  // namespace zd
