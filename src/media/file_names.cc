#include "media/file_names.h"

#include <algorithm>

#include "base/utf8.h"
#include "util/safe_file_name.h"

namespace zd::media {
namespace {

std::string_view last_component(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  const auto slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

}  // namespace

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::optional<std::string> path_extension(const std::filesystem::path& path) {
  const std::string_view name = last_component(path);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return ascii_lowercase(name.substr(dot + 1));
}

std::string inspected_file_name(const std::filesystem::path& path) {
  const std::string_view name = last_component(path);
  if (!is_valid_utf8(name)) return "file";
  return safe_file_name(name);
}

}  // namespace zd::media
