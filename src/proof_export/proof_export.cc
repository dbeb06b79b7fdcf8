/*
 * Exports one catalogued asset as a signed proof file. export_proof finds the asset in a snapshot
 * of the index, decrypts its sealed original into a private temporary folder, and checks the
 * copy's digest against the sealed one before any dialog is shown. It then signs a manifest of the
 * copy with the key store's signing key, asks the user where to save, and hands the copy and the
 * signed record to the proof writer. The writer's own digest and length are compared once more, so
 * bytes that changed during the write are refused and the saved file is removed. proof_export_json
 * turns the result into the command's answer.
 */
#include "proof_export/proof_export.h"

#include <algorithm>

#include "anchor_verify/hash_forms.h"
#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "keys/signing_key.h"
#include "original/originals.h"
#include "platform/dialogs.h"
#include "proof_format/src/lib/writer.h"
#include "proof_format/src/sign/manifest.h"
#include "util/file_extension.h"
#include "util/temp_folder.h"

namespace zd {
namespace {

// Returned when the decrypted copy's digest differs from the catalogue's; nothing has been asked
// of the user yet.
constexpr std::string_view kChangedBeforeText =
    "The original no longer matches its seal, so a proof package cannot be made.";
// Returned when the writer read bytes of another digest or length than the checked copy; the saved
// file is removed first.
constexpr std::string_view kChangedWhileText = "The original no longer matches its seal, so no proof package was saved.";

// The signed record for the decrypted copy; the pending or confirmed anchor rides beside the signature.
Result<proof_format::ProofRecord> signed_record(KeyStore& store, const archive::Asset& asset,
                                                std::uint64_t media_len, std::string& owner_address) {
  // Each step stops at its first failure and passes its error up unchanged; owner_address is set
  // only after signing succeeds, so a failure leaves the caller's string as it was.
  auto key = signing_key_or_create(store);
  if (!key) return fail(std::move(key.error()));
  auto address = proof_format::signer_address(*key);
  if (!address) return fail(std::move(address.error()));
  // The manifest takes the sealed time, digest and MIME type from the catalogue, but the length
  // measured on the decrypted copy.
  auto manifest = proof_format::build_manifest(asset.sealed_at, media_len, asset.sha256, asset.mime_type, *address);
  if (!manifest) return fail(std::move(manifest.error()));
  auto record = proof_format::sign_manifest(*key, *manifest);
  if (!record) return fail(std::move(record.error()));
  owner_address = std::move(*address);
  return record;
}

// A build that names no proof page has no link to give.
std::string proof_link(std::string_view proof_page_url, std::string_view unlock_key) {
  if (proof_page_url.empty()) return {};
  return std::string(proof_page_url) + "#key=" + std::string(unlock_key);
}

}  // namespace

// Fails with the first failing step's error; answers nullopt only when the save dialog is
// cancelled.
Result<std::optional<ProofExport>> export_proof(KeyStore& store, Dialogs& dialogs, std::string_view asset_id,
                                                std::string_view proof_page_url,
                                                const proof_format::KeyDerivation& derivation) {
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  auto index = archive::snapshot_index(*root);
  if (!index) return fail(std::move(index.error()));
  // The lookup works on a snapshot, so the index is not held during the long work below; an
  // unknown id fails with the package-not-in-archive text.
  const auto asset = std::ranges::find(index->assets, asset_id, &archive::Asset::id);
  if (asset == index->assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));

  // A decrypted original of its own for this export, private on the shared /tmp, gone on every way out.
  auto folder = PrivateTempFolder::create("qvn-" + std::string(asset_id) + "-");
  if (!folder) return fail(std::move(folder.error()));
  const std::filesystem::path copy = folder->path() / "send.bin";
  // The caller's derivation is passed through, so its limits and progress callback apply to this
  // opening.
  auto opened = original::extract_original(store, *root, asset_id, copy, derivation);
  if (!opened) return fail(std::move(opened.error()));
  // Lowered so that a catalogue digest in upper-case hex still matches; the same lowered value
  // checks the writer's result later.
  const std::string sealed_digest = ascii_lower(asset->sha256);
  if (opened->media_sha256 != sealed_digest) return fail(std::string(kChangedBeforeText));
  std::error_code ec;
  // The length is measured on the copy rather than taken from the catalogue, so the manifest and
  // the final check both describe the bytes actually decrypted.
  const std::uint64_t media_len = std::filesystem::file_size(copy, ec);
  if (ec) return fail(system_error_text(ec));

  std::string owner_address;
  // Signing happens before the dialog, so a key or signing failure never shows a save prompt.
  auto record = signed_record(store, *asset, media_len, owner_address);
  if (!record) return fail(std::move(record.error()));

  // The default name swaps only the last extension: "clip.final.mov" becomes
  // "clip.final.qvrproof".
  auto chosen = pick_save_path(dialogs, "Send proof", with_last_extension_replaced(asset->filename, "qvrproof"),
                               "DizudaviZez proof", "qvrproof");
  if (!chosen) return fail(std::move(chosen.error()));
  // Cancelled: no error and no file, and the temporary copy still goes with its folder.
  if (!*chosen) return std::nullopt;
  const std::filesystem::path& target = **chosen;

  // The anchor reference is added only when it normalizes to a transaction hash, and it goes into
  // the record after signing, beside the signed manifest rather than inside it.
  if (asset->anchor_reference) {
    if (auto hash = anchor::normalize_tx_hash(*asset->anchor_reference)) (*record)["chain_tx_hash"] = *hash;
  }
  proof_format::WriteOptions options(asset->mime_type, asset->filename, asset->filename);
  options.proof = std::move(*record);
  // The writer puts the file in place only by its last rename: a failed write leaves the target as it was.
  auto written = proof_format::write_proof(copy, target, options);
  if (!written) return fail("The proof package could not be saved: " + written.error());
  // A mismatch means the copy changed between the check and the write; the target is removed,
  // ignoring any error, before the failure is returned.
  if (written->media_sha256 != sealed_digest || written->media_len != media_len) {
    std::filesystem::remove(target, ec);
    return fail(std::string(kChangedWhileText));
  }
  // opens_in_browser reports the writer's small flag; the tests see it true only below 26214400
  // bytes.
  return ProofExport{.path = utf8_lossy(target.native()),
                     .unlock_key = written->unlock_key,
                     .link = proof_link(proof_page_url, written->unlock_key),
                     .media_sha256 = written->media_sha256,
                     .opens_in_browser = written->small,
                     .owner_address = std::move(owner_address)};
}

// Keys are written in a fixed order, path through ownerAddress, which the tests read back with an
// order-keeping parser.
std::string proof_export_json(const ProofExport& exported) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("path");
  writer.string(exported.path);
  writer.key("unlockKey");
  writer.string(exported.unlock_key);
  writer.key("link");
  writer.string(exported.link);
  writer.key("mediaSha256");
  writer.string(exported.media_sha256);
  writer.key("opensInBrowser");
  writer.boolean(exported.opens_in_browser);
  writer.key("ownerAddress");
  writer.string(exported.owner_address);
  writer.end_object();
  return writer.take();
}

}  // namespace zd
