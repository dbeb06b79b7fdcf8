#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "access/read_allow_list.h"
#include "base/result.h"

namespace zd {

inline constexpr std::string_view kChooseAgainText = "Choose this file again with Open or drag it onto the window.";

// The folders the program manages, whose files may be read without a grant, in this order: the Archive root, every
// storage location's folder, then each Archive's originals folder and storage folder. A storage list or catalogue
// that cannot be read adds nothing; the data folder itself is no root. Built afresh for every check.
Result<std::vector<std::filesystem::path>> allowed_roots();

// The canonical form of `path` when it lies inside one of `roots` (whole components) or is itself granted in
// `list`; otherwise kChooseAgainText. Callers go on with the canonical path, never with the path as given.
Result<std::filesystem::path> check_read_access(ReadAllowList& list, const std::filesystem::path& path,
                                                const std::vector<std::filesystem::path>& roots);

}  // namespace zd
