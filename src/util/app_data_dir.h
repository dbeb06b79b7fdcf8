#pragma once

#include <filesystem>

#include "base/result.h"

namespace zd {

// ${XDG_DATA_HOME:-$HOME/.local/share}/com.quorvane.file, created private (0700) when missing.
Result<std::filesystem::path> app_data_dir();

}  // namespace zd
