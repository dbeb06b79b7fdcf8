#pragma once

#include <string>
#include <string_view>

namespace zd {

// A file name that stays one name inside a folder: every "/" and "\" becomes "_", and an empty name, "." or
// ".." becomes "file".
std::string safe_file_name(std::string_view name);

}  // namespace zd
