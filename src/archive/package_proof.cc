/*
 * Decides whether a package folder belongs to an asset by its contents. It first checks the media
 * digest recorded in the proof file's meta. When that fails and the asset names a stored
 * thumbnail, it then checks the package's own thumbnail.
 */
#include "archive/package_proof.h"

#include "archive/package_thumbnail.h"
#include "base/ascii.h"
#include "original/original_texts.h"
#include "proof_format/src/lib/reader.h"
#include "util/read_file.h"

namespace zd::archive {
namespace {

// The head of a proof file is read and nothing more.
constexpr std::size_t kHeadReadBytes = 4096;

// The proof file is opened refusing a final link and read through a FileSource set up with
// kHeadReadBytes. A missing file, unreadable meta or absent digest each give false.
bool original_names_digest(const std::filesystem::path& package_folder, const Asset& asset) {
  const auto file = open_regular_file(package_folder / original::kProofFileName, FinalLink::kRefuse);
  if (!file) return false;
  proof_format::FileSource source(file->get(), kHeadReadBytes);
  const auto head = proof_format::read_proof_meta(source, kMaxOriginalMetaBytes);
  // Only the catalogue's digest is lower-cased, so the meta's digest is compared exactly as
  // written.
  return head && head->fields.media_sha256 && *head->fields.media_sha256 == ascii_lower(asset.sha256);
}

}  // namespace

bool package_proves_asset(const std::filesystem::path& package_folder, const Asset& asset) {
  if (original_names_digest(package_folder, asset)) return true;
  // The fallback applies only to assets whose record names a stored thumbnail version.
  return asset.stored_thumbnail && package_thumbnail(package_folder, *asset.stored_thumbnail);
}

}  // namespace zd::archive
