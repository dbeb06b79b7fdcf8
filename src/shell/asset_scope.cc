/*
 * Builds the folders the asset scheme may serve and tests a requested path against them.
 * asset_roots keeps only absolute folders that canonical_path resolves, each one once. asset_file
 * canonicalises the request the same way before requiring a regular file inside one of the roots,
 * so both sides are compared in resolved form.
 */
#include "shell/asset_scope.h"

#include <algorithm>
#include <system_error>

#include "util/canonical_path.h"
#include "util/xdg_folders.h"

namespace zd {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kRefused = "This file cannot be shown here.";

}  // namespace

std::vector<fs::path> asset_roots(const fs::path& data_dir, std::span<const fs::path> user_folders) {
  std::vector<fs::path> wanted = {data_dir, "/Volumes", "/media", "/run/media", "/mnt"};
  if (auto home = home_folder()) wanted.push_back(*home);
  wanted.insert(wanted.end(), user_folders.begin(), user_folders.end());
  std::vector<fs::path> roots;
  for (const auto& folder : wanted) {
    // Empty and relative entries, such as a relative user folder, are dropped before resolving.
    if (folder.empty() || !folder.is_absolute()) continue;
    // A folder canonical_path cannot resolve, such as a missing one, is skipped. Two entries that
    // resolve alike, such as data_dir and a link to it, are kept once.
    if (auto canonical = canonical_path(folder); canonical && std::ranges::find(roots, *canonical) == roots.end())
      roots.push_back(std::move(*canonical));
  }
  return roots;
}

Result<fs::path> asset_file(std::string_view path, std::span<const fs::path> roots) {
  const fs::path given(path);
  // Every refusal returns the same text, so the answer never tells which check failed.
  if (!given.is_absolute()) return fail(std::string(kRefused));
  auto canonical = canonical_path(given);
  if (!canonical) return fail(std::string(kRefused));
  std::error_code error;
  if (!fs::is_regular_file(*canonical, error)) return fail(std::string(kRefused));
  // As the tests show, a sibling whose name merely begins with a root's name, such as
  // "rootless.txt" next to "root", is not inside that root.
  const bool inside = std::ranges::any_of(roots, [&](const fs::path& root) { return path_is_within(*canonical, root); });
  if (!inside) return fail(std::string(kRefused));
  return canonical;
}

}  // namespace zd
