/*
 * Checks ASCII ranges byte by byte, so any byte of a multibyte UTF-8 letter fails.
 */
#include "util/safe_id.h"

#include <algorithm>

namespace zd {

bool is_safe_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

}  // namespace zd
