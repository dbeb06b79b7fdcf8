/*
 * Builds what a seal's anchoring sends and signs. The manifest is made from the asset's catalogue
 * values and the signer's address. `make_anchor_payload` signs it with a given key, taking the
 * hash and signature from the signed record and the manifest text from canonical JSON.
 * `anchor_payload_json` writes that payload as one JSON object. `anchor_manifest_json` builds the
 * same manifest for a digest the caller supplies, with the key taken from the key store.
 */
#include "anchor_verify/anchor_payload.h"

#include "json/json_writer.h"
#include "proof_format/src/lib/canonical_json.h"
#include "proof_format/src/sign/manifest.h"

namespace zd::anchor {
namespace {

// The manifest that anchoring signs: the seal's catalogue values, `media_digest` and the signer.
Result<proof_format::ProofManifest> asset_manifest(const archive::Asset& asset, std::string_view media_digest,
                                                   std::string_view owner_address) {
  // The sealing time, size and mime type come from the catalogue; only the digest and the signer
  // come from the caller.
  return proof_format::build_manifest(asset.sealed_at, asset.byte_size, media_digest, asset.mime_type, owner_address);
}

std::string text_member(const proof_format::ProofRecord& record, const char* key) {
  const auto found = record.find(key);
  // A member that is missing or not a string yields an empty string rather than a failure.
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

// The key order follows the call order. All members are strings except `byteSize`, which is
// written as an unsigned integer.
std::string anchor_payload_json(const AnchorPayload& payload) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("assetHash");
  writer.string(payload.asset_hash);
  writer.key("manifestHash");
  writer.string(payload.manifest_hash);
  writer.key("manifest");
  writer.string(payload.manifest);
  writer.key("ownerSignature");
  writer.string(payload.owner_signature);
  writer.key("ownerAddress");
  writer.string(payload.owner_address);
  writer.key("packageId");
  writer.string(payload.package_id);
  writer.key("sealedAt");
  writer.string(payload.sealed_at);
  writer.key("mediaKind");
  writer.string(payload.media_kind);
  writer.key("byteSize");
  writer.unsigned_integer(payload.byte_size);
  writer.end_object();
  return writer.take();
}

Result<AnchorPayload> make_anchor_payload(const archive::Asset& asset, const SigningKeyBytes& key) {
  auto address = proof_format::signer_address(key);
  if (!address) return fail(address.error());
  // The catalogue's digest stands in as the media digest here, so no file is hashed.
  auto manifest = asset_manifest(asset, asset.sha256, *address);
  if (!manifest) return fail(manifest.error());
  auto record = proof_format::sign_manifest(key, *manifest);
  if (!record) return fail(record.error());
  // This is the text of the manifest that was just signed, so its hash and the signature match the
  // payload.
  auto text = proof_format::canonical_json(*manifest);
  if (!text) return fail(text.error());

  AnchorPayload payload;
  payload.asset_hash = asset.sha256;
  payload.manifest_hash = text_member(*record, "manifest_hash");
  payload.manifest = std::move(*text);
  payload.owner_signature = text_member(*record, "owner_signature");
  payload.owner_address = std::move(*address);
  payload.package_id = asset.id;
  payload.sealed_at = asset.sealed_at;
  payload.media_kind = asset.media_kind;
  payload.byte_size = asset.byte_size;
  return payload;
}

std::optional<std::string> anchor_manifest_json(const archive::Asset& asset, std::string_view media_digest,
                                                KeyStore& key_store) {
  // Every failure in this function collapses to nullopt and drops its message.
  const auto key = signing_key_or_create(key_store);
  if (!key) return std::nullopt;
  const auto address = proof_format::signer_address(*key);
  if (!address) return std::nullopt;
  // The digest comes from the caller, so the resulting manifest can differ from the one
  // `make_anchor_payload` signs for the same asset.
  const auto manifest = asset_manifest(asset, media_digest, *address);
  if (!manifest) return std::nullopt;
  auto text = proof_format::canonical_json(*manifest);
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace zd::anchor
