#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "util/id_set.h"

namespace zd {

// The thumbnail store: each asset's thumbnail JPEG as <archive root>/thumbnails/<asset id>.jpg, beside index.json
// (so tiles still show while a storage drive is offline) and out of it (so the catalogue stays small). A file counts
// only once the catalogue names its version: a file the catalogue does not name yet may be a half-finished write.
// The store is reached only as a real folder of the root, never through a link in its place: each function opens it
// so and acts inside it by its descriptor.

inline constexpr std::string_view kThumbnailFolderName = "thumbnails";
inline constexpr std::string_view kThumbnailScheme = "thumbnail";
// How every thumbnail address starts; the asset id follows.
inline constexpr std::string_view kThumbnailAddressPrefix = "thumbnail://localhost/";
inline constexpr std::string_view kThumbnailNotStoredText = "The thumbnail is not in this Archive.";

// A stored thumbnail longer than this is not read: the program's own are a few hundred kilobytes.
inline constexpr std::size_t kStoredThumbnailMaxBytes = 16u << 20;

// <archive root>/thumbnails/<asset id>.jpg; an id that fails is_safe_id is refused with kThumbnailNotStoredText.
Result<std::filesystem::path> stored_thumbnail_path(const std::filesystem::path& archive_root,
                                                    std::string_view asset_id);

// The ids of the assets whose file is in the store.
class StoredThumbnailIds {
 public:
  StoredThumbnailIds() = default;
  explicit StoredThumbnailIds(std::shared_ptr<const IdSet> ids) : ids_(std::move(ids)) {}

  bool contains(std::string_view asset_id) const { return ids_ && ids_->contains(asset_id); }
  std::size_t size() const { return ids_ ? ids_->size() : 0; }

 private:
  std::shared_ptr<const IdSet> ids_;
};

// The ids of the assets whose file is in the store as this process knows them: from one listing of the folder, which
// is listed again only once it changed other than by this process's own writes and removals (store_knowledge.h).
// None when there is no store yet. A store that cannot be opened as a real folder or listed answers the system's
// text.
Result<StoredThumbnailIds> stored_thumbnail_ids(const std::filesystem::path& archive_root);

// Whether the asset's file is missing from the store, looked at afresh: what stored_thumbnail_ids knows only spares
// work, so an id it lacks is looked at again before a thumbnail is put there.
bool stored_thumbnail_missing(const std::filesystem::path& archive_root, std::string_view asset_id);

// The version of a thumbnail: 16 lowercase hex digits of its SHA-256, so that new bytes give a new address and the
// same bytes the same one.
std::string thumbnail_version(std::span<const std::uint8_t> jpeg);

// When a stored thumbnail reaches the device: at once (write, flush, rename, flush the folder), or with the
// caller's one flush_stored_thumbnails after a batch, before it saves the catalogue that names them.
enum class ThumbnailFlush : std::uint8_t { kNow, kByCaller };

// Replaces the asset's stored thumbnail atomically and answers its version.
Result<std::string> write_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id,
                                           std::span<const std::uint8_t> jpeg,
                                           ThumbnailFlush flush = ThumbnailFlush::kNow);

// The stored thumbnail's bytes when they are the `version` the catalogue names. A missing file answers the system's
// text; other bytes (a replacement a kill cut off before its catalogue was saved, a file put there by hand) answer
// kThumbnailNotStoredText, so that no asset shows another picture than its own.
Result<std::vector<std::uint8_t>> read_stored_thumbnail(const std::filesystem::path& archive_root,
                                                        std::string_view asset_id, std::string_view version);

// Removes the asset's stored thumbnail; one that is not there is no failure.
Status remove_stored_thumbnail(const std::filesystem::path& archive_root, std::string_view asset_id);

// Flushes the drive of the store, for a batch written with ThumbnailFlush::kByCaller.
Status flush_stored_thumbnails(const std::filesystem::path& archive_root);

// Removes the temporary files of thumbnail writes a kill cut off; only where no writer can be running.
void remove_interrupted_thumbnail_writes(const std::filesystem::path& archive_root);

// What the pages load a stored thumbnail by: thumbnail://localhost/<asset id>?v=<version>.
std::string thumbnail_address(std::string_view asset_id, std::string_view version);

}  // namespace zd
