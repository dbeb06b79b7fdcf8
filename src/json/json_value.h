#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zd::json {

// One JSON value of any shape from outside the program; a text that is not JSON is refused with the strict
// reader's words and position.
Result<nlohmann::json> read_json_value(std::string_view text);

}  // namespace zd::json
