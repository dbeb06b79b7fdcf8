/*
 * Checks the special names before replacing anything, so ".." becomes "file" while "../x" only
 * loses its slash, giving ".._x".
 */
#include "util/safe_file_name.h"

#include <algorithm>

namespace zd {

std::string safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "file";
  std::string safe(name);
  std::ranges::replace_if(
      safe, [](char c) { return c == '/' || c == '\\'; }, '_');
  return safe;
}

}  // namespace zd
