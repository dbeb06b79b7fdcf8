#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "archive/package_dirs.h"
#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"
#include "thumbnail/poster.h"

namespace zd {

struct PendingPoster {
  archive::Asset asset;
  std::filesystem::path folder;
};

// The asset with its package folder while that folder has neither poster marker; nothing once it has one, or when
// the folder cannot be located (its drive away or read-only).
std::optional<PendingPoster> poster_pending(archive::PackageFolders& package_folders, const archive::Asset& asset);

// Renders the poster of every pending pdf, document and video of the catalogue once more: a picture replaces
// thumbnail.jpg and the asset's thumbnailDataUrl and marks the folder done, no picture marks it tried. A source that
// cannot be found leaves the asset pending. Answers how many catalogue entries got a new thumbnail; fails only when
// the Archive root cannot be found or the catalogue cannot be loaded or saved.
// `derivation` bounds and watches the opening of the originals.
Result<std::uint64_t> refresh_video_posters(KeyStore& store, const PosterTools& tools = {},
                                            const proof_format::KeyDerivation& derivation = {});

}  // namespace zd
