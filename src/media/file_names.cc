/*
 * Reduces a path to the text after its last slash and passes it through safe_file_name, or gives
 * "file" when that text is not valid UTF-8.
 */
#include "media/file_names.h"

#include "base/utf8.h"
#include "util/safe_file_name.h"

namespace zd::media {
namespace {

std::string_view last_component(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  // Without a slash the whole text is the name; a trailing slash leaves it empty.
  const auto slash = text.rfind('/');
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

}  // namespace

std::string inspected_file_name(const std::filesystem::path& path) {
  const std::string_view name = last_component(path);
  if (!is_valid_utf8(name)) return "file";
  return safe_file_name(name);
}

}  // namespace zd::media
