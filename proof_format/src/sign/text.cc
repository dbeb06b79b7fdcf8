/*
 * Helpers for hex values as people and peers write them: stripping "0x", checking for lowercase
 * hex, and normalising a 64-digit hash.
 */
#include "proof_format/src/sign/text.h"

#include <algorithm>

#include "base/utf8.h"

namespace proof_format {

// Strips repeatedly, so "0x0xab" becomes "ab"; only lowercase x counts, so "0Xab" is left as it
// is.
std::string_view strip_leading_0x(std::string_view text) {
  while (text.starts_with("0x")) text.remove_prefix(2);
  return text;
}

bool is_lower_hex(std::string_view text) {
  // Empty text passes, so callers check the length themselves.
  return std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> hash_digits(std::string_view text) {
  std::string digits = ascii_lower(zd::trim_unicode_space(text));
  // Lowercasing first means "0X" is removed too, but only one prefix is.
  if (digits.starts_with("0x")) digits.erase(0, 2);
  if (digits.size() != 64 || !is_lower_hex(digits)) return std::nullopt;
  return digits;
}

}  // namespace proof_format
