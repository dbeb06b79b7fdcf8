#pragma once

#include <filesystem>
#include <optional>

namespace zd {

// $HOME when set and not empty, else the user's home folder from the user database.
std::optional<std::filesystem::path> home_folder();

// ${XDG_DATA_HOME:-$HOME/.local/share}, ${XDG_CACHE_HOME:-$HOME/.cache} and ${XDG_STATE_HOME:-$HOME/.local/state};
// a relative value of the variable is
// ignored, as the base-directory rules ask. None without a home folder.
std::optional<std::filesystem::path> xdg_data_home();
std::optional<std::filesystem::path> xdg_cache_home();
std::optional<std::filesystem::path> xdg_state_home();

}  // namespace zd
