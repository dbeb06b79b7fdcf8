/*
 * Reads typed values out of the JSON a page sends with a command, and turns every absent or
 * ill-typed value into one error text shape. find_argument locates a key and treats anything but
 * an object as having no keys. Per-type helpers then check a present value for both kinds of
 * reader: required readers fail on a missing key, and read_optional maps a missing key or null to
 * none. Every error is built by missing, mismatch or wrong_type, which all go through
 * argument_error_text, so each error names the key and the command. List readers stop at the first
 * bad element.
 */
#include "commands/arguments.h"

#include "archive/fields_argument.h"
#include "json/nlohmann_found_value.h"
#include "json/type_mismatch.h"

namespace zd {
namespace {

// The value under `key`, or none when the key is missing or the arguments are not an object.
const nlohmann::json* find_argument(const CommandArgs& args, std::string_view key) {
  if (!args.values.is_object()) return nullptr;
  const auto found = args.values.find(key);
  return found == args.values.end() ? nullptr : &*found;
}

// The detail repeats the command and key. For command x and key other, the full text is "invalid
// args `other` for command `x`: command x missing required key other".
std::unexpected<std::string> missing(const CommandArgs& args, std::string_view key) {
  std::string detail = "command ";
  detail.append(args.command).append(" missing required key ").append(key);
  return fail(argument_error_text(args.command, key, detail));
}

std::unexpected<std::string> mismatch(const CommandArgs& args, std::string_view key, std::string_view detail) {
  return fail(argument_error_text(args.command, key, detail));
}

// The detail comes from json::invalid_type_text and describes the value found and the expected
// type. For example, null where a u32 is expected gives "invalid type: null, expected u32".
std::unexpected<std::string> wrong_type(const CommandArgs& args, std::string_view key, const nlohmann::json& value,
                                        std::string_view expected) {
  return mismatch(args, key, json::invalid_type_text(json::found_value_of(value), expected));
}

// Reads a present value; shared by the required and optional readers of one type.
Result<std::string> text_of(const CommandArgs& args, std::string_view key, const nlohmann::json& value) {
  // A null value is not a string, so a required text that is null fails here with a type error,
  // not a missing-key error.
  if (!value.is_string()) return wrong_type(args, key, value, json::expected::kString);
  return value.get<std::string>();
}

// The type and range check is left to json::integer_mismatch for the given IntegerType. On success
// the value is returned widened to 64 bits, and each caller narrows it.
Result<std::uint64_t> integer_of(const CommandArgs& args, std::string_view key, const nlohmann::json& value,
                                 const json::IntegerType& type) {
  const json::FoundValue found = json::found_value_of(value);
  if (auto problem = json::integer_mismatch(found, type)) return mismatch(args, key, *problem);
  return found.unsigned_value;
}

Result<std::uint32_t> u32_of(const CommandArgs& args, std::string_view key, const nlohmann::json& value) {
  auto number = integer_of(args, key, value, json::kU32);
  if (!number) return std::unexpected(std::move(number.error()));
  // The kU32 check has already refused anything above 4294967295, so this cast loses nothing.
  return static_cast<std::uint32_t>(*number);
}

template <class T, class ReadPresent>
Result<std::optional<T>> read_optional(const CommandArgs& args, std::string_view key, ReadPresent read_present) {
  const nlohmann::json* value = find_argument(args, key);
  // Null counts as absent only in optional readers. A present value that is not null still goes
  // through read_present, so libraryId 7 is a type error.
  if (value == nullptr || value->is_null()) return std::nullopt;
  auto read = read_present(*value);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<T>(std::move(*read));
}

}  // namespace

std::string argument_error_text(std::string_view command, std::string_view key, std::string_view detail) {
  std::string text = "invalid args `";
  // The key and command are wrapped in backticks and the detail follows a colon, as the header's
  // template shows.
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

Result<std::string> read_text(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  return text_of(args, key, *value);
}

Result<std::optional<std::string>> read_optional_text(const CommandArgs& args, std::string_view key) {
  return read_optional<std::string>(args, key, [&](const nlohmann::json& value) { return text_of(args, key, value); });
}

Result<std::uint32_t> read_u32(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  return u32_of(args, key, *value);
}

Result<std::optional<std::uint32_t>> read_optional_u32(const CommandArgs& args, std::string_view key) {
  return read_optional<std::uint32_t>(args, key, [&](const nlohmann::json& value) { return u32_of(args, key, value); });
}

Result<std::optional<double>> read_optional_number(const CommandArgs& args, std::string_view key) {
  return read_optional<double>(args, key, [&](const nlohmann::json& value) -> Result<double> {
    // Any JSON number is accepted, integers included, so 12 reads as 12.0. A numeric string such
    // as "1.5" is refused.
    if (!value.is_number()) return wrong_type(args, key, value, json::expected::kF64);
    return value.get<double>();
  });
}

Result<bool> read_bool(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  // There is no coercion here: integer 1 is a type error, not true.
  if (!value->is_boolean()) return wrong_type(args, key, *value, json::expected::kBoolean);
  return value->get<bool>();
}

Result<std::vector<std::string>> read_text_list(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  if (!value->is_array()) return wrong_type(args, key, *value, json::expected::kSequence);
  std::vector<std::string> texts;
  texts.reserve(value->size());
  for (const nlohmann::json& element : *value) {
    // The error names the list's key, not the element's index. One bad element fails the whole
    // list.
    auto text = text_of(args, key, element);
    if (!text) return std::unexpected(std::move(text.error()));
    texts.push_back(std::move(*text));
  }
  return texts;
}

Result<std::vector<std::uint8_t>> read_byte_list(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  if (!value->is_array()) return wrong_type(args, key, *value, json::expected::kSequence);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value->size());
  for (const nlohmann::json& element : *value) {
    // Each element is checked against kU8, so 256 and "1" are refused while 0 through 255 pass.
    auto byte = integer_of(args, key, element, json::kU8);
    if (!byte) return std::unexpected(std::move(byte.error()));
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return bytes;
}

Result<std::vector<archive::MetaField>> read_fields(const CommandArgs& args, std::string_view key) {
  const nlohmann::json* value = find_argument(args, key);
  if (value == nullptr) return missing(args, key);
  auto fields = archive::read_fields_argument(*value);
  // The parse error from read_fields_argument becomes the detail. A null value gives "invalid
  // type: null, expected a sequence".
  if (!fields) return mismatch(args, key, fields.error());
  return fields;
}

// Reads name, description and accent in that order and stops at the first failure. fields is left
// empty for the command to fill in later.
Result<ShelfEdit> read_shelf_edit(const CommandArgs& args) {
  auto name = read_text(args, "name");
  if (!name) return fail(std::move(name.error()));
  auto description = read_text(args, "description");
  if (!description) return fail(std::move(description.error()));
  auto accent = read_text(args, "accent");
  if (!accent) return fail(std::move(accent.error()));
  return ShelfEdit{std::move(*name), std::move(*description), std::move(*accent), {}};
}

}  // namespace zd
