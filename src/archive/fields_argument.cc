/*
 * Parses the JSON fields argument into MetaField values, each element being an object keyed by the
 * format's field keys or an array in field order. read_element fills members through member_text
 * and reads each one with read_text, and the first failure's message is returned as it is, without
 * the element's position.
 */
#include "archive/fields_argument.h"

#include <string>

#include "archive/record_format.h"
#include "json/nlohmann_found_value.h"
#include "json/type_mismatch.h"

namespace zd::archive {
namespace {

using Format = RecordFormat<MetaField>;

// A value that is not a string is refused with the shared type message, e.g. `invalid type: null,
// expected a string`.
Status read_text(const nlohmann::json& value, std::string& out) {
  if (!value.is_string()) return fail(json::invalid_type_text(json::found_value_of(value), json::expected::kString));
  out = value.get<std::string>();
  return {};
}

// Resolves a format entry's index to the MetaField string member it names, so both element forms
// fill members from one table.
std::string& member_text(MetaField& field, std::size_t index) {
  return field.*std::get<std::string MetaField::*>(Format::kFields[index].member);
}

Result<MetaField> read_element(const nlohmann::json& element) {
  MetaField field;
  if (element.is_object()) {
    // Members come in key order here, so the first faulty one of "key" and "value" is named.
    bool seen[Format::kFields.size()] = {};
    // Unknown keys match no entry and are skipped; a wrong type fails at once, so it is reported
    // before any missing field.
    for (const auto& [name, value] : element.items()) {
      for (std::size_t i = 0; i < Format::kFields.size(); ++i) {
        if (name != Format::kFields[i].key) continue;
        if (auto read = read_text(value, member_text(field, i)); !read) return fail(read.error());
        seen[i] = true;
      }
    }
    for (std::size_t i = 0; i < Format::kFields.size(); ++i) {
      if (!seen[i]) return fail("missing field `" + std::string(Format::kFields[i].key) + "`");
    }
    return field;
  }
  if (element.is_array()) {
    for (std::size_t i = 0; i < Format::kFields.size(); ++i) {
      // Length is checked as each index is reached, so ["a"] fails at i = 1 with `invalid length
      // 1`.
      if (i >= element.size()) {
        return fail("invalid length " + std::to_string(i) + ", expected struct " + std::string(Format::kName) +
                    " with " + std::to_string(Format::kFields.size()) + " elements");
      }
      if (auto read = read_text(element[i], member_text(field, i)); !read) return fail(read.error());
    }
    // Extra elements are counted only after both texts are read, so ["a","b",3] reports length 3,
    // not the third element's type.
    if (element.size() > Format::kFields.size()) {
      return fail("invalid length " + std::to_string(element.size()) + ", expected fewer elements in array");
    }
    return field;
  }
  return fail(json::invalid_type_text(json::found_value_of(element), "struct " + std::string(Format::kName)));
}

}  // namespace

Result<std::vector<MetaField>> read_fields_argument(const nlohmann::json& argument) {
  if (!argument.is_array()) return fail(json::invalid_type_text(json::found_value_of(argument), json::expected::kSequence));
  std::vector<MetaField> fields;
  fields.reserve(argument.size());
  for (const nlohmann::json& element : argument) {
    auto field = read_element(element);
    if (!field) return fail(std::move(field.error()));
    fields.push_back(std::move(*field));
  }
  return fields;
}

}  // namespace zd::archive
