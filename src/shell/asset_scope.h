#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// The folders the asset scheme serves files from, canonical, those that exist: the app's data folder, the
// home folder, the given user folders (documents, downloads, desktop, videos) and the mount folders of
// removable volumes.
std::vector<std::filesystem::path> asset_roots(const std::filesystem::path& data_dir,
                                               std::span<const std::filesystem::path> user_folders);

// The canonical path of the regular file `path` names, when that file lies under one of `roots`. Links and
// ".." are resolved before the test, so neither leads out of a root.
Result<std::filesystem::path> asset_file(std::string_view path, std::span<const std::filesystem::path> roots);

}  // namespace zd
