#include "util/file_extension.h"

namespace zd {

std::string lowercase_extension(const std::filesystem::path& file) {
  std::string extension = file.filename().extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

}  // namespace zd
