/*
 * Compares paths by whole components, resolving links where needed. canonical_path wraps
 * std::filesystem::canonical and turns its error code into the system's text. path_is_within walks
 * both paths' components together, and the remaining checks build on these two.
 */
#include "util/canonical_path.h"

#include <sys/stat.h>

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
  // mismatch stops at the first differing component or at the end of either path, so root "/a/b"
  // and path "/a/bc" differ at "b" against "bc": a shared prefix of letters is not enough.
  const auto differ = std::ranges::mismatch(root, path);
  if (differ.in1 == root.end()) return true;
  // A root written with a trailing slash ends in one empty component.
  return std::next(differ.in1) == root.end() && differ.in1->empty();
}

bool path_is_inside(const std::optional<std::filesystem::path>& folder, const std::filesystem::path& file) {
  if (!folder) return false;
  const auto canonical_folder = canonical_path(*folder);
  const auto canonical_file = canonical_path(file);
  return canonical_folder && canonical_file && path_is_within(*canonical_file, *canonical_folder);
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return path_is_within(a, b) && path_is_within(b, a);
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  // This is tried first because it needs no disk access and works for paths that do not exist.
  if (same_folder(a, b)) return true;
  const auto canonical_a = canonical_path(a);
  const auto canonical_b = canonical_path(b);
  if (!canonical_a || !canonical_b) return false;
  if (same_folder(*canonical_a, *canonical_b)) return true;
  struct stat info_a {};
  struct stat info_b {};
  // stat would follow links, but both paths are already canonical here.
  return ::stat(canonical_a->c_str(), &info_a) == 0 && ::stat(canonical_b->c_str(), &info_b) == 0 &&
         info_a.st_dev == info_b.st_dev && info_a.st_ino == info_b.st_ino;
}

}  // namespace zd
