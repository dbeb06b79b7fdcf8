#include "seal/seal_file.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "archive/catalogue_snapshot.h"
#include "archive/collections.h"
#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/utf8.h"
#include "keys/gcm.h"
#include "keys/secure_random.h"
#include "media/media_info.h"
#include "media/media_kind.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "seal/building_package.h"
#include "seal/seal_format.h"
#include "seal/seal_records.h"
#include "thumbnail/placeholder.h"
#include "thumbnail/thumbnail.h"
#include "thumbnail/thumbnail_format.h"
#include "util/canonical_path.h"
#include "util/direct_file.h"
#include "util/file_digest.h"
#include "util/safe_id.h"
#include "util/timestamp.h"
#include "util/uuid.h"
#include "util/volume_name.h"

namespace zd::seal {
namespace {

constexpr std::string_view kPackageNotSealedText = "The package could not be sealed.";

void reached(const SealContext& context, SealStep step) {
  if (context.after_step) context.after_step(step);
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The collections and Archives of the catalogue, without the assets that make nearly all of a large one. A root
// without index.json gets its default catalogue, and a file that cannot be read answers the load's own error.
Result<archive::ArchiveIndex> catalogue_heads(const std::filesystem::path& root) {
  if (auto heads = archive::read_index_heads(root)) return heads;
  return archive::snapshot_index(root);
}

// The Archive whose storage root takes the package: the one given, else the collection's first Archive as the
// catalogue has it now, which is where the asset will be filed. None while the collection has no Archive: the one
// made for it keeps its packages in the Archive root.
Result<std::optional<archive::Archive>> package_archive(const std::filesystem::path& root,
                                                        std::string_view collection_id, const archive::Archive* given) {
  if (given) return *given;
  auto heads = catalogue_heads(root);
  if (!heads) return fail(std::move(heads.error()));
  const auto first = std::ranges::find(heads->archives, collection_id, &archive::Archive::collection_id);
  if (first == heads->archives.end()) return std::nullopt;
  return std::move(*first);
}

// A drive marked offline is refused before its folder is even looked at.
Status check_archive_drive(const std::filesystem::path& root, const archive::Archive& archive) {
  if (!archive.drive_online) return fail(std::string(archive::kDriveNotConnectedText));
  if (auto storage = archive::archive_storage_root(root, &archive); !storage) return fail(std::move(storage.error()));
  return {};
}

archive::Asset new_asset(const SealedFacts& facts, std::string collection_id, std::string archive_id,
                         std::optional<std::string_view> origin) {
  archive::Asset asset;
  asset.id = facts.id;
  asset.collection_id = std::move(collection_id);
  asset.archive_id = std::move(archive_id);
  asset.filename = facts.filename;
  asset.byte_size = facts.byte_size;
  asset.media_kind = facts.media_kind;
  asset.mime_type = facts.mime_type;
  asset.sha256 = facts.sha256;
  asset.sealed_at = facts.sealed_at;
  asset.seal_status = archive::kSealedLocal;
  asset.width = facts.width;
  asset.height = facts.height;
  asset.duration_seconds = facts.duration_seconds;
  asset.thumbnail_data_url = archive::SharedText(facts.thumbnail_data_url);
  if (origin) asset.origin = std::string(*origin);
  return asset;
}

// Files the asset first in the catalogue under INDEX_LOCK, adding its collection and Archive when missing. Refuses
// when the Archive it is filed under would look for its package elsewhere than `storage`.
Result<archive::Asset> file_asset(const SealContext& context, const std::filesystem::path& root,
                                  const std::filesystem::path& storage, std::string_view collection_id,
                                  std::string_view collection_name, const archive::Archive* given,
                                  archive::CatalogueSnapshot catalogue, archive::Asset asset,
                                  BuildingPackage& building) {
  const std::lock_guard lock(archive::INDEX_LOCK);
  auto index = std::move(catalogue).take_for_change(root);
  if (!index) return fail(std::move(index.error()));
  reached(context, SealStep::kIndexLoaded);
  if (std::ranges::find(index->collections, collection_id, &archive::Collection::id) == index->collections.end()) {
    index->collections.push_back(
        archive::new_collection(std::string(collection_id), std::string(collection_name), std::nullopt));
  }
  asset.archive_id = archive::archive_for_collection(*index, collection_id, std::string(collection_name));
  asset.collection_id = std::string(collection_id);
  if (given) {
    asset.archive_id = given->id;
    asset.collection_id = given->collection_id;
  }
  const auto filed_under = std::ranges::find(index->archives, asset.archive_id, &archive::Archive::id);
  const auto expected =
      archive::storage_root_path(root, filed_under == index->archives.end() ? nullptr : &*filed_under);
  if (!same_folder(expected, storage)) return fail(std::string(kArchiveMovedText));
  archive::insert_asset_front(index->assets, std::move(asset));
  if (auto placed = building.take_its_place(); !placed) return fail(std::move(placed.error()));
  if (auto saved = archive::save_index(root, *index); !saved) return fail(std::move(saved.error()));
  reached(context, SealStep::kFiled);
  // As saved: its thumbnail now in the store.
  return std::move(index->assets.front());
}

}  // namespace

Result<archive::Asset> seal_file(const SealContext& context, const std::filesystem::path& root,
                                 const std::filesystem::path& source, std::string_view collection_id,
                                 std::string_view collection_name, const archive::Archive* archive,
                                 const MediaHints& hints, std::optional<std::string_view> origin) {
  auto target = package_archive(root, collection_id, archive);
  if (!target) return fail(std::move(target.error()));
  if (*target) {
    if (auto drive = check_archive_drive(root, **target); !drive) return fail(std::move(drive.error()));
  }

  // The catalogue the asset will be filed in is read while the file is sealed; filing only checks it is current.
  auto catalogue = std::async(std::launch::async, [&root] { return archive::CatalogueSnapshot::take(root); });

  auto info = media::read_media_info(source);
  if (!info) return fail(std::move(info.error()));
  reached(context, SealStep::kInspected);
  auto digest = sha256_file(source);
  if (!digest) return fail(std::move(digest.error()));
  reached(context, SealStep::kHashed);
  if (auto within = media::check_size_limit(info->media_kind, digest->byte_count); !within) {
    return fail(std::move(within.error()));
  }

  const std::string id = new_uuid_v4();
  auto storage = archive::archive_storage_root(root, *target ? &**target : nullptr);
  if (!storage) return fail(std::move(storage.error()));
  const auto key = secure_random_bytes(kGcmKeyBytes);
  if (!key) return fail(std::string(kPackageNotSealedText));
  auto building = BuildingPackage::start(root, *target ? &**target : nullptr, id, *key);
  if (!building) return fail(std::move(building.error()));
  const std::filesystem::path& package = building->folder();
  reached(context, SealStep::kFolderMade);
  reached(context, SealStep::kPackageKeyWritten);

  // The thumbnail is drawn while the original is written; nothing of it reaches the folder before the original.
  auto thumbnail =
      std::async(std::launch::async, [&] { return make_thumbnail(source, info->media_kind, context.poster_tools); });
  {
    const std::lock_guard lock(original::ORIGINAL_LOCK);
    const auto sealed = original::seal_original(context.key_store, package,
                                                original::SealRequest{.asset_id = id,
                                                                      .source = source,
                                                                      .mime_type = info->mime_type,
                                                                      .filename = info->filename,
                                                                      .expected_sha256 = digest->sha256_hex});
    if (!sealed) return fail(sealed.error());
  }
  reached(context, SealStep::kOriginalSealed);

  const std::vector<std::uint8_t> thumb = thumbnail.get();
  if (auto written = write_synced(package / kThumbnailFileName, thumb); !written) return fail(written.error());
  reached(context, SealStep::kThumbnailWritten);
  if (info->media_kind == media::kVideo && !is_placeholder_thumbnail(thumb)) {
    (void)write_synced(package / kPosterOkFileName, bytes_of(kPosterMarkerContent));
  }

  SealedFacts facts{
      .id = id,
      .filename = info->filename,
      .byte_size = digest->byte_count,
      .media_kind = info->media_kind,
      .mime_type = info->mime_type,
      .sha256 = digest->sha256_hex,
      .sealed_at = now_iso(),
      .collection = std::string(collection_name),
      .width = hints.width ? hints.width : info->width,
      .height = hints.height ? hints.height : info->height,
      .duration_seconds = hints.duration_seconds ? hints.duration_seconds : info->duration_seconds,
      .thumbnail_data_url = jpeg_data_url(thumb),
  };
  const auto zip = zip_package(package_records(facts));
  if (!zip) return fail(zip.error());
  const auto envelope = seal_envelope(*key, *zip);
  if (!envelope) return fail(envelope.error());
  if (auto written = write_synced(package / kPackageEnvelopeFileName, *envelope); !written) {
    return fail(written.error());
  }
  // Everything the catalogue will point at is on the device before it does: a power cut then leaves a complete
  // package or no entry for it.
  if (auto flushed = building->flush(); !flushed) return fail(flushed.error());
  // Read before the package counts as complete: whatever is saved from here on, filing sees.
  auto read = catalogue.get();
  if (!read) return fail(std::move(read.error()));
  reached(context, SealStep::kEnvelopeWritten);

  archive::Asset asset = new_asset(facts, std::string(collection_id), {}, origin);
  // A file sealed from the Archive's originals folder keeps its place, so a scan can find it again.
  if (archive && archive->originals_folder &&
      path_is_inside(std::filesystem::path(*archive->originals_folder), source)) {
    asset.source_path = utf8_lossy(source.native());
    asset.source_volume = volume_name(source);
  }
  auto filed = file_asset(context, root, *storage, collection_id, collection_name, archive, std::move(*read),
                          std::move(asset), *building);
  if (filed) building->filed();
  return filed;
}

Result<archive::Asset> seal_into_archive(const SealContext& context, const std::filesystem::path& root,
                                         const std::filesystem::path& source, std::string_view archive_id,
                                         const MediaHints& hints, std::optional<std::string_view> origin) {
  if (!is_safe_id(archive_id)) return fail(std::string(archive::kArchiveUnknownText));
  auto index = catalogue_heads(root);
  if (!index) return fail(std::move(index.error()));
  const auto archive = std::ranges::find(index->archives, archive_id, &archive::Archive::id);
  if (archive == index->archives.end()) return fail(std::string(archive::kArchiveUnknownText));
  const auto collection = std::ranges::find(index->collections, archive->collection_id, &archive::Collection::id);
  if (collection == index->collections.end()) return fail(std::string(archive::kCollectionNotInLibraryText));
  return seal_file(context, root, source, collection->id, collection->name, &*archive, hints, origin);
}

}  // namespace zd::seal
