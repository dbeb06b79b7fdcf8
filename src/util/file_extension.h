#pragma once

#include <filesystem>
#include <string>

namespace zd {

// The extension of a file name without its dot, ASCII letters lowered: "photo.JPG" gives "jpg". Empty for a name
// without one, or whose only dot leads it (".jpg").
std::string lowercase_extension(const std::filesystem::path& file);

}  // namespace zd
