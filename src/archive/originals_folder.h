#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Sets the folder the Archive's originals stay in to `folder` as given (it must pass validate_archive_folder), or
// clears it when there is none; index.json is saved even when nothing changed. Answers the saved record.
Result<Archive> set_originals_folder(const std::filesystem::path& root, std::string_view archive_id,
                                     const std::optional<std::filesystem::path>& folder,
                                     const std::optional<std::filesystem::path>& home);

}  // namespace zd::archive
