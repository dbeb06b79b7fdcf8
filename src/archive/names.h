#pragma once

#include <string_view>

namespace zd::archive {

// Whether two names of libraries, collections or Archives are the same name: the same bytes apart from the case of
// the ASCII letters ('Travel' and 'TRAVEL' are, 'Été' and 'été' are not).
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace zd::archive
