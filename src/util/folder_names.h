#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd {

// The names in an open folder, "." and ".." left out, read from its start whoever read it before. The folder is
// listed through its descriptor, so a folder opened without following links stays the one listed.
Result<std::vector<std::string>> names_in_folder(int folder);

// The same, each name handed to `each` as it is read and none kept: a folder of a hundred thousand names costs no
// copy of them.
Status for_each_name_in_folder(int folder, const std::function<void(std::string_view)>& each);

}  // namespace zd
