#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::json {

// The value a reader met where it wanted something else, described just enough to word the mismatch.
// Every reader of outside JSON (catalogue files, command arguments) builds one of these so that all
// mismatches read the same way, e.g. "invalid type: string \"6\", expected u32".
struct FoundValue {
  enum class Kind { kNull, kBoolean, kUnsigned, kSigned, kFloat, kString, kSequence, kMap };

  Kind kind = Kind::kNull;
  bool boolean = false;              // kBoolean
  std::uint64_t unsigned_value = 0;  // kUnsigned: a non-negative integer
  std::int64_t signed_value = 0;     // kSigned: a negative integer
  double float_value = 0;            // kFloat: a number with a fraction or exponent, or beyond 64 bits
  std::string_view text;             // kString: the decoded string (must outlive the call)

  static FoundValue null() { return {}; }
  static FoundValue of_bool(bool value) {
    FoundValue found = of_kind(Kind::kBoolean);
    found.boolean = value;
    return found;
  }
  static FoundValue of_unsigned(std::uint64_t value) {
    FoundValue found = of_kind(Kind::kUnsigned);
    found.unsigned_value = value;
    return found;
  }
  static FoundValue of_signed(std::int64_t value) {
    FoundValue found = of_kind(Kind::kSigned);
    found.signed_value = value;
    return found;
  }
  static FoundValue of_float(double value) {
    FoundValue found = of_kind(Kind::kFloat);
    found.float_value = value;
    return found;
  }
  static FoundValue of_string(std::string_view value) {
    FoundValue found = of_kind(Kind::kString);
    found.text = value;
    return found;
  }
  static FoundValue sequence() { return of_kind(Kind::kSequence); }
  static FoundValue map() { return of_kind(Kind::kMap); }

 private:
  static FoundValue of_kind(Kind kind) {
    FoundValue found;
    found.kind = kind;
    return found;
  }
};

// What the reader wanted, as the texts name it after "expected ".
namespace expected {
inline constexpr std::string_view kString = "a string";
inline constexpr std::string_view kBoolean = "a boolean";
inline constexpr std::string_view kSequence = "a sequence";
inline constexpr std::string_view kMap = "a map";
inline constexpr std::string_view kF64 = "f64";  // any JSON number
}  // namespace expected

// An integer type by its name in the texts and its range.
struct IntegerType {
  std::string_view name;
  std::int64_t min;
  std::uint64_t max;
};
inline constexpr IntegerType kU8{"u8", 0, 0xFF};
inline constexpr IntegerType kU32{"u32", 0, 0xFFFF'FFFF};
inline constexpr IntegerType kU64{"u64", 0, 0xFFFF'FFFF'FFFF'FFFF};
inline constexpr IntegerType kI32{"i32", -0x8000'0000LL, 0x7FFF'FFFF};

// "null", "boolean `true`", "integer `-5`", "floating point `1.5`", "string \"x\"", "sequence", "map".
std::string describe_found(const FoundValue& found);

// "invalid type: {found}, expected {expected}": the value has the wrong JSON type (null included).
std::string invalid_type_text(const FoundValue& found, std::string_view expected);

// "invalid value: {found}, expected {expected}": right type, out of range, e.g.
// "invalid value: integer `256`, expected u8".
std::string invalid_value_text(const FoundValue& found, std::string_view expected);

// The check every integer reader shares: none when `found` is an integer within the type's range (take it
// from unsigned_value or signed_value), else the text: a type error for anything but an integer (a
// fraction or exponent included), "invalid value: integer `{n}`, expected {type}" when out of range.
std::optional<std::string> integer_mismatch(const FoundValue& found, const IntegerType& type);

}  // namespace zd::json
