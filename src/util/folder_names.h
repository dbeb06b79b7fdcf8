#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace zd {

// The names in an open folder, "." and ".." left out, read from its start whoever read it before. The folder is
// listed through its descriptor, so a folder opened without following links stays the one listed.
Result<std::vector<std::string>> names_in_folder(int folder);

}  // namespace zd
