/*
 * Reads named entries from a package zip held in memory. PackageZip opens the zip once and caps
 * each entry's inflated size, and entry() turns the reader's faults into the package's two failure
 * texts. json() then counts and parses that data. The free functions open a zip for one read only.
 */
#include "package/package_entries.h"

#include <algorithm>
#include <string>

#include "base/json_parse.h"
#include "json/json_value.h"
#include "package/package_format.h"

namespace zd {
namespace {

std::string no_valid_text(std::string_view name) { return "This package has no valid " + std::string(name) + "."; }

}  // namespace

// The per-entry cap is the smaller of the fixed bound and kMaxPackageInflation times the zip's
// size, so a small zip cannot inflate past that multiple of its own bytes.
PackageZip::PackageZip(std::span<const std::uint8_t> zip)
    : entry_limit_(std::min(kMaxPackageEntryBytes, kMaxPackageInflation * zip.size())),
      reader_(ZipReader::open(zip, kMaxPackageZipEntries)) {}

Result<std::vector<std::uint8_t>> PackageZip::entry(std::string_view name) const {
  // A zip that failed to open is reported as kMissing, so it gets the same "missing" text as an
  // absent or damaged entry.
  auto data = reader_ ? reader_->read(name, entry_limit_) : std::unexpected(ZipReader::Fault::kMissing);
  if (data) return std::move(*data);
  if (data.error() == ZipReader::Fault::kTooLarge) {
    return fail("This package's " + std::string(name) + " is too large.");
  }
  return fail("This package is missing " + std::string(name) + ".");
}

Result<nlohmann::json> PackageZip::json(std::string_view name) const {
  const auto data = entry(name);
  if (!data) return fail(data.error());
  auto value = parse_package_entry(*data, name);
  // Any parse failure, including the reader's own worded error, is replaced here by the single "no
  // valid" text.
  if (!value) return fail(no_valid_text(name));
  return std::move(*value);
}

Result<nlohmann::json> parse_package_entry(std::span<const std::uint8_t> data, std::string_view name) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  // Values are counted before parsing, so an entry holding too many values is refused without
  // building its JSON tree.
  if (holds_more_values_than(text, kMaxPackageJsonValues)) return fail(no_valid_text(name));
  return json::read_json_value(text);
}

Result<std::vector<std::uint8_t>> read_package_entry(std::span<const std::uint8_t> zip, std::string_view name) {
  return PackageZip(zip).entry(name);
}

Result<nlohmann::json> read_package_json(std::span<const std::uint8_t> zip, std::string_view name) {
  return PackageZip(zip).json(name);
}

}  // namespace zd
