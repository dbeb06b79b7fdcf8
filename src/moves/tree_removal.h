#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "archive/assets_folder.h"
#include "util/file_identity.h"

namespace zd::moves {

// A package folder a move may remove: the one of that device and inode at its name in the assets folder the move
// opened (AssetsFolder::remove_folder), which the move recorded when it found or made it.
struct OwnedTree {
  std::shared_ptr<const archive::AssetsFolder> folder;
  std::string name;
  FileIdentity identity;
};

// Removes each folder tree with all it holds, a few side by side (one per hardware thread, at most 4): the kernel
// frees a removed file's blocks and cached pages on the thread that removed it, so a large package takes long on
// its own. What cannot be removed stays, unreported.
void remove_trees(std::span<const OwnedTree> trees);

// Removes the trees as remove_trees does on a thread of its own, then runs `then` there; the caller goes on at once.
// With no trees, `then` runs at once on the caller's thread. The process does not wait for such removals when it
// ends: what it cuts off is left to whatever finishes the job at the next start.
void remove_trees_later(std::vector<OwnedTree> trees, std::function<void()> then);

// Waits until every removal that remove_trees_later started has finished, its `then` included.
void wait_for_background_removals();

}  // namespace zd::moves
