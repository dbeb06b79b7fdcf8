#pragma once

#include <filesystem>
#include <span>

namespace zd::moves {

// Removes each folder tree with all it holds, a few side by side (one per hardware thread, at most 4): the kernel
// frees a removed file's blocks and cached pages on the thread that removed it, so a large package takes long on
// its own. What cannot be removed stays, unreported.
void remove_trees(std::span<const std::filesystem::path> trees);

}  // namespace zd::moves
