#include "util/file_extension.h"

#include "base/ascii.h"

namespace zd {

std::string lowercase_extension(const std::filesystem::path& file) {
  const std::string extension = file.filename().extension().string();
  return extension.empty() ? extension : ascii_lower(std::string_view(extension).substr(1));
}

}  // namespace zd
