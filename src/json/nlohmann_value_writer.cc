/*
 * Walks an nlohmann::json tree depth first and replays it into a JsonWriter as matching begin,
 * key, value and end calls, so the writer's layout and escaping apply unchanged. Object members
 * come out in the order items() yields them. Binary and discarded values, which have no JSON text,
 * are written as null.
 */
#include "json/nlohmann_value_writer.h"

namespace zd::json {

void write_nlohmann_value(JsonWriter& writer, const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      writer.begin_object();
      for (const auto& [key, member] : value.items()) {
        // The key must precede each member's value, because the writer pairs them in call order.
        writer.key(key);
        write_nlohmann_value(writer, member);
      }
      writer.end_object();
      return;
    case nlohmann::json::value_t::array:
      writer.begin_array();
      for (const auto& element : value) write_nlohmann_value(writer, element);
      writer.end_array();
      return;
    case nlohmann::json::value_t::string:
      writer.string(value.get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      writer.boolean(value.get<bool>());
      return;
    // Signed and unsigned integers stay apart, so values above the int64 range, e.g.
    // 18446744073709551615, keep all their digits.
    case nlohmann::json::value_t::number_integer:
      writer.integer(value.get<std::int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      writer.unsigned_integer(value.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      writer.number(value.get<double>());
      return;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      writer.null();
      return;
  }
}

}  // namespace zd::json
