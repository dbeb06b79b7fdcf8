#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "package/zip_reader.h"

namespace zd {

// An inner zip (or an exported package, which is that zip as a file) opened once for the entries read from it, each
// inflated no further than a record may be. The bytes are not copied and must outlive it.
class PackageZip {
 public:
  explicit PackageZip(std::span<const std::uint8_t> zip);

  // The entry's data: "This package's {} is too large." beyond the bound, else any failure (not a zip, no such
  // entry, damaged data) "This package is missing {}.".
  Result<std::vector<std::uint8_t>> entry(std::string_view name) const;

  // The entry read and parsed; every failure of the parse is "This package has no valid {}.".
  Result<nlohmann::json> json(std::string_view name) const;

 private:
  std::size_t entry_limit_;
  std::optional<ZipReader> reader_;
};

// The entry's data read by the strict reader as one JSON value of any kind, its values counted first (and read no
// further than the bound): "This package has no valid {}." when it holds more than a record may, else the reader's
// text when it is not JSON.
Result<nlohmann::json> parse_package_entry(std::span<const std::uint8_t> data, std::string_view name);

// One entry of a zip opened for it alone.
Result<std::vector<std::uint8_t>> read_package_entry(std::span<const std::uint8_t> zip, std::string_view name);
Result<nlohmann::json> read_package_json(std::span<const std::uint8_t> zip, std::string_view name);

}  // namespace zd
