/*
 * Answers whether the Archive keeps an original for a media digest: the constructor groups a
 * catalogue's assets by lowercase digest, and keeps() checks each matching asset's package folder
 * for the proof and key files.
 */
#include "phone_import/kept_original.h"

#include <sys/stat.h>

#include "base/ascii.h"
#include "keys/original_key_format.h"
#include "original/original_texts.h"

namespace zd {
namespace {

// lstat does not follow links, so a link to a regular file does not count as plain.
bool is_plain_file(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

KeptOriginals::KeptOriginals(const std::filesystem::path& root, const archive::ArchiveIndex& index)
    : package_folders_(root, index.archives) {
  // Keys are lower-cased, so lookups ignore ASCII case; assets that share a digest collect under
  // one key.
  for (const archive::Asset& asset : index.assets) by_digest_[ascii_lower(asset.sha256)].push_back(&asset);
}

// True at the first matching asset whose folder holds both files; assets with no package folder
// are skipped.
bool KeptOriginals::keeps(std::string_view digest) {
  const auto found = by_digest_.find(ascii_lower(digest));
  if (found == by_digest_.end()) return false;
  for (const archive::Asset* asset : found->second) {
    auto folder = package_folders_.of(*asset);
    if (!folder) continue;
    if (is_plain_file(*folder / original::kProofFileName) && is_plain_file(*folder / kOriginalKeyFileName)) {
      return true;
    }
  }
  return false;
}

// Builds the whole digest map for a single question.
bool archive_keeps_original(const std::filesystem::path& root, const archive::ArchiveIndex& index,
                            std::string_view digest) {
  return KeptOriginals(root, index).keeps(digest);
}

}  // namespace zd
