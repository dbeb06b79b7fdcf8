/*
 * Records an anchor reference for one sealed asset in its package and then in the catalogue. The
 * id and reference are checked first, without any lock or file access. Under ANCHOR_LOCK the
 * package folder is located through a catalogue snapshot and opened as the program's own, and all
 * three records are read and checked. Then the certificate and receipt get the new status and
 * reference, the package is resealed, and only then is the catalogue entry edited. This order
 * means a refused input or a failed reseal leaves both the package and the catalogue unchanged.
 */
#include "anchor_verify/anchor_record.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/hash_forms.h"
#include "archive/assets_folder.h"
#include "archive/index_edit.h"
#include "archive/package_dirs.h"
#include "archive/records.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_zip.h"
#include "util/folder_below.h"
#include "util/safe_id.h"

namespace zd::anchor {

std::mutex ANCHOR_LOCK;

namespace {

// A certificate or receipt that holds anchor state: an object, or null standing for an empty one.
Result<nlohmann::json> anchor_record_json(const PackageZip& zip, std::string_view entry) {
  // An entry that is missing or is not JSON fails here with the package reader's own error.
  auto value = zip.json(entry);
  if (!value) return fail(std::move(value.error()));
  // A null record becomes an empty object, so after the update it holds only the two anchor keys.
  if (value->is_null()) return nlohmann::json::object();
  // An array, string, number or boolean cannot take the anchor keys, so it is refused with the
  // entry's name in the message.
  if (!value->is_object()) return fail("This package has no valid " + std::string(entry) + ".");
  return std::move(*value);
}

// Overwrites the two keys, or adds them when absent, and leaves every other key in the record as
// it was.
void set_anchor_state(nlohmann::json& record, std::string_view status, const std::string& reference) {
  record[std::string(kSealStatusKey)] = status;
  record[std::string(kAnchorReferenceKey)] = reference;
}

}  // namespace

Result<archive::Asset> record_anchor(const std::filesystem::path& root, std::string_view asset_id,
                                     std::string_view reference, std::optional<std::uint64_t> block_number) {
  // An unsafe id gets the same answer as an absent package. It is refused before any catalogue is
  // read or created.
  if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
  // Accepts blanks at the ends, one "0x" prefix in either case and digits in any case. It answers
  // the "0x" form with 64 lowercase digits, which is stored in all three places.
  const auto hash = normalize_tx_hash(reference);
  if (!hash) return fail(hash.error());

  // The lock is taken only after the checks that need no files, so refused input never waits on
  // another caller.
  std::lock_guard anchor_lock(ANCHOR_LOCK);
  const auto index = archive::snapshot_index(root);
  if (!index) return fail(index.error());
  // An asset missing from the catalogue is still looked for at its default folder, so the package
  // can be found here even when the catalogue edit later refuses it.
  const auto located = archive::package_dir_in_index(root, *index, asset_id);
  if (!located) return fail(located.error());
  // Read and resealed through the package folder opened as the program's own: never through a link or into a mount.
  // A missing one answers as opening the package does.
  const auto package = archive::open_package_folder(root, *located);
  if (!package) return fail(package.error());
  // When the folder was opened as a handle, the package is read and resealed through that handle
  // rather than by path. Otherwise the located path is used.
  const std::filesystem::path folder = package->valid() ? path_in_open_folder(package->get(), "") : *located;

  const auto zip = open_package(folder);
  if (!zip) return fail(zip.error());
  const PackageZip entries(*zip);
  PackageRecords records;
  // The manifest is read only so it can be carried into the reseal unchanged. A manifest that is
  // not JSON stops the call here, before the certificate is read.
  auto manifest = entries.json(kManifestEntry);
  if (!manifest) return fail(std::move(manifest.error()));
  records.manifest = std::move(*manifest);
  auto certificate = anchor_record_json(entries, kCertificateEntry);
  if (!certificate) return fail(std::move(certificate.error()));
  records.certificate = std::move(*certificate);
  auto receipt = anchor_record_json(entries, kReceiptEntry);
  if (!receipt) return fail(std::move(receipt.error()));
  records.receipt = std::move(*receipt);

  // No block and block 0 both mean pending. For example, block 4242 gives anchored-polygon, and a
  // later call with no block sets the status back to sealed-local.
  const std::string_view status = block_number.value_or(0) != 0 ? archive::kAnchoredPolygon : archive::kSealedLocal;
  set_anchor_state(records.certificate, status, *hash);
  set_anchor_state(records.receipt, status, *hash);
  // A failed reseal, such as a full disk, returns before the catalogue is edited.
  if (auto resealed = reseal_package(folder, records); !resealed) return fail(std::move(resealed.error()));

  // If the asset has left the catalogue, the edit is refused. By then the package has already been
  // resealed with the new state.
  return archive::edit_index(root, [&](archive::ArchiveIndex& catalogue) -> Result<archive::Edited<archive::Asset>> {
    const auto asset = std::ranges::find(catalogue.assets, asset_id, &archive::Asset::id);
    if (asset == catalogue.assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
    asset->anchor_reference = *hash;
    asset->seal_status = std::string(status);
    // The updated asset is the call's answer. It equals what the catalogue now holds.
    return archive::Edited<archive::Asset>{*asset};
  });
}

}  // namespace zd::anchor
