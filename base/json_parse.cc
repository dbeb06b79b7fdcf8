/*
 * Parses outside JSON with nlohmann after three quick pre-checks: a leading byte order mark, any
 * raw NUL byte or nesting beyond the limit refuses the text before the parser runs. The nesting
 * scan tracks whether it is inside a string, so brackets in texts do not count. A separate SAX
 * handler counts values as the parser reports them and returns false past the limit, which stops
 * the parse early without building a document.
 */
#include "base/json_parse.h"

#include <algorithm>
#include <string>

namespace zd {
namespace {

// Counts the nesting of arrays and objects outside texts; exact for valid JSON, which is all that matters,
// because invalid JSON is refused by the parser anyway.
bool nests_within(std::span<const std::uint8_t> text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_text = false;
  bool escaped = false;
  // Inside a string only a backslash, which escapes the next byte, and a closing quote matter, so
  // an escaped quote does not end the string.
  for (const std::uint8_t c : text) {
    if (in_text) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_text = false;
      }
    } else if (c == '"') {
      in_text = true;
    } else if (c == '[' || c == '{') {
      // Stops at the first bracket past the limit, so a million opening brackets are refused after
      // reading max_depth + 1 of them.
      if (++depth > max_depth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// Counts the values of a JSON text as they are read, and stops the read at the first past `most`.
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
  // Keys and closings are not values and pass without counting: {"a":1} counts two, the object and
  // the 1.
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return counted(); }
  bool end_array() override { return true; }
  // Returning false ends the parse at the fault; the values read before it stay counted.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Returns false on the value that takes the count past most_, which stops the parser. With most
  // 2, [1,2] counts the array, then 1, then 2 as the third, and stops there.
  bool counted() { return ++values_ <= most_; }

  std::size_t most_;
  std::size_t values_ = 0;
};

}  // namespace

bool holds_more_values_than(std::string_view text, std::size_t most) {
  ValueCount count(most);
  // The last argument turns off the check that the input is consumed completely, so text after the
  // first value is not read.
  nlohmann::json::sax_parse(text, &count, nlohmann::json::input_format_t::json, false);
  return count.over();
}

std::optional<nlohmann::json> parse_json(std::span<const std::uint8_t> text, std::size_t max_depth,
                                         const nlohmann::json::parser_callback_t& callback) {
  static constexpr std::uint8_t kByteOrderMark[] = {0xef, 0xbb, 0xbf};
  if (text.size() >= 3 && std::equal(text.begin(), text.begin() + 3, kByteOrderMark)) return std::nullopt;
  if (std::find(text.begin(), text.end(), std::uint8_t{0}) != text.end()) return std::nullopt;
  // Runs before the parse, so over-deep input never reaches the parser.
  if (!nests_within(text, max_depth)) return std::nullopt;
  // With exceptions off, a parse error yields a discarded value instead of throwing.
  auto value = nlohmann::json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<nlohmann::json> parse_json(std::string_view text, std::size_t max_depth,
                                         const nlohmann::json::parser_callback_t& callback) {
  // Views the characters as bytes and reuses the byte overload.
  return parse_json(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), max_depth, callback);
}

}  // namespace zd
