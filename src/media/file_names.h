#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zd::media {

// The file name an inspection reports: the path's last component made safe, or "file" when there is none or
// it is not UTF-8.
std::string inspected_file_name(const std::filesystem::path& path);

}  // namespace zd::media
