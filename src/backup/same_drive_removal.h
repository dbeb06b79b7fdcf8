#pragma once

#include <filesystem>

namespace zd::backup {

// Removes a folder of the backup's own making with all it holds, never following a link and never entering a
// folder on another file system (a drive mounted inside stays, and so does the folder above it). What cannot be
// removed stays.
void remove_on_same_drive(const std::filesystem::path& folder);

}  // namespace zd::backup
