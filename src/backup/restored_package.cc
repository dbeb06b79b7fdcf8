/*
 * Restored backup packages are reset so they claim no anchor. prepare_restored_asset reads the
 * manifest's digest and then clears the asset's seal, anchor, local path and stored thumbnail,
 * trims its filename and sets its origin. reset_package_anchor strips anchor-like keys from the
 * manifest, certificate and receipt, marks the latter two sealed locally, and re-zips all three.
 * Both pass on any error from PackageZip::json.
 */
#include "backup/restored_package.h"

#include <string>

#include "archive/records.h"
#include "base/ascii.h"
#include "package/package_entries.h"
#include "package/package_format.h"
#include "package/package_zip.h"

namespace zd::backup {
namespace {

constexpr std::string_view kImportedFilename = "imported";

// Requires exactly 64 lowercase hex characters, so callers lowercase first.
bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Keeps the last segment that is neither empty nor ".": "a/b/./" gives "b", while "", "/" or
// "x/.." give "imported".
std::string last_name_part(std::string_view path) {
  std::string_view last;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const auto part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") last = part;
    start = slash + 1;
  }
  if (last.empty() || last == "..") return std::string(kImportedFilename);
  return std::string(last);
}

// Matching ignores case. "anchorReference" matches, so that key is stripped along with the others.
bool claims_anchor(const std::string& key) {
  const std::string lower = ascii_lower(key);
  return lower == "sealstatus" || lower.find("anchor") != std::string::npos ||
         lower.find("chain_tx") != std::string::npos || lower.find("chaintx") != std::string::npos ||
         lower.find("txhash") != std::string::npos;
}

void remove_anchor_claims(nlohmann::json& record) {
  if (!record.is_object()) return;
  for (auto entry = record.begin(); entry != record.end();) {
    // erase returns the next iterator, so the loop advances only on kept keys and skips none.
    entry = claims_anchor(entry.key()) ? record.erase(entry) : std::next(entry);
  }
}

// A null record becomes an empty object. Any other non-object fails.
Status mark_sealed_local(nlohmann::json& record) {
  if (record.is_null()) record = nlohmann::json::object();
  if (!record.is_object()) return fail("The package records could not be read.");
  record["sealStatus"] = archive::kSealedLocal;
  record["anchorReference"] = nullptr;
  return {};
}

}  // namespace

Status prepare_restored_asset(archive::Asset& asset, const PackageZip& zip, std::string_view origin) {
  auto manifest = zip.json(kManifestEntry);
  if (!manifest) return fail(std::move(manifest.error()));
  // find is used only on objects, so a non-object manifest falls through to the same failure.
  const auto digest = manifest->is_object() ? manifest->find("sha256") : manifest->end();
  if (digest == manifest->end() || !digest->is_string()) return fail("The package has no valid digest.");
  std::string sha256 = ascii_lower(digest->get_ref<const std::string&>());
  if (!is_lower_hex_digest(sha256)) return fail("The package has no valid digest.");

  asset.sha256 = std::move(sha256);
  asset.seal_status = archive::kSealedLocal;
  asset.anchor_reference.reset();
  asset.local_path.reset();
  // Its thumbnail travels inline; a stored version names a file of another Archive's store.
  asset.stored_thumbnail.reset();
  // The filename is reduced to its final segment, so no directory part survives.
  asset.filename = last_name_part(asset.filename);
  asset.origin = std::string(origin);
  return {};
}

Result<std::vector<std::uint8_t>> reset_package_anchor(const PackageZip& zip) {
  PackageRecords records;
  for (auto [name, record] :
       {std::pair{kManifestEntry, &records.manifest}, std::pair{kCertificateEntry, &records.certificate},
        std::pair{kReceiptEntry, &records.receipt}}) {
    // The first entry that cannot be read stops the whole reset before anything is zipped.
    auto value = zip.json(name);
    if (!value) return fail(std::move(value.error()));
    *record = std::move(*value);
    remove_anchor_claims(*record);
  }
  // The manifest is only stripped; only certificate and receipt get a seal status.
  if (auto marked = mark_sealed_local(records.certificate); !marked) return fail(marked.error());
  if (auto marked = mark_sealed_local(records.receipt); !marked) return fail(marked.error());
  return zip_package(records);
}

}  // namespace zd::backup
