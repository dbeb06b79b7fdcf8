#include "json/number_text.h"

#include <charconv>

namespace zd::json {

void append_double(std::string& out, double value) {
  // to_chars in scientific form gives the shortest round-trip digits and the decimal exponent; the layout
  // around them is ours: plain up to 16 integral digits or 5 leading zeros, exponent form beyond.
  char scientific[32];
  const auto written = std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific);
  const char* cursor = scientific;
  const char* end = written.ptr;
  if (*cursor == '-') {
    out.push_back('-');
    ++cursor;
  }
  char digits[20];
  int digit_count = 0;
  for (; cursor < end && *cursor != 'e'; ++cursor) {
    if (*cursor != '.') digits[digit_count++] = *cursor;
  }
  int exponent = 0;  // of the first digit
  std::from_chars(cursor + 1 + (cursor[1] == '+'), end, exponent);
  if (digit_count == 1 && digits[0] == '0') {
    out.append("0.0");
    return;
  }
  const int integral_digits = exponent + 1;  // digits before the decimal point
  if (integral_digits >= digit_count && integral_digits <= 16) {
    out.append(digits, digit_count);
    out.append(static_cast<std::size_t>(integral_digits - digit_count), '0');
    out.append(".0");
  } else if (integral_digits > 0 && integral_digits <= 16) {
    out.append(digits, integral_digits);
    out.push_back('.');
    out.append(digits + integral_digits, digit_count - integral_digits);
  } else if (integral_digits > -5 && integral_digits <= 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-integral_digits), '0');
    out.append(digits, digit_count);
  } else {
    out.push_back(digits[0]);
    if (digit_count > 1) {
      out.push_back('.');
      out.append(digits + 1, digit_count - 1);
    }
    out.push_back('e');
    char exponent_text[8];
    const auto exponent_end = std::to_chars(exponent_text, exponent_text + sizeof exponent_text, exponent);
    out.append(exponent_text, exponent_end.ptr);
  }
}

}  // namespace zd::json
