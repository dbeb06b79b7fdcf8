#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "shell/window_geometry.h"

namespace zd {

// ${XDG_STATE_HOME:-$HOME/.local/state}/com.quorvane.file/window-state.ini; none without a home folder.
std::optional<std::filesystem::path> window_state_file();

// The state a key file holds; none when it is missing, unreadable or incomplete, so that the window opens as new.
std::optional<WindowState> read_window_state(const std::filesystem::path& file);

// Replaces the key file with `state`, creating its folder when missing.
Status write_window_state(const std::filesystem::path& file, const WindowState& state);

}  // namespace zd
