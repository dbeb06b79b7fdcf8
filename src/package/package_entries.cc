#include "package/package_entries.h"

#include <algorithm>
#include <string>

#include "json/json_value.h"
#include "package/package_format.h"

namespace zd {
namespace {

std::string no_valid_text(std::string_view name) { return "This package has no valid " + std::string(name) + "."; }

// Counts the values of a JSON text as they are read, and stops the read at the first past `most`: a text of many
// small values is never built, nor read to its end.
class ValueCount : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit ValueCount(std::size_t most) : most_(most) {}
  bool over() const { return values_ > most_; }

  bool null() override { return counted(); }
  bool boolean(bool) override { return counted(); }
  bool number_integer(number_integer_t) override { return counted(); }
  bool number_unsigned(number_unsigned_t) override { return counted(); }
  bool number_float(number_float_t, const string_t&) override { return counted(); }
  bool string(string_t&) override { return counted(); }
  bool binary(binary_t&) override { return counted(); }
  bool start_object(std::size_t) override { return counted(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return counted(); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool counted() { return ++values_ <= most_; }

  std::size_t most_;
  std::size_t values_ = 0;
};

bool holds_more_values_than(std::string_view text, std::size_t most) {
  ValueCount count(most);
  nlohmann::json::sax_parse(text, &count, nlohmann::json::input_format_t::json, false);
  return count.over();
}

}  // namespace

PackageZip::PackageZip(std::span<const std::uint8_t> zip)
    : entry_limit_(std::min(kMaxPackageEntryBytes, kMaxPackageInflation * zip.size())),
      reader_(ZipReader::open(zip, kMaxPackageZipEntries)) {}

Result<std::vector<std::uint8_t>> PackageZip::entry(std::string_view name) const {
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
  if (!value) return fail(no_valid_text(name));
  return std::move(*value);
}

Result<nlohmann::json> parse_package_entry(std::span<const std::uint8_t> data, std::string_view name) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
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
