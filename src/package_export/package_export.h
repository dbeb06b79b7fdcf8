#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd {

class Dialogs;

// Asks where to save the asset's package records and writes the package's inner zip there, plain, keyless.
// Answers the chosen path, or nothing when the user cancels.
Result<std::optional<std::filesystem::path>> export_package(Dialogs& dialogs, std::string_view asset_id);

}  // namespace zd
