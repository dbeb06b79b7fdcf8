#pragma once

#include <cstdint>
#include <filesystem>

namespace zd {

// Total length of the regular files in a folder tree; links are not followed and unreadable parts count 0.
std::uint64_t dir_size(const std::filesystem::path& folder);

}  // namespace zd
