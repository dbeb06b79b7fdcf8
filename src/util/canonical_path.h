#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace zd {

// The absolute path with every link and "." or ".." resolved; the file must exist.
Result<std::filesystem::path> canonical_path(const std::filesystem::path& path);

// True when `path` is `root` or lies inside it, compared by whole components (both already canonical).
bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root);

// True when both paths can be made canonical and the file's lies inside the folder's (whole components); false for
// no folder.
bool path_is_inside(const std::optional<std::filesystem::path>& folder, const std::filesystem::path& file);

// The same folder, whole components compared, so that a trailing or doubled slash makes no difference.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether two paths name one folder: the same folder as written, or after every link is resolved, or one object on
// disk (the same device and inode, as a bind mount gives). False when either cannot be resolved.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace zd
