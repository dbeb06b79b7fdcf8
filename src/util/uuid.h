#pragma once

#include <string>

namespace zd {

// A random UUID v4 from the secure random source, lowercase and hyphenated (36 characters).
std::string new_uuid_v4();

}  // namespace zd
