#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zd {

// The data of one entry of an inner zip (or of an exported package, which is that zip as a file), inflated no
// further than a record may be.
Result<std::vector<std::uint8_t>> read_package_entry(std::span<const std::uint8_t> zip, std::string_view name);

// The entry's data read by the strict reader as one JSON value of any kind, its values counted as they are read:
// the reader's text when it is not JSON, "This package has no valid {}." when it holds more than a record may.
Result<nlohmann::json> parse_package_entry(std::span<const std::uint8_t> data, std::string_view name);

// The entry read and parsed; every failure of the parse is "This package has no valid {}.".
Result<nlohmann::json> read_package_json(std::span<const std::uint8_t> zip, std::string_view name);

}  // namespace zd
