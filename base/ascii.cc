/*
 * Copies the text and lowers only the bytes A to Z; every other byte, including bytes above 127,
 * passes unchanged.
 */
#include "base/ascii.h"

#include <algorithm>

namespace zd {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return lower;
}

}  // namespace zd
