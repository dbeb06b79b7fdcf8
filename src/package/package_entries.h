#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zd {

// The data of one entry of an inner zip (or of an exported package, which is that zip as a file).
Result<std::vector<std::uint8_t>> read_package_entry(std::span<const std::uint8_t> zip, std::string_view name);

// The entry parsed as one JSON value of any kind.
Result<nlohmann::json> read_package_json(std::span<const std::uint8_t> zip, std::string_view name);

}  // namespace zd
