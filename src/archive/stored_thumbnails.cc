/*
 * Moves inline JPEG thumbnails of an index's assets into the thumbnail store, and drops stored
 * thumbnails of assets that again hold an inline one. Each asset is switched to its stored version
 * only after the written data is flushed, so the index never points at unflushed thumbnails.
 */
#include "archive/stored_thumbnails.h"

#include <string>
#include <utility>
#include <vector>

#include "thumbnail_store/thumbnail_data_url.h"
#include "thumbnail_store/thumbnail_store.h"

namespace zd::archive {
namespace {

// Up to this many thumbnails are flushed one by one (a seal, a poster); more, as when an older catalogue moves into
// the store, with one flush of the drive.
constexpr std::size_t kFlushedOneByOne = 8;

// Only a data URL with the JPEG prefix counts; other inline images stay inline.
bool holds_inline_jpeg(const Asset& asset) {
  return asset.thumbnail_data_url && asset.thumbnail_data_url->view().starts_with(kJpegDataUrlPrefix);
}

struct Stored {
  Asset* asset;
  std::string version;
};

}  // namespace

bool forget_replaced_thumbnails(ArchiveIndex& index) {
  bool forgot = false;
  for (Asset& asset : index.assets) {
    if (asset.stored_thumbnail && asset.thumbnail_data_url) {
      asset.stored_thumbnail.reset();
      forgot = true;
    }
  }
  return forgot;
}

std::size_t store_inline_thumbnails(const std::filesystem::path& root, ArchiveIndex& index) {
  std::vector<Asset*> inline_assets;
  for (Asset& asset : index.assets) {
    if (holds_inline_jpeg(asset)) inline_assets.push_back(&asset);
  }
  if (inline_assets.empty()) return 0;
  // For example, 8 inline thumbnails are each flushed as they are written; 9 are written unflushed
  // and then flushed once.
  const ThumbnailFlush flush =
      inline_assets.size() <= kFlushedOneByOne ? ThumbnailFlush::kNow : ThumbnailFlush::kByCaller;
  std::vector<Stored> stored;
  stored.reserve(inline_assets.size());
  for (Asset* asset : inline_assets) {
    const auto jpeg = jpeg_of_data_url(asset->thumbnail_data_url->view());
    // A data URL whose JPEG cannot be decoded is skipped and stays inline.
    if (!jpeg) continue;
    auto version = write_stored_thumbnail(root, asset->id, *jpeg, flush);
    if (version) stored.push_back({asset, std::move(*version)});
  }
  if (stored.empty()) return 0;
  // If the single flush fails, no asset changes and all keep their inline data.
  if (flush == ThumbnailFlush::kByCaller && !flush_stored_thumbnails(root)) return 0;
  for (auto& [asset, version] : stored) {
    asset->stored_thumbnail = std::move(version);
    asset->thumbnail_data_url.reset();
  }
  return stored.size();
}

}  // namespace zd::archive
