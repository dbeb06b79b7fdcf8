#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace zd::moves {

// Removes the folder tree with all it holds, as zd::remove_tree does (never through a link, never into a mount);
// what cannot be removed stays, unreported.
void remove_tree(const std::filesystem::path& tree);

// Removes each folder tree with all it holds, a few side by side (one per hardware thread, at most 4): the kernel
// frees a removed file's blocks and cached pages on the thread that removed it, so a large package takes long on
// its own. What cannot be removed stays, unreported.
void remove_trees(std::span<const std::filesystem::path> trees);

// Removes the trees as remove_trees does on a thread of its own, then runs `then` there; the caller goes on at once.
// With no trees, `then` runs at once on the caller's thread. The process does not wait for such removals when it
// ends: what it cuts off is left to whatever finishes the job at the next start.
void remove_trees_later(std::vector<std::filesystem::path> trees, std::function<void()> then);

// Waits until every removal that remove_trees_later started has finished, its `then` included.
void wait_for_background_removals();

}  // namespace zd::moves
