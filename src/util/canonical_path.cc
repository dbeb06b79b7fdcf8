#include "util/canonical_path.h"

#include <algorithm>

#include "base/system_error.h"

namespace zd {

Result<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::canonical(path, ec);
  if (ec) return fail(system_error_text(ec));
  return resolved;
}

bool path_is_within(const std::filesystem::path& path, const std::filesystem::path& root) {
  const auto differ = std::ranges::mismatch(root, path);
  if (differ.in1 == root.end()) return true;
  // A root written with a trailing slash ends in one empty component.
  return std::next(differ.in1) == root.end() && differ.in1->empty();
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return path_is_within(a, b) && path_is_within(b, a);
}

}  // namespace zd
