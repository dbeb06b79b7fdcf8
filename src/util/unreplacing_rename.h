#pragma once

#include <string>

namespace zd {

// Renames `from` in the open folder `from_folder` (AT_FDCWD for a path) to `to` in `to_folder`, never over anything
// there: false with errno EEXIST when the name is taken. A file system without the no-replace rename is looked at
// first.
bool rename_unreplacing(int from_folder, const std::string& from, int to_folder, const std::string& to);

}  // namespace zd
