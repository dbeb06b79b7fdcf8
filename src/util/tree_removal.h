#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "util/file_identity.h"

namespace zd {

// Removes the folder `name` in the open folder `parent` with all it holds, the one way every recursive removal of
// the program goes: never through a link (a link inside is removed as a link, its target kept) and never into a
// mount (told by mount id, so a bind mount of the same drive stays too, and so does every folder above it). The
// folder itself is left when it is a link, a mount point or not a folder. What cannot be removed stays. True when
// nothing is left at the name. With `identity`, only the folder of that device and inode goes: one a record of the
// program's names, never another put at its name since.
// With `last`, that file of the folder itself goes after everything else in it: the token that tells a folder of the
// program's own (util/folder_below.h), so that a removal cut off anywhere leaves the folder known, or empty.
bool remove_tree_at(int parent, const std::string& name, const std::optional<FileIdentity>& identity = std::nullopt,
                    std::string_view last = {});

// The same for a folder named by its path; the folders above it are taken as they are.
bool remove_tree(const std::filesystem::path& folder, const std::optional<FileIdentity>& identity = std::nullopt);

// Whether an entry that is not a folder may go: it is `name` in the open folder `folder` (so that what is judged is
// what would be removed) and `relative` below the folder being removed ("/"-separated).
using RemovalFilter = std::function<bool(int folder, const std::string& name, const std::string& relative)>;

// remove_tree_at that removes only the entries `may_remove` accepts; a folder goes once nothing is left in it.
bool remove_tree_at(int parent, const std::string& name, const RemovalFilter& may_remove);

// Empties the folder the caller holds open as `folder` (opened below `parent` as the program's own), as
// remove_tree_at would with `may_remove` (everything without one), then removes `name` from `parent` while it is
// still that folder, by device and inode: wherever the folder went meanwhile only what it holds goes, and a folder
// put at its name since stays whole. True when nothing is left at the name.
bool remove_open_tree(int parent, const std::string& name, int folder, const RemovalFilter& may_remove = {});

}  // namespace zd
