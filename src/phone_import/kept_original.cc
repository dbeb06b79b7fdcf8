#include "phone_import/kept_original.h"

#include <sys/stat.h>

#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "keys/original_key_format.h"
#include "original/original_texts.h"

namespace zd {
namespace {

bool is_plain_file(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool archive_keeps_original(const std::filesystem::path& root, const archive::ArchiveIndex& index,
                            std::string_view digest) {
  const std::string wanted = ascii_lower(digest);
  for (const archive::Asset& asset : index.assets) {
    if (ascii_lower(asset.sha256) != wanted) continue;
    auto folder = archive::asset_package_dir(root, index.archives, asset);
    if (!folder) continue;
    if (is_plain_file(*folder / original::kProofFileName) && is_plain_file(*folder / kOriginalKeyFileName)) {
      return true;
    }
  }
  return false;
}

}  // namespace zd
