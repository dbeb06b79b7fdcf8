/*
 * Tests how an anchor payload is built and written. The fixed test asset and device key let a
 * payload be made twice and compared, its manifest checked against the exact expected canonical
 * text, and its signature checked by the proof checker's report. The anchor_manifest_json tests
 * run against a scripted key store that starts empty. They show that the call makes and stores a
 * key, and that its manifest equals the payload's for the same key. They also show that a failing
 * key read or a digest that is not SHA-256 gives nothing.
 */
#include "anchor_verify/anchor_payload.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "keys/scripted_key_store.h"
#include "keys/signing_key_items.h"
#include "proof_format/src/sign/verify_report.h"

namespace zd::anchor {
namespace {

using testing::KeyStoreCall;
using testing::ScriptedKeyStore;

// The key store account under which anchor_manifest_json stores a newly made device key. The tests
// read it back or make its read fail through this name.
const std::string kCurrentAccount(kCurrentSigningAccount);

archive::Asset sealed_asset() {
  archive::Asset asset;
  asset.id = "6f1c2d3e-0000-4000-8000-000000000001";
  asset.filename = "clip.mov";
  asset.byte_size = 1'234'567;
  asset.media_kind = "video";
  asset.mime_type = "application/octet-stream";
  // As stored: the payload copies it unchanged, the manifest holds its normal form.
  asset.sha256 = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  // The manifest's captured_at keeps only whole seconds of this value, giving
  // "2026-12-14T19:35:56Z", while the payload's sealed_at copies it with its milliseconds.
  asset.sealed_at = "2026-12-14T19:35:56.123Z";
  asset.seal_status = "sealed-local";
  return asset;
}

// A fixed key whose only set byte is the last one. Each call signs with the same key, so the
// signer address and the two payloads compared below are repeatable.
SigningKeyBytes test_key() {
  SigningKeyBytes key{};
  key[31] = 7;
  return key;
}

// Hashes the manifest text on its own, so that the payload's manifest_hash is checked against a
// digest made outside the code under test.
std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return to_hex(digest);
}

TEST(AnchorPayload, IsWrittenInKeyOrder) {
  const AnchorPayload payload{
      "a", "b", R"({"v":1})", "0xs", "0xo", "id", "2026-12-14T19:35:56.123Z", "video", 18'446'744'073'709'551'615u};
  EXPECT_EQ(anchor_payload_json(payload),
            R"({"assetHash":"a","manifestHash":"b","manifest":"{\"v\":1}","ownerSignature":"0xs","ownerAddress":"0xo",)"
            R"("packageId":"id","sealedAt":"2026-12-14T19:35:56.123Z","mediaKind":"video",)"
            R"("byteSize":18446744073709551615})");
}

TEST(AnchorPayload, SignsTheCatalogueValues) {
  const archive::Asset asset = sealed_asset();
  const auto payload = make_anchor_payload(asset, test_key());
  ASSERT_TRUE(payload) << payload.error();
  const std::string address = proof_format::signer_address(test_key()).value();

  EXPECT_EQ(payload->asset_hash, asset.sha256);
  EXPECT_EQ(payload->package_id, asset.id);
  EXPECT_EQ(payload->sealed_at, asset.sealed_at);
  EXPECT_EQ(payload->media_kind, "video");
  EXPECT_EQ(payload->byte_size, asset.byte_size);
  EXPECT_EQ(payload->owner_address, address);
  // The manifest keys are in alphabetical order. media_len is the asset's byte_size, media_sha256
  // is the stored digest in lowercase, and the mime type is copied even when it is the generic
  // octet-stream.
  EXPECT_EQ(payload->manifest,
            R"({"captured_at":"2026-12-14T19:35:56Z","device_key_class":"desktop-keychain","media_len":1234567,)"
            R"("media_sha256":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",)"
            R"("mime":"application/octet-stream","owner_address":")" +
                address + R"(","v":1})");
  EXPECT_EQ(payload->manifest_hash, sha256_hex(payload->manifest));

  // The proof checker recovers the signer from the record the payload's values make.
  nlohmann::json record = {{"manifest", nlohmann::json::parse(payload->manifest)},
                           {"manifest_hash", payload->manifest_hash},
                           {"owner_signature", payload->owner_signature},
                           {"v", 1}};
  // rows[1] is the report's signature row. It is confirmed only when the signature recovers to the
  // key's address.
  const auto rows = proof_format::verify_report({{"proof", record}}, std::nullopt);
  EXPECT_EQ(rows[1], (proof_format::CheckRow{"Signature", "confirmed", "Signature recovers to " + address + "."}));

  // The same seal and key sign the same manifest again.
  const auto again = make_anchor_payload(asset, test_key());
  ASSERT_TRUE(again);
  EXPECT_EQ(anchor_payload_json(*again), anchor_payload_json(*payload));
}

TEST(AnchorPayload, ACatalogueDigestThatIsNotSha256IsRefused) {
  archive::Asset asset = sealed_asset();
  // The digits are hexadecimal, but with the "0x" prefix the stored digest is refused rather than
  // normalised, so nothing is signed.
  asset.sha256 = "0x" + std::string(64, 'a');
  EXPECT_EQ(make_anchor_payload(asset, test_key()), std::unexpected(std::string("The media digest is not SHA-256.")));
}

TEST(AnchorManifestJson, MakesTheKeyAndMatchesThePayload) {
  ScriptedKeyStore store;
  const archive::Asset asset = sealed_asset();
  // The digest is given in lowercase while the asset stores it in uppercase. The manifest still
  // matches the payload's, because the manifest holds the digest's normal form.
  const auto text =
      anchor_manifest_json(asset, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", store);
  ASSERT_TRUE(text);
  // The store started empty, so the key used must be the one the call just made and wrote under
  // the current account. It has 32 bytes.
  const auto stored = store.item(kCurrentAccount);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->data.size(), 32u);
  SigningKeyBytes key{};
  std::ranges::copy(stored->data, key.begin());
  EXPECT_EQ(*text, make_anchor_payload(asset, key).value().manifest);
}

TEST(AnchorManifestJson, AnyFailureGivesNothing) {
  ScriptedKeyStore failing;
  // Only the key read fails here, and the digest is well formed, so the nothing answered comes
  // from the key store alone.
  failing.fail(KeyStoreCall::kRead, kCurrentAccount, kKeychainNotAvailable);
  EXPECT_EQ(anchor_manifest_json(sealed_asset(), std::string(64, 'a'), failing), std::nullopt);

  ScriptedKeyStore store;
  // With a working store, a digest that is not 64 hexadecimal digits alone still gives nothing.
  EXPECT_EQ(anchor_manifest_json(sealed_asset(), "not a digest", store), std::nullopt);
}

}  // namespace
}  // namespace zd::anchor
