/*
 * Reads JSON text on demand: the caller asks for the type it expects next (string, bool, integer,
 * number, null or any value), walks lists and objects with has_next_element, end_list and
 * next_key, and ends with finish. Every method works on one cursor, index_, into text_. peek_token
 * skips whitespace before each token without consuming the token, and each reader consumes exactly
 * its own value. Strings come back as views into the text when they hold no escape; otherwise they
 * are decoded into a scratch buffer. Errors are strings giving the line and column where reading
 * stopped, and skip_value passes over whole values iteratively, counting depth against
 * kMaxNesting.
 */
#include "json/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/utf8.h"
#include "json/string_scan.h"

namespace zd::json {
namespace {

// These are the messages only; error_at adds the position.
constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeAString = "key must be a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// Takes an int so that the -1 which peek_byte and peek_token give at the end of the text counts as
// no digit.
bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

// Whether `at` holds `key` and its closing quotation mark. Byte by byte, inline: keys are a few bytes long and
// nearly always match, where a library compare would cost a call per key.
bool starts_with_key(const char* at, std::string_view key) {
  // There is no bounds check here: the caller must ensure that key.size() + 1 bytes follow `at`,
  // which next_key does by requiring more than key.size() bytes to remain.
  for (const char wanted : key) {
    if (*at++ != wanted) return false;
  }
  return *at == '"';
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// Encodes one code point as UTF-8; 0xE9 becomes 0xC3 0xA9. Callers never pass a surrogate, since
// parse_unicode_escape either combines surrogates into a pair or refuses them.
void append_code_point(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Decimal magnitude of a number text with non-zero digits: positive when it is 1 or more. Decides
// whether a number that does not fit a double is too large (an error) or too small (zero).
bool is_at_least_one(std::string_view number) {
  // Counts the integer digits from the first non-zero one, or subtracts one for each zero after
  // the point that comes before it, then adds the exponent. "0.001e2" gives -2 + 2 = 0, which is
  // not at least one (the value is 0.1); "12.5e-1" gives 2 - 1 = 1 (the value is 1.25). The text
  // must be non-empty.
  std::size_t at = number.front() == '-' ? 1 : 0;
  long long magnitude = 0;
  bool before_point = true;
  bool seen_non_zero = false;
  for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
    if (number[at] == '.') {
      before_point = false;
    } else if (before_point) {
      seen_non_zero = seen_non_zero || number[at] != '0';
      if (seen_non_zero) ++magnitude;
    } else if (!seen_non_zero) {
      seen_non_zero = number[at] != '0';
      if (!seen_non_zero) --magnitude;
    }
  }
  long long exponent = 0;
  if (at < number.size()) {
    ++at;
    const bool negative = number[at] == '-';
    if (number[at] == '+' || number[at] == '-') ++at;
    // Exponent digits beyond 10^12 are ignored, so the sum with the magnitude stays far from
    // overflow.
    for (; at < number.size() && exponent < 1'000'000'000'000LL; ++at) exponent = exponent * 10 + (number[at] - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

}  // namespace

// The line is 1 plus the number of newlines before `index`. The column is the byte count from the
// start of that line, so an index just after a line's first byte gives column 1.
std::string JsonReader::error_at(std::string_view message, std::size_t index) const {
  const std::string_view read = text_.substr(0, index);
  const std::size_t line_start = read.rfind('\n') == std::string_view::npos ? 0 : read.rfind('\n') + 1;
  const auto line = 1 + std::count(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  std::string text(message);
  text += " at line ";
  text += std::to_string(line);
  text += " column ";
  text += std::to_string(index - line_start);
  return text;
}

// Reports at index_, that is, just after the last consumed byte.
std::unexpected<std::string> JsonReader::error(std::string_view message) const {
  return std::unexpected(error_at(message, index_));
}

// Reports at the byte peek_token found but did not consume, one past index_, so that byte gets the
// column it would have after being read. At the end of the text the index is clamped to the text
// size.
std::unexpected<std::string> JsonReader::peek_error(std::string_view message) const {
  return std::unexpected(error_at(message, std::min(text_.size(), index_ + 1)));
}

// Whitespace is consumed for good, but the token itself is not. Returns the byte as 0 to 255, or
// -1 when only whitespace remained.
int JsonReader::peek_token() {
  while (index_ < text_.size()) {
    const char byte = text_[index_];
    if (byte != ' ' && byte != '\n' && byte != '\r' && byte != '\t') return static_cast<unsigned char>(byte);
    ++index_;
  }
  return -1;
}

// The caller has already consumed the first letter. A mismatched byte is consumed before the error
// is raised, so the position lands after it.
Status JsonReader::parse_ident(std::string_view rest) {
  for (const char wanted : rest) {
    if (index_ >= text_.size()) return error(kEofWhileParsingValue);
    if (text_[index_++] != wanted) return error(kExpectedIdent);
  }
  return {};
}

Result<FoundValue> JsonReader::parse_number(bool positive) {
  // When `positive` is false a '-' was already consumed; stepping back one keeps it in the text
  // that from_chars reads.
  const std::size_t start = positive ? index_ : index_ - 1;
  if (index_ >= text_.size()) return error(kEofWhileParsingValue);
  const char lead = text_[index_++];
  std::uint64_t significand = 0;
  bool fits_u64 = true;
  if (lead == '0') {
    // A leading zero may not be followed by a digit, so "01" is refused.
    if (is_digit(peek_byte())) return peek_error(kInvalidNumber);
  } else if (lead >= '1' && lead <= '9') {
    significand = static_cast<std::uint64_t>(lead - '0');
    for (; is_digit(peek_byte()); ++index_) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      // The test significand > (MAX - digit) / 10 holds exactly when significand * 10 + digit
      // would pass UINT64_MAX. From then on the value stops growing, but the digits are still
      // consumed and the number becomes a double.
      if (significand > (UINT64_MAX - digit) / 10) fits_u64 = false;
      if (fits_u64) significand = significand * 10 + digit;
    }
  } else {
    return error(kInvalidNumber);
  }

  bool integral = fits_u64;
  // Tracks whether every significand digit is zero, fraction included, so that an exponent too
  // large for int32 can still give zero.
  bool zero_significand = significand == 0 && fits_u64;
  if (peek_byte() == '.') {
    integral = false;
    ++index_;
    // "1." at the end of the text reports end of input; "1.x" reports an invalid number.
    if (!is_digit(peek_byte())) return peek_error(peek_byte() < 0 ? kEofWhileParsingValue : kInvalidNumber);
    for (; is_digit(peek_byte()); ++index_) zero_significand = zero_significand && text_[index_] == '0';
  }
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    integral = false;
    ++index_;
    bool positive_exponent = true;
    if (peek_byte() == '+' || peek_byte() == '-') positive_exponent = text_[index_++] == '+';
    if (index_ >= text_.size()) return error(kEofWhileParsingValue);
    if (!is_digit(text_[index_++])) return error(kInvalidNumber);
    std::int32_t exponent = text_[index_ - 1] - '0';
    for (; is_digit(peek_byte()); ++index_) {
      const int digit = text_[index_] - '0';
      // Past INT32_MAX the exponent cannot be held. A zero significand or a negative exponent
      // gives zero with the number's sign, so "1e-99999999999" gives 0.0, while a positive
      // exponent on a non-zero significand is out of range.
      if (exponent > (INT32_MAX - digit) / 10) {
        ++index_;
        if (!zero_significand && positive_exponent) return error(kNumberOutOfRange);
        while (is_digit(peek_byte())) ++index_;
        return FoundValue::of_float(positive ? 0.0 : -0.0);
      }
      exponent = exponent * 10 + digit;
    }
  }

  if (integral) {
    if (positive) return FoundValue::of_unsigned(significand);
    // 2^63 is allowed because its negation is INT64_MIN: for "-9223372036854775808", 0 -
    // significand wraps to that value in unsigned arithmetic. "-0" skips this branch and becomes
    // the double -0.0.
    if (significand != 0 && significand <= std::uint64_t{1} << 63) {
      return FoundValue::of_signed(static_cast<std::int64_t>(0 - significand));
    }
  }
  // Everything else is a double, rounded correctly from the whole text.
  const std::string_view number = text_.substr(start, index_ - start);
  double value = 0;
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars flags both overflow and underflow as out of range; is_at_least_one tells them
  // apart, so "1e400" is an error and "1e-400" becomes zero.
  if (parsed.ec == std::errc::result_out_of_range) {
    if (is_at_least_one(number)) return error(kNumberOutOfRange);
    value = positive ? 0.0 : -0.0;
  } else if (std::isinf(value)) {
    return error(kNumberOutOfRange);
  }
  return FoundValue::of_float(value);
}

Result<std::uint16_t> JsonReader::decode_hex_escape() {
  // When fewer than four bytes are left, the cursor moves to the end so that the error is reported
  // there.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return error(kEofWhileParsingString);
  }
  int value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[index_ + i]);
    valid = valid && digit >= 0;
    value = value * 16 + std::max(digit, 0);
  }
  // All four bytes are consumed even when one of them is not hex, so the error is reported after
  // the escape.
  index_ += 4;
  if (!valid) return error(kInvalidEscape);
  return static_cast<std::uint16_t>(value);
}

Status JsonReader::parse_unicode_escape(std::string& out) {
  auto first = decode_hex_escape();
  if (!first) return std::unexpected(std::move(first.error()));
  const std::uint16_t lead = *first;
  if (lead >= 0xDC00 && lead <= 0xDFFF) return error(kLoneSurrogate);
  if (lead < 0xD800 || lead > 0xDBFF) {
    append_code_point(out, lead);
    return {};
  }
  for (const char wanted : {'\\', 'u'}) {
    if (index_ >= text_.size()) return error(kEofWhileParsingString);
    if (text_[index_++] != wanted) return error(kEndOfHexEscape);
  }
  auto second = decode_hex_escape();
  if (!second) return std::unexpected(std::move(second.error()));
  const std::uint16_t trail = *second;
  if (trail < 0xDC00 || trail > 0xDFFF) return error(kLoneSurrogate);
  append_code_point(out, ((static_cast<std::uint32_t>(lead - 0xD800) << 10) | (trail - 0xDC00u)) + 0x10000);
  return {};
}

// The backslash is already consumed; each escape appends its decoded bytes to `out`.
Status JsonReader::parse_escape(std::string& out) {
  if (index_ >= text_.size()) return error(kEofWhileParsingString);
  switch (text_[index_++]) {
    case '"': out.push_back('"'); break;
    case '\\': out.push_back('\\'); break;
    case '/': out.push_back('/'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    case 'u': return parse_unicode_escape(out);
    default: return error(kInvalidEscape);
  }
  return {};
}

// A view into `scratch` lasts only until that buffer next changes.
Result<std::string_view> JsonReader::parse_string(std::string& scratch) {
  // Borrowed from the text when there is no escape; otherwise decoded into `scratch`.
  bool escaped = false;
  bool non_ascii = false;
  std::size_t run_start = index_;
  while (true) {
    // find_string_stop returns the index of the next byte that needs handling and may set
    // non_ascii, which decides whether the UTF-8 check runs. A stop other than a quote or a
    // backslash is reported as a control character.
    index_ = find_string_stop(text_.data(), index_, text_.size(), non_ascii);
    if (index_ == text_.size()) return error(kEofWhileParsingString);
    const char stop = text_[index_];
    if (stop == '"') {
      std::string_view value = text_.substr(run_start, index_ - run_start);
      if (escaped) {
        // The last escape-free run is added after the decoded part, so scratch holds the whole
        // string.
        scratch.append(value);
        value = scratch;
      }
      ++index_;
      if (non_ascii && !is_valid_utf8(value)) return error(kInvalidCodePoint);
      return value;
    }
    if (stop != '\\') {
      ++index_;
      // The control byte is consumed so that the error column points past it.
      return error(kControlCharacter);
    }
    // Scratch is cleared only at the first escape, which drops any old content; later runs and
    // escapes then accumulate in it.
    if (!escaped) scratch.clear();
    escaped = true;
    scratch.append(text_.substr(run_start, index_ - run_start));
    ++index_;
    if (auto escape = parse_escape(scratch); !escape) return std::unexpected(std::move(escape.error()));
    run_start = index_;
  }
}

// Checks the string's syntax without decoding it. Invalid UTF-8 does not fail the skip; it only
// sets skipped_invalid_utf8_.
Status JsonReader::skip_string() {
  const std::size_t start = index_;
  bool non_ascii = false;
  while (true) {
    index_ = find_string_stop(text_.data(), index_, text_.size(), non_ascii);
    if (index_ == text_.size()) return error(kEofWhileParsingString);
    const char stop = text_[index_];
    if (stop == '"') {
      // Escapes are ASCII: the raw bytes are UTF-8 exactly when the string is.
      if (non_ascii && !is_valid_utf8(text_.substr(start, index_ - start))) skipped_invalid_utf8_ = true;
      ++index_;
      return {};
    }
    if (stop != '\\') return error(kControlCharacter);
    ++index_;
    if (index_ >= text_.size()) return error(kEofWhileParsingString);
    switch (text_[index_++]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u':
        if (auto hex = decode_hex_escape(); !hex) return std::unexpected(std::move(hex.error()));
        break;
      default: return error(kInvalidEscape);
    }
  }
}

// Follows the same grammar as parse_number without building a value; a leading '-' has already
// been consumed by skip_value.
Status JsonReader::skip_number() {
  const int lead = peek_byte();
  if (lead >= 0) ++index_;
  if (lead == '0') {
    if (is_digit(peek_byte())) return peek_error(kInvalidNumber);
  } else if (lead >= '1' && lead <= '9') {
    while (is_digit(peek_byte())) ++index_;
  } else {
    return error(kInvalidNumber);
  }
  if (peek_byte() == '.') {
    ++index_;
    if (!is_digit(peek_byte())) return peek_error(kInvalidNumber);
    while (is_digit(peek_byte())) ++index_;
  }
  if (peek_byte() == 'e' || peek_byte() == 'E') {
    ++index_;
    if (peek_byte() == '+' || peek_byte() == '-') ++index_;
    const int digit = peek_byte();
    // The byte after the e and its sign is consumed before it is checked, so a bad byte is
    // reported after itself.
    if (digit >= 0) ++index_;
    if (!is_digit(digit)) return error(kInvalidNumber);
    while (is_digit(peek_byte())) ++index_;
  }
  return {};
}

Status JsonReader::enter_container() {
  // The check comes before the increment, so depth_ never goes past kMaxNesting; the opening
  // bracket is consumed here.
  if (depth_ >= kMaxNesting) return peek_error(kRecursionLimit);
  ++depth_;
  ++index_;
  return {};
}

Status JsonReader::skip_value() {
  // Iterative, so that deep nesting costs no stack: `open` holds the brackets of the containers inside.
  std::string open;
  while (true) {
    const int next = peek_token();
    bool opened = false;
    switch (next) {
      case -1: return peek_error(kEofWhileParsingValue);
      case 'n': ++index_; if (auto ident = parse_ident("ull"); !ident) return ident; break;
      case 't': ++index_; if (auto ident = parse_ident("rue"); !ident) return ident; break;
      case 'f': ++index_; if (auto ident = parse_ident("alse"); !ident) return ident; break;
      case '-': ++index_; if (auto number = skip_number(); !number) return number; break;
      case '"': ++index_; if (auto string = skip_string(); !string) return string; break;
      case '[':
      case '{':
        if (auto entered = enter_container(); !entered) return entered;
        open.push_back(static_cast<char>(next));
        opened = true;
        break;
      default:
        if (!is_digit(next)) return peek_error(kExpectedValue);
        if (auto number = skip_number(); !number) return number;
    }

    // After a value (or an opening bracket): close what ends here, then find where the next value starts.
    bool accept_comma = !opened;
    // Right after an opening bracket no comma is wanted, because the next token is either the
    // close or the first value. After a value or a close, a comma or the close must follow.
    while (true) {
      // An empty stack means the outermost value is complete; for a scalar that happens right
      // after it is read.
      if (open.empty()) return {};
      const char bracket = open.back();
      const int after = peek_token();
      if (after < 0) return peek_error(bracket == '[' ? kEofWhileParsingList : kEofWhileParsingObject);
      // For "[1,[]]": after 1 a comma is taken, the inner '[' opens, its ']' closes with
      // accept_comma set, then the outer ']' closes and the stack empties.
      if ((bracket == '[' && after == ']') || (bracket == '{' && after == '}')) {
        ++index_;
        // Each close undoes one enter_container, so depth_ is back to its starting value when the
        // skipped value ends.
        --depth_;
        open.pop_back();
        accept_comma = true;
        continue;
      }
      if (accept_comma) {
        if (after != ',') return peek_error(bracket == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
        ++index_;
      }
      break;
    }
    // In an object, each element after '{' or after a comma starts with a string key and a colon.
    // These are read here, before the next loop pass reads the value.
    if (open.back() == '{') {
      const int quote = peek_token();
      if (quote < 0) return peek_error(kEofWhileParsingObject);
      if (quote != '"') return peek_error(kKeyMustBeAString);
      ++index_;
      if (auto key = skip_string(); !key) return key;
      if (auto colon = expect_colon(); !colon) return colon;
    }
  }
}

Status JsonReader::expect_colon() {
  const int next = peek_token();
  if (next == ':') {
    ++index_;
    return {};
  }
  return peek_error(next < 0 ? kEofWhileParsingObject : kExpectedColon);
}

// Reads the value that is actually there, decoding a string into value_scratch_, only to name its
// kind in the message; a container's bracket is not consumed. Any error found while reading that
// value is returned instead of the type error.
std::unexpected<std::string> JsonReader::invalid_type(std::string_view expected) {
  FoundValue found;
  switch (peek_token()) {
    case 'n':
      ++index_;
      if (auto ident = parse_ident("ull"); !ident) return std::unexpected(std::move(ident.error()));
      break;
    case 't':
      ++index_;
      if (auto ident = parse_ident("rue"); !ident) return std::unexpected(std::move(ident.error()));
      found = FoundValue::of_bool(true);
      break;
    case 'f':
      ++index_;
      if (auto ident = parse_ident("alse"); !ident) return std::unexpected(std::move(ident.error()));
      found = FoundValue::of_bool(false);
      break;
    case '"': {
      ++index_;
      auto text = parse_string(value_scratch_);
      if (!text) return std::unexpected(std::move(text.error()));
      found = FoundValue::of_string(*text);
      break;
    }
    case '[': found = FoundValue::sequence(); break;
    case '{': found = FoundValue::map(); break;
    default: {
      const int next = peek_token();
      if (next != '-' && !is_digit(next)) return peek_error(kExpectedValue);
      if (next == '-') ++index_;
      auto number = parse_number(next != '-');
      if (!number) return std::unexpected(std::move(number.error()));
      found = *number;
    }
  }
  // The position is after the value that was read, or at the opening bracket for a container.
  return error(invalid_type_text(found, expected));
}

Status JsonReader::read_string(std::string& out) {
  std::string_view text;
  if (auto read = read_string_view(text, out); !read) return read;
  // Without an escape the view points into text_ and is copied into `out`; with an escape it
  // already lies in `out`, which served as the scratch buffer.
  if (text.data() != out.data()) out.assign(text);
  return {};
}

Status JsonReader::read_string_view(std::string_view& out, std::string& scratch) {
  const int next = peek_token();
  if (next < 0) return peek_error(kEofWhileParsingValue);
  // A non-string value gives a type error naming what was found.
  if (next != '"') return invalid_type(expected::kString);
  ++index_;
  auto text = parse_string(scratch);
  if (!text) return std::unexpected(std::move(text.error()));
  out = *text;
  return {};
}

Status JsonReader::read_bool(bool& out) {
  const int next = peek_token();
  if (next < 0) return peek_error(kEofWhileParsingValue);
  if (next != 't' && next != 'f') return invalid_type(expected::kBoolean);
  ++index_;
  out = next == 't';
  // The first letter is consumed above, so a text such as "tru" fails in parse_ident.
  return parse_ident(out ? "rue" : "alse");
}

Status JsonReader::read_integer(const IntegerType& type, FoundValue& out) {
  const int next = peek_token();
  if (next < 0) return peek_error(kEofWhileParsingValue);
  if (next != '-' && !is_digit(next)) return invalid_type(type.name);
  if (next == '-') ++index_;
  auto number = parse_number(next != '-');
  if (!number) return std::unexpected(std::move(number.error()));
  // integer_mismatch judges the parsed number against `type`; `out` is written only when the
  // number passes.
  if (auto mismatch = integer_mismatch(*number, type)) return error(*mismatch);
  out = *number;
  return {};
}

Status JsonReader::read_number(double& out) {
  const int next = peek_token();
  if (next < 0) return peek_error(kEofWhileParsingValue);
  if (next != '-' && !is_digit(next)) return invalid_type(expected::kF64);
  if (next == '-') ++index_;
  auto number = parse_number(next != '-');
  if (!number) return std::unexpected(std::move(number.error()));
  switch (number->kind) {
    // Integers above 2^53 may round here; for example, 9007199254740993 becomes 9007199254740992.
    case FoundValue::Kind::kUnsigned: out = static_cast<double>(number->unsigned_value); break;
    case FoundValue::Kind::kSigned: out = static_cast<double>(number->signed_value); break;
    default: out = number->float_value;
  }
  return {};
}

Result<bool> JsonReader::read_null() {
  // When the value is not null, only whitespace is consumed, so the caller can still read it as
  // another type.
  if (peek_token() != 'n') return false;
  ++index_;
  if (auto ident = parse_ident("ull"); !ident) return std::unexpected(std::move(ident.error()));
  return true;
}

Status JsonReader::read_any(FoundValue& out, std::string& text) {
  const int next = peek_token();
  switch (next) {
    case -1: return peek_error(kEofWhileParsingValue);
    case 'n':
      ++index_;
      out = FoundValue::null();
      return parse_ident("ull");
    case 't':
    case 'f': {
      bool value = false;
      if (auto read = read_bool(value); !read) return read;
      out = FoundValue::of_bool(value);
      return {};
    }
    case '"':
      if (auto read = read_string(text); !read) return read;
      out = FoundValue::of_string(text);
      return {};
    case '[':
    case '{':
      // Containers are skipped whole; only their kind is reported.
      if (auto skipped = skip_value(); !skipped) return skipped;
      out = next == '[' ? FoundValue::sequence() : FoundValue::map();
      return {};
    default: {
      if (next != '-' && !is_digit(next)) return peek_error(kExpectedValue);
      if (next == '-') ++index_;
      auto number = parse_number(next != '-');
      if (!number) return std::unexpected(std::move(number.error()));
      out = *number;
      return {};
    }
  }
}

void JsonReader::close_early(char bracket) {
  // Consumes the closing bracket only when it is the next token.
  if (peek_token() == bracket) ++index_;
}

// The error is reported after the bracket when close_early took it.
Status JsonReader::record_error(std::string message, char bracket) {
  close_early(bracket);
  return error(message);
}

// Call this before each element, with `first` set to true at the start of the list. It returns
// false at ']' without consuming it, consumes the comma between elements, and refuses a comma
// directly before ']'. For "[1,]", the second call takes the comma and reports a trailing comma.
Result<bool> JsonReader::has_next_element(bool& first) {
  const int next = peek_token();
  if (next < 0) return peek_error(kEofWhileParsingList);
  if (next == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (next != ',') return peek_error(kExpectedListCommaOrEnd);
  ++index_;
  const int after = peek_token();
  if (after == ']') return peek_error(kTrailingComma);
  if (after < 0) return peek_error(kEofWhileParsingValue);
  return true;
}

// Consumes the ']' after the last element. If the caller stops reading early, the rest counts as
// trailing characters: for "[1,2]" ended after 1, the comma is taken and '2' is reported.
Status JsonReader::end_list() {
  const int next = peek_token();
  if (next == ']') {
    ++index_;
    return {};
  }
  if (next < 0) return peek_error(kEofWhileParsingList);
  if (next == ',') {
    ++index_;
    return peek_error(peek_token() == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return peek_error(kTrailingCharacters);
}

// `likely` is the key the caller expects. When the text holds that key followed by a quote, the
// key is taken without a scan or a decode; "ab" does not match the text "abc" because
// starts_with_key demands the quote right after.
Result<bool> JsonReader::next_key(bool& first, std::string_view likely, std::string_view& key) {
  int next = peek_token();
  // Returns false at '}' without consuming it.
  if (next == '}') return false;
  if (next < 0) return peek_error(kEofWhileParsingObject);
  if (next == ',' && !first) {
    ++index_;
    next = peek_token();
  } else if (first) {
    first = false;
  } else {
    return peek_error(kExpectedObjectCommaOrEnd);
  }
  if (next == '}') return peek_error(kTrailingComma);
  if (next < 0) return peek_error(kEofWhileParsingValue);
  if (next != '"') return peek_error(kKeyMustBeAString);
  ++index_;
  // More than likely.size() bytes must remain so that the closing quote can be read inside the
  // text.
  if (!likely.empty() && text_.size() - index_ > likely.size() && starts_with_key(text_.data() + index_, likely)) {
    key = likely;
    index_ += likely.size() + 1;
    return true;
  }
  // Any other key, including one whose escapes decode to `likely`, is parsed into key_scratch_ and
  // stays valid until the next key is parsed this way.
  auto text = parse_string(key_scratch_);
  if (!text) return std::unexpected(std::move(text.error()));
  key = *text;
  return true;
}

Status JsonReader::finish() {
  // Only whitespace may follow the top-level value.
  if (peek_token() >= 0) return peek_error(kTrailingCharacters);
  return {};
}

}  // namespace zd::json
