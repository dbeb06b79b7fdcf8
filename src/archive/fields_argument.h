#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "archive/records.h"
#include "base/result.h"

namespace zd::archive {

// Reads the `fields` argument of the update commands: a JSON array whose elements are MetaField
// objects ({"key": text, "value": text}, other keys ignored) or arrays of exactly two texts, key first.
// Answers the list in the order given, or the reader's message (without a position) for the caller to
// wrap in the argument error text.
Result<std::vector<MetaField>> read_fields_argument(const nlohmann::json& argument);

}  // namespace zd::archive
