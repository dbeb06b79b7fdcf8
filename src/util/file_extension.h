#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zd {

// The extension of a file name without its dot, ASCII letters lowered: "photo.JPG" gives "jpg". Empty for a name
// without one, or whose only dot leads it (".jpg").
std::string lowercase_extension(const std::filesystem::path& file);

// The name a file's export is offered under: everything before the name's last dot (the whole name when it has
// none), then `extension` with its dot. "clip.final.mov" gives "clip.final.qvn", ".profile" gives ".qvn".
std::string with_last_extension_replaced(std::string_view filename, std::string_view extension);

}  // namespace zd
