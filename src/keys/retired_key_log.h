#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace zd {

// Appends {address, retiredAt} to the JSON array of retired signing keys at `path`, keeping every earlier entry
// as it was read. An absent log starts empty; a log that cannot be read as an array is moved aside to
// "<name>.unreadable-<time>" (never overwritten) and a new one is started. The error is the failure's text; the
// log is then as it was.
Status append_retired_key(const std::filesystem::path& path, std::string_view address, std::string_view retired_at);

}  // namespace zd
