#pragma once

#include <nlohmann/json.hpp>

#include "json/json_writer.h"

namespace zd::json {

// Writes a value held by nlohmann::json. Its objects keep their keys sorted in ascending byte order, so this
// gives the sorted-key form that package records and the retired-key log are written in.
void write_nlohmann_value(JsonWriter& writer, const nlohmann::json& value);

}  // namespace zd::json
