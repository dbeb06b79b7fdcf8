#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace zd::archive {

// In the data folder: the Archive root the user chose.
inline constexpr std::string_view kArchiveLocationFileName = "archive-location.txt";
// In the data folder: the Archive root when none was chosen, or the chosen one is away.
inline constexpr std::string_view kDefaultRootName = "archive";

// The folder archive-location.txt names (trimmed, as written) while it exists; otherwise the default root, made
// when missing. Worked out afresh at every call; a process that holds its Archive folder moves the hold along, and
// a folder another program holds is refused.
Result<std::filesystem::path> archive_root();

// Makes `folder` the Archive root from the next call of archive_root on: archive-location.txt in `data_dir` names
// it, replaced whole so that a cut-off write can never name another folder.
Status write_archive_location(const std::filesystem::path& data_dir, const std::filesystem::path& folder);

}  // namespace zd::archive
