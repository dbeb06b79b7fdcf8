/*
 * Turns a parsed nlohmann::json value into a FoundValue by its type, keeping only what the
 * mismatch texts need. Arrays and objects become bare sequence and map kinds, and any other type
 * falls to null.
 */
#include "json/nlohmann_found_value.h"

namespace zd::json {

FoundValue found_value_of(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::boolean: return FoundValue::of_bool(value.get<bool>());
    case nlohmann::json::value_t::number_unsigned: return FoundValue::of_unsigned(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      // A non-negative number_integer is filed as unsigned, so 7 reads the same whichever integer
      // type holds it. Only negatives take of_signed, as the FoundValue fields expect.
      return number >= 0 ? FoundValue::of_unsigned(static_cast<std::uint64_t>(number)) : FoundValue::of_signed(number);
    }
    case nlohmann::json::value_t::number_float: return FoundValue::of_float(value.get<double>());
    // get_ref yields a reference, so the result's text points into `value` itself.
    case nlohmann::json::value_t::string: return FoundValue::of_string(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: return FoundValue::sequence();
    case nlohmann::json::value_t::object: return FoundValue::map();
    default: return FoundValue::null();
  }
}

}  // namespace zd::json
