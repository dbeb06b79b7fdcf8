#pragma once

#include <nlohmann/json.hpp>

#include "json/type_mismatch.h"

namespace zd::json {

// The description of a value parsed by nlohmann::json, for wording a mismatch of a command argument.
// A string's text points into `value`, which must outlive the result.
FoundValue found_value_of(const nlohmann::json& value);

}  // namespace zd::json
