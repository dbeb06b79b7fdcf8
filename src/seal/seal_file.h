#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "thumbnail/poster.h"

namespace zd::seal {

// Width, height and duration the caller knows better than the inspector; each one given wins.
struct MediaHints {
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<double> duration_seconds;
};

// The points a seal passes, in order; a test may stop or disturb it at each.
enum class SealStep {
  kInspected,
  kHashed,
  kFolderMade,
  kPackageKeyWritten,
  kOriginalSealed,
  kThumbnailWritten,
  kEnvelopeWritten,
  kIndexLoaded,
  kFiled,
};

// What a seal works with besides its file: the key store of the original's key, the poster tools, and a hook that
// tests use to act between steps (empty in the program).
struct SealContext {
  KeyStore& key_store;
  PosterTools poster_tools{};
  std::function<void(SealStep)> after_step{};
};

// Seals `source` (already granted) into a new package and files its Asset first in the catalogue of `root`.
// With `archive` (a copy of its catalogue record) the package goes under its storage root and the asset into it
// and its collection; without, the asset goes into the collection's first Archive (made with the collection when
// missing), whose storage root also takes the package. INDEX_LOCK and ORIGINAL_LOCK are taken here, never both.
Result<archive::Asset> seal_file(const SealContext& context, const std::filesystem::path& root,
                                 const std::filesystem::path& source, std::string_view collection_id,
                                 std::string_view collection_name, const archive::Archive* archive,
                                 const MediaHints& hints, std::optional<std::string_view> origin);

// seal_file into the catalogue's Archive `archive_id` and its collection, looked up in a snapshot.
Result<archive::Asset> seal_into_archive(const SealContext& context, const std::filesystem::path& root,
                                         const std::filesystem::path& source, std::string_view archive_id,
                                         const MediaHints& hints, std::optional<std::string_view> origin);

}  // namespace zd::seal
