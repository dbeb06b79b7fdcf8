/*
 * Builds a sealed asset for tests as sealing leaves it: hashes the source, has seal_original
 * encrypt it into the asset's package folder, writes a fresh package key and an encrypted package
 * of not-anchored records, then files the asset in the catalogue. Each step runs only after the
 * one before succeeded; the first failure is returned as its error. The filed asset, with its
 * Archive and collection filled in, is the answer.
 */
#include "anchor_verify/testing/test_seal.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "archive/index_edit.h"
#include "archive/package_dirs.h"
#include "keys/secure_random.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "package/package_zip.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"
#include "util/timestamp.h"

namespace zd::anchor::testing {
namespace {

// The three records share id, filename, sha256 and sealedAt; certificate and receipt carry a null
// anchorReference, which marks the seal as not anchored, and the manifest adds fixed test values
// such as durationSeconds 12.5 and a null width.
PackageRecords not_anchored_records(const archive::Asset& asset) {
  const nlohmann::json common = {
      {"id", asset.id}, {"filename", asset.filename}, {"sha256", asset.sha256}, {"sealedAt", asset.sealed_at}};
  PackageRecords records;
  records.manifest = common;
  records.manifest["byteSize"] = asset.byte_size;
  records.manifest["durationSeconds"] = 12.5;
  records.manifest["width"] = nullptr;
  records.manifest["note"] = "This seal records the file digest.";
  records.certificate = common;
  records.certificate["sealStatus"] = asset.seal_status;
  records.certificate["anchorReference"] = nullptr;
  records.receipt = common;
  records.receipt["relay"] = "anchor-relay";
  records.receipt["sealStatus"] = asset.seal_status;
  records.receipt["anchorReference"] = nullptr;
  return records;
}

}  // namespace

Result<archive::Asset> write_test_seal(KeyStore& store, const std::filesystem::path& root, const std::string& id,
                                       const std::filesystem::path& source) {
  // One pass gives both the byte count and the hex digest; the digest is also handed to
  // seal_original as expected_sha256.
  const auto digest = sha256_file(source);
  if (!digest) return fail(digest.error());
  archive::Asset asset;
  asset.id = id;
  asset.filename = source.filename().string();
  asset.byte_size = digest->byte_count;
  asset.media_kind = "video";
  asset.mime_type = "application/octet-stream";
  asset.sha256 = digest->sha256_hex;
  asset.sealed_at = now_iso();
  asset.seal_status = "sealed-local";

  const auto folder = archive::default_package_dir(root, id);
  if (!folder) return fail(folder.error());
  {
    // ORIGINAL_LOCK is held only around seal_original, not over the package or catalogue writes.
    const std::lock_guard lock(original::ORIGINAL_LOCK);
    const auto sealed = original::seal_original(store, *folder,
                                                original::SealRequest{.asset_id = id,
                                                                      .source = source,
                                                                      .mime_type = asset.mime_type,
                                                                      .filename = asset.filename,
                                                                      .expected_sha256 = asset.sha256});
    if (!sealed) return fail(sealed.error());
  }
  // 32 random bytes become the package key, stored in the folder by write_package_key and used to
  // seal the zipped records.
  const auto key = secure_random_bytes(32);
  if (!key) return fail("No random package key.");
  if (auto written = write_package_key(*folder, *key); !written) return fail(written.error());
  const auto zip = zip_package(not_anchored_records(asset));
  if (!zip) return fail(zip.error());
  const auto envelope = seal_envelope(*key, *zip);
  if (!envelope) return fail(envelope.error());
  // The envelope goes in with write_atomic under the package envelope file name.
  if (auto written = write_atomic(*folder / kPackageEnvelopeFileName, *envelope); !written)
    return fail(written.error());

  // The edit captures asset by reference, so the Archive and collection set inside are in the
  // asset it answers.
  return archive::edit_index(root, [&](archive::ArchiveIndex& index) -> Result<archive::Edited<archive::Asset>> {
    // Takes the first Archive named exactly "Welcome"; without one the edit fails and the asset is
    // not filed.
    const auto welcome = std::ranges::find(index.archives, std::string("Welcome"), &archive::Archive::name);
    if (welcome == index.archives.end()) return fail("The catalogue has no Archive \"Welcome\".");
    asset.archive_id = welcome->id;
    asset.collection_id = welcome->collection_id;
    archive::insert_asset_front(index.assets, asset);
    return archive::Edited<archive::Asset>{asset};
  });
}

}  // namespace zd::anchor::testing
