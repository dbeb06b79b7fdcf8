#include "proof_format/src/lib/canonical_json.h"

#include <string>

namespace proof_format {
namespace {

// nlohmann's serializer writes exactly the canonical escapes: \" \\ \b \t \n \f \r, \u00xx (lowercase) for the
// other characters below U+0020, and everything else as itself. Bytes that are not UTF-8 (a Latin-1 file name,
// say) become U+FFFD, so that every text written is UTF-8 and parses again.
void append_text(const std::string& text, std::string& out) {
  out += nlohmann::json(text).dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
}

bool append_value(const nlohmann::json& value, std::string& out) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      out += "null";
      return true;
    case nlohmann::json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case nlohmann::json::value_t::number_integer:
      out += std::to_string(value.get<std::int64_t>());
      return true;
    case nlohmann::json::value_t::number_unsigned:
      out += std::to_string(value.get<std::uint64_t>());
      return true;
    case nlohmann::json::value_t::string:
      append_text(value.get_ref<const std::string&>(), out);
      return true;
    case nlohmann::json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ',';
        first = false;
        if (!append_value(element, out)) return false;
      }
      out += ']';
      return true;
    }
    case nlohmann::json::value_t::object: {
      // nlohmann::json keeps members in a std::map<std::string, ...>, whose order is the unsigned byte
      // order of the keys, a prefix first: exactly the canonical order.
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        append_text(key, out);
        out += ':';
        if (!append_value(member, out)) return false;
      }
      out += '}';
      return true;
    }
    case nlohmann::json::value_t::number_float:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      return false;
  }
  return false;
}

}  // namespace

Result<std::string> canonical_json(const nlohmann::json& value) {
  std::string out;
  if (!append_value(value, out)) return fail(std::string(kNonIntegerText));
  return out;
}

}  // namespace proof_format
