/*
 * Finds catalogue assets of the pdf, document and video kinds whose package folder has no poster
 * marker yet, renders a poster for each with the external tools, and writes the picture and a
 * marker into the package folder. The work runs in three phases. Under INDEX_LOCK the index is
 * loaded and the pending assets are copied out. With no lock held, each asset is rendered from its
 * sealed local file, its sealed source file or a preview of the original. Under the lock again the
 * index is reloaded, and only assets still in it get the new data URL before a single save.
 * Because of that reload, changes made during the render, such as a deletion, are kept.
 */
#include "poster_refresh/poster_refresh.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "archive/archive_root.h"
#include "archive/assets_folder.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "original/preview.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"

namespace zd {
namespace {

// An error counts as absence, so a marker that cannot be checked leaves the asset pending rather
// than done.
bool exists_quietly(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

bool is_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Any other media_kind, images included, is skipped before its package folder is even looked up.
bool is_refreshed_kind(std::string_view media_kind) {
  return media_kind == "pdf" || media_kind == "document" || media_kind == "video";
}

// A local file is rendered only while it is still the sealed file: a catalogue restored elsewhere, or a source
// changed since, must not put another picture on the seal.
bool is_sealed_file(const std::optional<std::string>& path, const archive::Asset& asset) {
  if (!path || path->empty()) return false;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*path, error)) return false;
  // The size is compared before hashing, so a file of another length is refused cheaply. On error,
  // file_size returns the all-ones value and sets `error`, so the error check catches that case.
  if (std::filesystem::file_size(*path, error) != asset.byte_size || error) return false;
  const auto digest = sha256_file(*path);
  // The digest must cover exactly byte_size bytes and match the stored hash. A file of the same
  // length with other bytes fails here, and the caller falls back to the preview.
  return digest && digest->byte_count == asset.byte_size && digest->sha256_hex == asset.sha256;
}

// Tries local_path first, then source_path, and each must still be the sealed file. After those
// comes a preview made from the sealed original. When none of the three is available, the result
// is nullopt and the asset stays pending.
std::optional<std::filesystem::path> poster_source(KeyStore& store, const std::filesystem::path& root,
                                                   const archive::Asset& asset,
                                                   const proof_format::KeyDerivation& derivation) {
  if (is_sealed_file(asset.local_path, asset)) return std::filesystem::path(*asset.local_path);
  if (is_sealed_file(asset.source_path, asset)) return std::filesystem::path(*asset.source_path);
  auto preview = original::ensure_original_preview(store, root, asset, derivation);
  if (!preview) return std::nullopt;
  return std::move(*preview);
}

// The write's result is ignored. A marker that fails to land leaves the folder unmarked, so the
// asset is simply tried again on the next refresh.
void write_marker(int package, std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(kPosterMarkerContent.data());
  (void)write_atomic_in(package, name, std::span(bytes, kPosterMarkerContent.size()), AtomicFlush::kNow);
}

// Collected outside the lock and matched by asset id against the reloaded index. Holding the data
// URL here lets the second locked phase do no rendering.
struct NewThumbnail {
  std::string asset_id;
  std::string data_url;
};

}  // namespace

std::optional<PendingPoster> poster_pending(archive::PackageFolders& package_folders, const archive::Asset& asset) {
  auto folder = package_folders.of(asset);
  // A package that is not there gets no poster: writing one would make its folder anew.
  if (!folder || !is_folder(*folder)) return std::nullopt;
  // Either marker ends the asset's turn: the ok marker follows a written picture, and the tried
  // marker follows a tool that ran but gave no picture.
  if (exists_quietly(*folder / kPosterOkFileName) || exists_quietly(*folder / kPosterTriedFileName)) {
    return std::nullopt;
  }
  return PendingPoster{.asset = asset, .folder = std::move(*folder)};
}

Result<std::uint64_t> refresh_video_posters(KeyStore& store, const PosterTools& tools,
                                            const proof_format::KeyDerivation& derivation) {
  const auto root = archive::archive_root();
  if (!root) return fail(root.error());

  std::vector<PendingPoster> candidates;
  {
    const std::lock_guard lock(archive::INDEX_LOCK);
    const auto index = archive::load_index(*root);
    if (!index) return fail(index.error());
    archive::PackageFolders package_folders(*root, index->archives);
    // The assets are copied into `candidates`, so the index and the lock can both be dropped
    // before any tool runs.
    for (const archive::Asset& asset : index->assets) {
      if (!is_refreshed_kind(asset.media_kind)) continue;
      if (auto pending = poster_pending(package_folders, asset)) candidates.push_back(std::move(*pending));
    }
  }

  // No lock while the tools run: a render takes seconds.
  std::vector<NewThumbnail> made;
  for (const PendingPoster& candidate : candidates) {
    const auto source = poster_source(store, *root, candidate.asset, derivation);
    if (!source) continue;
    // The render happens before the package folder is opened, so a folder that then fails to open
    // wastes the render but leaves nothing written.
    const auto poster = quicklook_poster(*source, candidate.asset.media_kind, tools);
    // Written only through the package folder opened as the program's own: never through a link or into a mount.
    const auto package = archive::open_package_folder(*root, candidate.folder);
    // A failed or invalid open skips the asset without any marker, so the asset stays pending
    // until its folder can be opened.
    if (!package || !package->valid()) continue;
    if (!poster) {
      // A tool that could not be started tried nothing: once it is installed, the seal gets its poster.
      if (poster.error() == NoPoster::kNoPicture) write_marker(package->get(), kPosterTriedFileName);
      continue;
    }
    // The thumbnail is written before the ok marker. A failure in between leaves no marker, so the
    // next refresh renders again instead of trusting a half-written folder.
    if (!write_atomic_in(package->get(), kThumbnailFileName, *poster, AtomicFlush::kNow)) continue;
    write_marker(package->get(), kPosterOkFileName);
    made.push_back({candidate.asset.id, jpeg_data_url(*poster)});
  }
  // When nothing was made, the index is neither reloaded nor saved, so the catalogue file stays
  // byte for byte the same.
  if (made.empty()) return 0;

  const std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(*root);
  if (!index) return fail(index.error());
  std::unordered_map<std::string_view, const NewThumbnail*> made_by_id;
  // The keys are views into `made`, which outlives the map. For a duplicated asset id, try_emplace
  // keeps the first thumbnail.
  for (const NewThumbnail& thumbnail : made) made_by_id.try_emplace(thumbnail.asset_id, &thumbnail);
  std::uint64_t changed = 0;
  // An asset deleted while the tools ran is missing from the reloaded index, so it is neither
  // brought back nor counted. This is why `changed` can be smaller than made.size().
  for (archive::Asset& asset : index->assets) {
    const auto thumbnail = made_by_id.find(asset.id);
    if (thumbnail == made_by_id.end()) continue;
    asset.thumbnail_data_url = archive::SharedText(thumbnail->second->data_url);
    ++changed;
  }
  if (changed > 0) {
    if (auto saved = archive::save_index(*root, *index); !saved) return fail(saved.error());
  }
  return changed;
}

}  // namespace zd
