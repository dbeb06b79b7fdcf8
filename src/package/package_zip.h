#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zd {

// The three records of a package, as JSON values.
struct PackageRecords {
  nlohmann::json manifest;
  nlohmann::json certificate;
  nlohmann::json receipt;
};

// The inner zip: each record as compact JSON with sorted keys, stored in a fixed order with fixed dates and
// attributes, so the same records always give the same bytes.
Result<std::vector<std::uint8_t>> zip_package(const PackageRecords& records);

// Zips changed records and seals them again under the folder's own package key, replacing "package.qvn"
// atomically.
Status reseal_package(const std::filesystem::path& folder, const PackageRecords& records);

}  // namespace zd
