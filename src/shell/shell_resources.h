#pragma once

#include <string>

namespace zd {

// The text of one of the program's embedded resources, by its path under /com/quorvane/file/ (for example
// "page/index.html"); empty when there is none.
std::string shell_resource_text(const std::string& name);

}  // namespace zd
