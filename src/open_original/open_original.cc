/*
 * Turns a catalogued asset id into something to show or open. Both entry points first find the
 * asset in a snapshot of the archive index and get its verified preview copy, then build a player
 * URL or hand the copy to the desktop opener. A word-processor document is shown through an HTML
 * page beside its copy, converted again only when the recorded page is not current for that copy.
 */
#include "open_original/open_original.h"

#include <algorithm>
#include <filesystem>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "original/preview.h"
#include "playback/player.h"

namespace zd {
namespace {

// The verified plain copy of the catalogued asset with this exact id, and the asset.
struct VerifiedOriginal {
  archive::Asset asset;
  std::filesystem::path preview;
};

// Fails with the archive root's or index's error, the not-in-archive text when no asset has
// exactly this id, or the preview's own error.
Result<VerifiedOriginal> verified_original(KeyStore& store, std::string_view asset_id,
                                           const proof_format::KeyDerivation& derivation) {
  const auto root = archive::archive_root();
  if (!root) return fail(root.error());
  auto index = archive::snapshot_index(*root);
  if (!index) return fail(index.error());
  // An exact id match over the snapshot; the first such asset is taken.
  const auto found = std::ranges::find(index->assets, asset_id, &archive::Asset::id);
  if (found == index->assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
  auto preview = original::ensure_original_preview(store, *root, *found, derivation);
  if (!preview) return fail(preview.error());
  return VerifiedOriginal{std::move(*found), std::move(*preview)};
}

}  // namespace

Result<std::string> open_original_preview(KeyStore& store, std::string_view asset_id,
                                          const proof_format::KeyDerivation& derivation,
                                          const DocumentConverter& converter) {
  const auto original = verified_original(store, asset_id, derivation);
  if (!original) return fail(original.error());
  // Other media kinds, and documents of other extensions, play the preview copy itself.
  if (!needs_html_conversion(original->preview, original->asset.media_kind)) return player_url(original->preview, original->asset.media_kind);

  // A page is reused only when the program made it from this very copy.
  const std::filesystem::path html = converted_html_path(original->preview);
  const auto current = original::preview_page_is_current(asset_id, original->preview, html);
  if (!current) return fail(current.error());
  // Convert first, then record: a failed conversion records nothing, so the next call converts
  // again.
  if (!*current) {
    if (auto converted = convert_document_to_html(original->preview, converter); !converted) {
      return fail(converted.error());
    }
    if (auto recorded = original::record_current_preview_page(asset_id, original->preview, html); !recorded) {
      return fail(recorded.error());
    }
  }
  return player_url(html, original->asset.media_kind);
}

Status open_sealed_file(KeyStore& store, Opener& opener, std::string_view asset_id,
                        const proof_format::KeyDerivation& derivation) {
  const auto original = verified_original(store, asset_id, derivation);
  if (!original) return fail(original.error());
  // The opener always gets the preview copy itself, never an HTML page, whatever the media kind.
  return opener.open(original->preview);
}

}  // namespace zd
