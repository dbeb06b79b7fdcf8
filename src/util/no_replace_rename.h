#pragma once

namespace zd {

// Renames `from` in the open folder `from_folder` to `to` in `to_folder` only while nothing is at `to`: by the
// kernel's no-replace rename, or on a file system without it after a look. Answers 0, or the errno value of the
// failure (EEXIST when `to` is taken).
int rename_no_replace(int from_folder, const char* from, int to_folder, const char* to);

}  // namespace zd
