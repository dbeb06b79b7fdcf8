#pragma once

#include <string>
#include <string_view>

namespace zd {

// A-Z as a-z; every other byte unchanged.
std::string ascii_lower(std::string_view text);

}  // namespace zd
