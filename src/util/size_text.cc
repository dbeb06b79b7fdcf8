/*
 * Formats a byte count in binary units, dividing by 1024 until the value is below 1024 or the unit
 * is TB, then choosing the decimals by size.
 */
#include "util/size_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace zd {

std::string size_text(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  constexpr std::array<const char*, 4> kUnits = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // Stops at TB, so 2^50 bytes reads "1024 TB", not a larger unit.
  while (value >= 1024 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  const int decimals = value == std::floor(value) || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  std::array<char, 48> text{};
  std::snprintf(text.data(), text.size(), "%.*f %s", decimals, value, kUnits[unit]);
  return text.data();
}

}  // namespace zd
