#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/type_mismatch.h"

namespace zd::json {

// How a record reads a key that is missing: the read fails, the field keeps its default, or (for an
// optional field, which also takes null) it stays absent.
// kExtension: a key that only this program's own files carry, after every other key; missing is absent, and the
// array form, which only other writers use, ends before it.
enum class Presence : std::uint8_t { kRequired, kDefault, kOptional, kExtension };

// The deepest nesting of arrays and objects a text may have.
inline constexpr int kMaxNesting = 128;

// A strict reader of one JSON text into typed values, pulled by the caller in the shape it expects.
// Every error ends with " at line {line} column {column}": lines count from 1, the column is the number
// of bytes of that line read when the error was found. Nothing is read past the first error.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  Status read_string(std::string& out);
  // The same string as a view: of the text itself when the string holds no escape, else of `scratch`, where it is
  // decoded. For a caller that keeps the text alive and would rather not copy a long string out of it.
  Status read_string_view(std::string_view& out, std::string& scratch);
  Status read_bool(bool& out);
  // A JSON integer within the type's range; a fraction or exponent is a type error.
  Status read_integer(const IntegerType& type, FoundValue& out);
  Status read_number(double& out);
  // For an optional value: true, with the null read, when the next value is null.
  Result<bool> read_null();
  // One value of any shape, described: a string is decoded into `text` (which `out.text` then points into),
  // an array or object is checked and passed over. For values whose type decides what they mean.
  Status read_any(FoundValue& out, std::string& text);

  // A JSON array; `read_element()` reads each element in turn.
  template <class ReadElement>
  Status read_list(ReadElement&& read_element);

  // A record named `name` ("Asset"), given as an object or as the array of its values in field order.
  // `fields[i]` has `key` and `presence`; `read_field(i)` reads the value of field i. A missing required
  // key, a key given twice and a short array fail; unknown keys are skipped whatever their value.
  template <class Fields, class ReadField>
  Status read_record(std::string_view name, const Fields& fields, ReadField&& read_field);
  // The same record for a format that knows only the object form: the array form is a type error.
  template <class Fields, class ReadField>
  Status read_object(std::string_view name, const Fields& fields, ReadField&& read_field);

  // A JSON object whose keys are data, not field names; `read_entry(key)` reads the value of each key, in the
  // text's order. A key given twice fails.
  template <class ReadEntry>
  Status read_map(ReadEntry&& read_entry);

  // Checks and passes over one value of any shape.
  Status skip_value();

  // True when the next value opens with `bracket` ('{' or '['), for a value whose shape decides how it is read;
  // only white space is consumed.
  bool next_opens(char bracket) { return peek_token() == static_cast<unsigned char>(bracket); }

  // Only white space may follow the value.
  Status finish();

  // True when a string passed over unread (by skip_value) was not UTF-8. The strings read are checked as they are
  // read, and outside strings only ASCII is JSON: for a caller that checks a text's UTF-8 along the read, not apart.
  bool skipped_invalid_utf8() const { return skipped_invalid_utf8_; }

  // Bytes of the text read so far and left to read: for sizing a list by what its first elements took.
  std::size_t bytes_read() const { return index_; }
  std::size_t bytes_left() const { return text_.size() - index_; }

 private:
  // The next byte after white space, or -1 at the end; nothing is consumed but the white space.
  int peek_token();
  int peek_byte() const { return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1; }

  std::string error_at(std::string_view message, std::size_t index) const;
  // At the bytes read so far, or at the next byte read (when there is one).
  std::unexpected<std::string> error(std::string_view message) const;
  std::unexpected<std::string> peek_error(std::string_view message) const;

  Status parse_ident(std::string_view rest);
  Result<FoundValue> parse_number(bool positive);
  Result<std::string_view> parse_string(std::string& scratch);
  Status parse_escape(std::string& out);
  Status parse_unicode_escape(std::string& out);
  Result<std::uint16_t> decode_hex_escape();
  Status skip_string();
  Status skip_number();
  Status expect_colon();
  Status enter_container();
  // After the value of the wanted type was not there: reads what is there and words the mismatch.
  std::unexpected<std::string> invalid_type(std::string_view expected);
  // The side effects of closing a container early (white space, and the closing byte when it is next).
  void close_early(char bracket);
  Result<bool> has_next_element(bool& first);
  Status end_list();
  // `likely` is the key expected next; when the text holds exactly it, `key` is `likely` itself (same
  // bytes), found without a scan or copy.
  Result<bool> next_key(bool& first, std::string_view likely, std::string_view& key);
  Status record_error(std::string message, char bracket);

  std::string_view text_;
  std::size_t index_ = 0;
  int depth_ = 0;
  std::string key_scratch_;
  std::string value_scratch_;
  bool skipped_invalid_utf8_ = false;
};

