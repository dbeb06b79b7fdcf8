/*
 * Builds the wording of mismatch errors from a FoundValue. describe_found renders the value by its
 * kind, and the type and value texts wrap that rendering as lead, description, ", expected ", then
 * the name. Strings are quoted so that controls, invisible code points and combining marks show as
 * escapes, while numbers use plain integer digits or append_double. integer_mismatch is the shared
 * range check: from the kind and the bounds it picks no error, a type error or a value error.
 */
#include "json/type_mismatch.h"

#include <array>
#include <charconv>
#include <utility>

#include "json/number_text.h"

namespace zd::json {
namespace {

// Code points shown as \u{...} inside a quoted string: white space other than the space, format and
// private-use characters, and the common combining marks (which would otherwise join the quote).
bool is_hidden(char32_t code_point) {
  // Any matching range returns true, so the order of the entries does not matter.
  static constexpr std::array<std::pair<char32_t, char32_t>, 24> kRanges{{
      {0x7F, 0x9F},     {0xA0, 0xA0},     {0xAD, 0xAD},     {0x300, 0x36F},   {0x600, 0x605},
      {0x61C, 0x61C},   {0x6DD, 0x6DD},   {0x70F, 0x70F},   {0x1680, 0x1680}, {0x180E, 0x180E},
      {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064},
      {0x2066, 0x206F}, {0x20D0, 0x20FF}, {0x3000, 0x3000}, {0xE000, 0xF8FF}, {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0001, 0x10FFFF},
  }};
  for (const auto& [first, last] : kRanges) {
    if (code_point >= first && code_point <= last) return true;
  }
  return false;
}

// Decodes one code point of well-formed UTF-8 at `at` and advances past it; a stray byte counts as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte alone sets the length: below 0x80 is one byte, 0xC0 and up two, 0xE0 and up
  // three, 0xF0 and up four. A byte from 0x80 to 0xBF gives 0.
  const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // A stray or truncated lead consumes exactly one byte, so the caller's loop always advances.
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  // The lead keeps 0x3F >> (length - 1) payload bits, i.e. 0x1F for two bytes. For example, C3 A9
  // gives (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9, which is é.
  char32_t code_point = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i) code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return code_point;
}

void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const char32_t code_point = next_code_point(text, at);
    // Each named escape uses continue to skip the copy below.
    switch (code_point) {
      case '\t': out.append("\\t"); continue;
      case '\r': out.append("\\r"); continue;
      case '\n': out.append("\\n"); continue;
      case '\0': out.append("\\0"); continue;
      case '\\': out.append("\\\\"); continue;
      case '"': out.append("\\\""); continue;
      default: break;
    }
    if (code_point < 0x20 || is_hidden(code_point)) {
      char hex[8];
      const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(code_point), 16);
      out.append("\\u{");
      out.append(hex, end.ptr);
      out.push_back('}');
    } else {
      // Everything else is copied as its own bytes, so a visible non-ASCII character such as é
      // stays raw UTF-8.
      out.append(text.substr(start, at - start));
    }
  }
  out.push_back('"');
}

// Serves both uint64 and int64. Twenty-four chars hold the 20 digits of the largest uint64 or the
// sign and 19 digits of the smallest int64.
template <class Integer>
void append_integer(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

std::string mismatch_text(std::string_view lead, const FoundValue& found, std::string_view expected) {
  std::string text(lead);
  text += describe_found(found);
  text += ", expected ";
  text += expected;
  return text;
}

}  // namespace

std::string describe_found(const FoundValue& found) {
  std::string text;
  switch (found.kind) {
    case FoundValue::Kind::kNull: text = "null"; break;
    case FoundValue::Kind::kBoolean: text = found.boolean ? "boolean `true`" : "boolean `false`"; break;
    case FoundValue::Kind::kUnsigned:
      text = "integer `";
      append_integer(text, found.unsigned_value);
      text.push_back('`');
      break;
    case FoundValue::Kind::kSigned:
      text = "integer `";
      append_integer(text, found.signed_value);
      text.push_back('`');
      break;
    case FoundValue::Kind::kFloat:
      text = "floating point `";
      append_double(text, found.float_value);
      text.push_back('`');
      break;
    case FoundValue::Kind::kString:
      text = "string ";
      append_quoted(text, found.text);
      break;
    case FoundValue::Kind::kSequence: text = "sequence"; break;
    case FoundValue::Kind::kMap: text = "map"; break;
  }
  return text;
}

std::string invalid_type_text(const FoundValue& found, std::string_view expected) {
  return mismatch_text("invalid type: ", found, expected);
}

std::string invalid_value_text(const FoundValue& found, std::string_view expected) {
  return mismatch_text("invalid value: ", found, expected);
}

// Each integer kind is tested against one bound only, relying on kUnsigned holding non-negative
// values and kSigned negative ones. So -1 against u32 fails min 0, and 256 against u8 fails max
// 255.
std::optional<std::string> integer_mismatch(const FoundValue& found, const IntegerType& type) {
  switch (found.kind) {
    case FoundValue::Kind::kUnsigned:
      if (found.unsigned_value <= type.max) return std::nullopt;
      break;
    case FoundValue::Kind::kSigned:
      if (found.signed_value >= type.min) return std::nullopt;
      break;
    // Floats land here as type errors even when integral, e.g. 2.0 for u8.
    default:
      return invalid_type_text(found, type.name);
  }
  // Reached only by an integer that broke out of the switch, i.e. one out of range.
  return invalid_value_text(found, type.name);
}

}  // namespace zd::json
