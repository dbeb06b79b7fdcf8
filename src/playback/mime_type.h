#pragma once

#include <filesystem>
#include <string_view>

namespace zd {

// The Content-Type the player sends for a file, by the text after the last dot of its name (ASCII case ignored);
// "application/octet-stream" for any other extension, none, or a name that is not valid UTF-8.
std::string_view player_mime_type(const std::filesystem::path& file);

}  // namespace zd
