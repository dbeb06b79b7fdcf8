#include "package/package_entries.h"

#include <string>

#include "base/json_parse.h"
#include "package/package_format.h"
#include "package/zip_reader.h"

namespace zd {
namespace {

std::string no_valid_text(std::string_view name) { return "This package has no valid " + std::string(name) + "."; }

}  // namespace

Result<std::vector<std::uint8_t>> read_package_entry(std::span<const std::uint8_t> zip, std::string_view name) {
  auto data = read_zip_entry(zip, name, kMaxPackageEntryBytes);
  if (data) return std::move(*data);
  return fail("This package is missing " + std::string(name) + ".");
}

Result<nlohmann::json> read_package_json(std::span<const std::uint8_t> zip, std::string_view name) {
  const auto data = read_package_entry(zip, name);
  if (!data) return fail(data.error());
  auto value = parse_json(*data, kMaxPackageJsonDepth);
  if (!value) return fail(no_valid_text(name));
  return std::move(*value);
}

}  // namespace zd
