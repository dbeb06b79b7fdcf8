/*
 * Carries an asset from the Archive's catalogue through the two anchor steps. sign_anchor_payload
 * looks the asset up, requires its sealed original file to exist and signs a payload with the
 * device key. verify_anchor acts only on a pending seal. It decrypts the original to recompute its
 * digest, compares that with the catalogue's digest, asks the relay through confirm_with_relay and
 * writes a confirmation with record_anchor. Each step reads a fresh index snapshot, so the
 * catalogue's state at call time decides what happens.
 */
#include "anchor_verify/anchor_steps.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/anchor_record.h"
#include "anchor_verify/hash_forms.h"
#include "anchor_verify/relay_check.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/ascii.h"
#include "keys/signing_key.h"
#include "original/original_texts.h"
#include "original/originals.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"

namespace zd::anchor {
namespace {

// Reads of the original go through a buffer this large; the media chunks themselves are read whole.
constexpr std::size_t kOriginalReadBufferBytes = 1024 * 1024;

// Reads a new snapshot of the index on every call and moves the matching asset out of it. An id
// absent from the catalogue gives kPackageNotInArchiveText; with duplicate ids the first match
// wins.
Result<archive::Asset> catalogue_asset(const std::filesystem::path& root, std::string_view asset_id) {
  auto index = archive::snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  const auto asset = std::ranges::find(index->assets, asset_id, &archive::Asset::id);
  if (asset == index->assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
  return std::move(*asset);
}

// Whether a regular file stands at the path, links followed.
bool regular_file_at(const std::filesystem::path& path) {
  // The error_code overload keeps a missing or unreadable path from throwing, and any error reads
  // as no file.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// Pending means a reference that normalizes to a transaction hash and a status other than
// kAnchoredPolygon. A reference that fails to normalize leaves the asset not pending, which lets
// verify_anchor call value() on it later.
bool is_pending(const archive::Asset& asset) {
  return asset.anchor_reference && normalize_tx_hash(*asset.anchor_reference) && asset.seal_status != archive::kAnchoredPolygon;
}

// The digest of the asset's decrypted original, after the whole proof file has passed its checks. Nothing of the
// original is written anywhere.
Result<std::string> original_digest(KeyStore& store, const std::filesystem::path& root, const archive::Asset& asset,
                                    const proof_format::KeyDerivation& derivation) {
  const auto proof = original::original_proof_path(root, asset.id);
  if (!proof) return fail(proof.error());
  if (!regular_file_at(*proof)) return fail(std::string(original::kOriginalNotInArchiveText));
  const auto unlock_key = original::open_asset_original_key(store, root, asset.id);
  if (!unlock_key) return fail(unlock_key.error());
  const auto file = proof_format::open_file(*proof, O_RDONLY);
  if (!file) return fail(file.error());
  proof_format::FileSource source(file->get(), kOriginalReadBufferBytes);
  const auto opened = proof_format::read_proof(source, *unlock_key, nullptr, derivation);
  if (!opened) return fail(proof_format::proof_error_text(opened.error()));
  // Lowercased so that it compares equal to normalize_digest's form of the catalogue value.
  return ascii_lower(opened->media_sha256);
}

}  // namespace

Result<AnchorPayload> sign_anchor_payload(KeyStore& store, const std::filesystem::path& root,
                                          std::string_view asset_id) {
  const auto asset = catalogue_asset(root, asset_id);
  if (!asset) return fail(asset.error());
  const auto proof = original::original_proof_path(root, asset->id);
  // A missing path and a path that is not a regular file both give kNoOriginalToAnchor, before any
  // key is made.
  if (!proof || !regular_file_at(*proof)) return fail(std::string(kNoOriginalToAnchor));
  const auto key = signing_key_or_create(store);
  if (!key) return fail(key.error());
  return make_anchor_payload(*asset, *key);
}

Result<archive::Asset> verify_anchor(KeyStore& store, const RelaySettings& settings, const std::filesystem::path& root,
                                     std::string_view asset_id, std::string_view access_token,
                                     const proof_format::KeyDerivation& derivation) {
  auto asset = catalogue_asset(root, asset_id);
  if (!asset) return fail(asset.error());
  if (!is_pending(*asset)) return asset;
  // Cannot fail, because is_pending has already checked that the reference normalizes.
  const std::string hash = normalize_tx_hash(*asset->anchor_reference).value();

  const auto digest = original_digest(store, root, *asset, derivation);
  if (!digest) return fail(digest.error());
  const auto catalogue_digest = normalize_digest(asset->sha256);
  // A catalogue digest that does not normalize also counts as a mismatch, and the relay is never
  // asked.
  if (!catalogue_digest || *catalogue_digest != *digest) return fail(std::string(kOriginalNoLongerMatches));

  const auto accepted = confirm_with_relay(settings, access_token, *asset, hash, *digest, store);
  if (!accepted) return fail(accepted.error());
  // When there is nothing to confirm yet (no relay, no token, an unconfirmed answer), the asset
  // comes back as it was read and nothing is written.
  if (!*accepted) return asset;
  return record_anchor(root, asset_id, (*accepted)->transaction_hash, (*accepted)->block_number);
}

}  // namespace zd::anchor
