#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zd::media {

std::string ascii_lowercase(std::string_view text);

// The extension of a path's last component, ASCII-lowercased: the text after its last "."; none when the
// component has no ".", or when its only "." is its first character (".png").
std::optional<std::string> path_extension(const std::filesystem::path& path);

// The file name an inspection reports: the path's last component made safe, or "file" when there is none or
// it is not UTF-8.
std::string inspected_file_name(const std::filesystem::path& path);

}  // namespace zd::media
