/*
 * Resolves what a comparison request names into a suspect file and hands it, with the catalogued
 * asset, to compare_files. The Archive root and a snapshot of its index are read first, and the
 * asset and any suspect asset are looked up there by id. A suspect asset is taken through its own
 * verified preview copy. A suspect path must first pass the read allow list against the allowed
 * roots and open as a regular file.
 */
#include "compare/compare_with_original.h"

#include <algorithm>
#include <filesystem>

#include "access/read_access.h"
#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/utf8.h"
#include "compare/compare_files.h"
#include "original/preview.h"
#include "util/read_file.h"

namespace zd {
namespace {

// An absent optional and an empty string both count as not given, so an empty suspect_asset_id
// falls through to the path.
bool given(const std::optional<std::string>& text) { return text && !text->empty(); }

// The suspect's name as the pages show it: the canonical path's last component, "suspect" for a path without one.
std::string suspect_name_of(const std::filesystem::path& canonical) {
  // For "/home/a/clip.mp4" this gives "clip.mp4". For "/" filename() is empty, so the name becomes
  // "suspect". Bytes that are not UTF-8 go through utf8_lossy.
  const std::string name = canonical.filename().native();
  return name.empty() ? "suspect" : utf8_lossy(name);
}

}  // namespace

Result<ComparisonResult> compare_with_original(KeyStore& store, ReadAllowList& allow_list, std::string_view asset_id,
                                               const std::optional<std::string>& suspect_path,
                                               const std::optional<std::string>& suspect_asset_id,
                                               const proof_format::KeyDerivation& derivation) {
  const auto root = archive::archive_root();
  if (!root) return fail(root.error());
  const auto index = archive::snapshot_index(*root);
  if (!index) return fail(index.error());
  // The first asset with an equal id wins; a later duplicate in the index is never reached.
  const auto asset = std::ranges::find(index->assets, asset_id, &archive::Asset::id);
  if (asset == index->assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));

  if (given(suspect_asset_id)) {
    const auto suspect = std::ranges::find(index->assets, *suspect_asset_id, &archive::Asset::id);
    if (suspect == index->assets.end()) return fail(std::string(kSuspectNotInArchiveText));
    const auto copy = original::ensure_original_preview(store, *root, *suspect, derivation);
    if (!copy) return fail(copy.error());
    const auto copy_file = open_regular_file(*copy, FinalLink::kFollow);
    if (!copy_file) return fail(copy_file.error());
    // The suspect asset's own filename is shown as the suspect's name, while the path handed on is
    // its preview copy.
    return compare_files(store, *root, *asset, {*copy, *copy_file}, suspect->filename, derivation);
  }
  if (!given(suspect_path)) return fail(std::string(kChooseFileToCompareText));

  const auto roots = allowed_roots();
  if (!roots) return fail(roots.error());
  const auto canonical = check_read_access(allow_list, *suspect_path, *roots);
  if (!canonical) return fail(canonical.error());
  // Reading a FIFO or a device would never end.
  const auto file = open_regular_file(*canonical, FinalLink::kFollow);
  // Any open failure here answers the generic choose-a-file text, not the system's error.
  if (!file) return fail(std::string(kChooseFileText));
  return compare_files(store, *root, *asset, {*canonical, *file}, suspect_name_of(*canonical),
                       derivation);
}

}  // namespace zd