template <class ReadElement>
Status JsonReader::read_list(ReadElement&& read_element) {
  const int next = peek_token();
  if (next < 0) return peek_error("EOF while parsing a value");
  if (next != '[') return invalid_type(expected::kSequence);
  if (auto entered = enter_container(); !entered) return entered;
  bool first = true;
  while (true) {
    auto more = has_next_element(first);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (auto element = read_element(); !element) return element;
  }
  --depth_;
  return end_list();
}

template <class Fields, class ReadField>
Status JsonReader::read_record(std::string_view name, const Fields& fields, ReadField&& read_field) {
  constexpr std::size_t kFieldCount = std::tuple_size_v<Fields>;
  static_assert(kFieldCount <= 64, "a record has at most 64 fields");
  const int next = peek_token();
  if (next < 0) return peek_error("EOF while parsing a value");
  if (next != '[' && next != '{') return invalid_type(std::string("struct ").append(name));
  if (auto entered = enter_container(); !entered) return entered;

  if (next == '[') {
    std::size_t array_fields = 0;
    while (array_fields < kFieldCount && fields[array_fields].presence != Presence::kExtension) ++array_fields;
    bool first = true;
    std::size_t values = 0;  // the length given, which the error names
    for (std::size_t field = 0; field < array_fields; ++field) {
      auto more = has_next_element(first);
      if (!more) return std::unexpected(std::move(more.error()));
      if (*more) {
        ++values;
        if (auto value = read_field(field); !value) return value;
      } else if (fields[field].presence != Presence::kDefault) {
        return record_error("invalid length " + std::to_string(values) + ", expected struct " + std::string(name) +
                                " with " + std::to_string(array_fields) + " elements",
                            ']');
      }
    }
    --depth_;
    return end_list();
  }

  std::uint64_t seen = 0;
  std::size_t expected_next = 0;  // keys usually come in field order
  bool first = true;
  std::string_view key;
  while (true) {
    const std::string_view likely = expected_next < kFieldCount ? fields[expected_next].key : std::string_view();
    auto more = next_key(first, likely, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    std::size_t field = key.data() == likely.data() && key.size() == likely.size() ? expected_next : kFieldCount;
    for (std::size_t i = 0; field == kFieldCount && i < kFieldCount; ++i) {
      if (fields[i].key == key) field = i;
    }
    if (field == kFieldCount) {
      if (auto colon = expect_colon(); !colon) return colon;
      if (auto skipped = skip_value(); !skipped) return skipped;
      continue;
    }
    const std::uint64_t bit = std::uint64_t{1} << field;
    if (seen & bit) return record_error("duplicate field `" + std::string(key) + "`", '}');
    seen |= bit;
    expected_next = field + 1;
    if (auto colon = expect_colon(); !colon) return colon;
    if (auto value = read_field(field); !value) return value;
  }
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    if (fields[field].presence == Presence::kRequired && !(seen & (std::uint64_t{1} << field))) {
      return record_error("missing field `" + std::string(fields[field].key) + "`", '}');
    }
  }
  ++index_;  // the closing brace that ended the keys
  --depth_;
  return {};
}

template <class Fields, class ReadField>
Status JsonReader::read_object(std::string_view name, const Fields& fields, ReadField&& read_field) {
  if (peek_token() == '[') return invalid_type(std::string("struct ").append(name));
  return read_record(name, fields, std::forward<ReadField>(read_field));
}

template <class ReadEntry>
Status JsonReader::read_map(ReadEntry&& read_entry) {
  const int next = peek_token();
  if (next < 0) return peek_error("EOF while parsing a value");
  if (next != '{') return invalid_type(expected::kMap);
  if (auto entered = enter_container(); !entered) return entered;
  // Each key is checked against those before it: while they come in ascending byte order, as files written by this
  // program have them, against the last one alone; from the first out of order on, against a set of them all.
  std::vector<std::string_view> keys;  // of the text itself, or of `decoded` for a key with an escape
  std::deque<std::string> decoded;
  std::set<std::string_view> seen;
  bool first = true;
  std::string_view key;
  while (true) {
    auto more = next_key(first, {}, key);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    if (key.data() == key_scratch_.data()) key = decoded.emplace_back(key);
    if (seen.empty() && (keys.empty() || keys.back() < key)) {
      keys.push_back(key);
    } else {
      if (seen.empty()) seen.insert(keys.begin(), keys.end());
      if (!seen.insert(key).second) return record_error("duplicate field `" + std::string(key) + "`", '}');
    }
    if (auto colon = expect_colon(); !colon) return colon;
    if (auto value = read_entry(key); !value) return value;
  }
  ++index_;  // the closing brace that ended the keys
  --depth_;
  return {};
}

}  // namespace zd::json
