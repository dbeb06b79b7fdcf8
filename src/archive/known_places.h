#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "archive/assets_folder.h"

namespace zd::archive {

// The places (archive::StoragePlace) of the storage folders the program's records named, as it last knew them, kept
// in its private data folder for the Archive root: what a record written while a drive is away (a delete's pending
// removal) names that drive by.

// Remembers `place` as the one its folder leads to, when it is not known so already.
void remember_place(const std::filesystem::path& root, const StoragePlace& place);

// The place last remembered for the storage folder `folder`; none for one never named by a record.
std::optional<StoragePlace> remembered_place(const std::filesystem::path& root, std::string_view folder);

}  // namespace zd::archive
