#pragma once

#include <cstdint>
#include <string>

namespace zd {

// A size as the pages show one: "123 B", then KB, MB, GB or TB (1024 each), with two decimals below 10, one below
// 100 and none from 100 on or for a whole number: 1536 is "1.50 KB", 52428800 is "50 MB".
std::string size_text(std::uint64_t bytes);

}  // namespace zd
