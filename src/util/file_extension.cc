/*
 * Two string helpers for the extension of a file name.
 */
#include "util/file_extension.h"

#include "base/ascii.h"

namespace zd {

std::string lowercase_extension(const std::filesystem::path& file) {
  const std::string extension = file.filename().extension().string();
  // substr(1) drops the leading dot that extension() keeps.
  return extension.empty() ? extension : ascii_lower(std::string_view(extension).substr(1));
}

std::string with_last_extension_replaced(std::string_view filename, std::string_view extension) {
  const std::size_t dot = filename.rfind('.');
  // A name ending in a dot, such as "clip.", gives "clip.qvn", and a name with no dot, such as
  // "archive", gives "archive.qvn".
  return std::string(dot == std::string_view::npos ? filename : filename.substr(0, dot)) + "." + std::string(extension);
}

}  // namespace zd
