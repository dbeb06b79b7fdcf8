#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/package_dirs.h"
#include "archive/records.h"

namespace zd {

// The assets of one catalogue by digest, for asking of many digests whether the Archive keeps their original; holds
// `index`, which must outlive it.
class KeptOriginals {
 public:
  KeptOriginals(const std::filesystem::path& root, const archive::ArchiveIndex& index);

  // Whether an asset whose sha256 is `digest` (ASCII case ignored) keeps its original: "original.qvrproof" and
  // "original.key" as regular files in its package folder. An asset that holds only the digest (browser import, a
  // restore without its original) does not count, so the phone's copy is then never the one to delete.
  bool keeps(std::string_view digest);

 private:
  archive::PackageFolders package_folders_;
  std::unordered_map<std::string, std::vector<const archive::Asset*>> by_digest_;  // ASCII lower case
};

// The same for one digest.
bool archive_keeps_original(const std::filesystem::path& root, const archive::ArchiveIndex& index,
                            std::string_view digest);

}  // namespace zd
