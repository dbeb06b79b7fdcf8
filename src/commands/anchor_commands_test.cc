#include "commands/anchor_commands.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "anchor_verify/testing/relay_stand_in.h"
#include "anchor_verify/verify_request.h"
#include "archive/index_edit.h"
#include "archive/record_writer.h"
#include "base/hex.h"
#include "commands/testing/anchor_fixture.h"
#include "config/core_settings.h"
#include "keys/signing_key_replacement.h"
#include "proof_format/src/sign/verify_report.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using anchor::testing::confirmed_body;
using anchor::testing::ScriptedAnswer;
using zd::testing::AnchorFixture;
using zd::testing::read_file;

constexpr std::string_view kId = "3f0c9a4e-2b1d-4e6f-9a8b-7c6d5e4f3a21";
constexpr std::string_view kOtherId = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";
const std::string kDigits = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string kHash = "0x" + kDigits;

std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return to_hex(digest);
}

nlohmann::ordered_json parsed(const Result<std::string>& answer) {
  EXPECT_TRUE(answer) << answer.error();
  return answer ? nlohmann::ordered_json::parse(*answer) : nlohmann::ordered_json();
}

nlohmann::json args(std::string_view id, std::string_view key, std::string_view value) {
  return {{"assetId", id}, {std::string(key), value}};
}

class AnchorCommands : public ::testing::Test {
 protected:
  Result<std::string> verify(std::string_view id, std::string_view token = "session-token") {
    return anchor_.call("verify_anchor", args(id, "accessToken", token));
  }
  Result<std::string> record_pending(std::string_view id, std::string_view reference) {
    return anchor_.call("record_pending_anchor", args(id, "reference", reference));
  }
  std::string answer_of(std::string_view id) { return archive::answer_json(anchor_.catalogue_asset(id)); }
  std::string envelope(std::string_view id) { return read_file(anchor_.package(id) / "package.qvn"); }

  // The anchor state in certificate, receipt and catalogue: all three must agree.
  void expect_state(std::string_view id, std::string_view status, const std::string& reference) {
    for (const char* name : {"certificate.json", "receipt.json"}) {
      EXPECT_EQ(anchor_.entry(id, name).at("sealStatus"), status) << name;
      EXPECT_EQ(anchor_.entry(id, name).at("anchorReference"), reference) << name;
    }
    EXPECT_EQ(anchor_.catalogue_asset(id).seal_status, status);
    EXPECT_EQ(anchor_.catalogue_asset(id).anchor_reference, reference);
  }

  AnchorFixture anchor_;
};

TEST_F(AnchorCommands, ThePayloadIsSignedByTheKeyringKeyAndWritesNothing) {
  const auto asset = anchor_.seal(std::string(kId), "a short film");
  const std::string index_before = read_file(anchor_.root() / "index.json");
  const std::string envelope_before = envelope(kId);

  const auto payload = parsed(anchor_.call("sign_anchor_payload", {{"assetId", kId}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"assetHash", "manifestHash", "manifest", "ownerSignature", "ownerAddress",
                                            "packageId", "sealedAt", "mediaKind", "byteSize"}));
  const std::string address = signing_key_status(anchor_.program.app().key_store).value().value().address;
  EXPECT_EQ(payload["ownerAddress"], address);
  EXPECT_EQ(payload["assetHash"], asset.sha256);
  EXPECT_EQ(payload["packageId"], kId);
  EXPECT_EQ(payload["sealedAt"], asset.sealed_at);
  EXPECT_EQ(payload["mediaKind"], "video");
  EXPECT_EQ(payload["byteSize"], 12);
  const std::string manifest = payload["manifest"];
  EXPECT_EQ(payload["manifestHash"], sha256_hex(manifest));
  EXPECT_EQ(nlohmann::json::parse(manifest).at("media_sha256"), asset.sha256);

  const nlohmann::json record = {{"manifest", nlohmann::json::parse(manifest)},
                                 {"manifest_hash", payload["manifestHash"]},
                                 {"owner_signature", payload["ownerSignature"]},
                                 {"v", 1}};
  const auto rows = proof_format::verify_report({{"proof", record}}, std::nullopt);
  EXPECT_EQ(rows[1], (proof_format::CheckRow{"Signature", "confirmed", "Signature recovers to " + address + "."}));

  // The same seal and key sign the same manifest again; nothing in the Archive changed.
  const auto again = parsed(anchor_.call("sign_anchor_payload", {{"assetId", kId}}));
  EXPECT_EQ(again["manifest"], payload["manifest"]);
  EXPECT_EQ(again["manifestHash"], payload["manifestHash"]);
  EXPECT_EQ(read_file(anchor_.root() / "index.json"), index_before);
  EXPECT_EQ(envelope(kId), envelope_before);
}

TEST_F(AnchorCommands, APayloadNeedsTheSealedOriginalInPlace) {
  anchor_.seal(std::string(kId), "a short film");
  const auto original = anchor_.package(kId) / "original.qvrproof";
  const std::string missing = "The original file is not in this Archive, so it cannot be anchored.";
  std::filesystem::rename(original, anchor_.package(kId) / "elsewhere");
  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", kId}}), fail(missing));
  std::filesystem::create_directory(original);
  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", kId}}), fail(missing));
  // A link to the file counts as the file.
  std::filesystem::remove(original);
  std::filesystem::create_symlink(anchor_.package(kId) / "elsewhere", original);
  EXPECT_TRUE(anchor_.call("sign_anchor_payload", {{"assetId", kId}}));

  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", kOtherId}}), fail("The package is not in this Archive."));
}

// The road of the pages: sign, the relay's pending reference, then its confirmation.
TEST_F(AnchorCommands, PendingThenConfirmedInCertificateReceiptAndCatalogue) {
  const auto asset = anchor_.seal(std::string(kId), "a short film");
  const auto payload = parsed(anchor_.call("sign_anchor_payload", {{"assetId", kId}}));

  std::string upper = kDigits;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto pending = record_pending(kId, " 0X" + upper + "\n");
  ASSERT_TRUE(pending) << pending.error();
  EXPECT_EQ(*pending, answer_of(kId));
  expect_state(kId, "sealed-local", kHash);

  anchor_.relay.answer({.status = 201, .body = confirmed_body(kHash, asset.sha256, 4242, 12)});
  const auto confirmed = verify(kId, "  session-token\t");
  ASSERT_TRUE(confirmed) << confirmed.error();
  EXPECT_EQ(*confirmed, answer_of(kId));
  expect_state(kId, "anchored-polygon", kHash);

  const auto requests = anchor_.relay.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/functions/v1/qvd-anchor");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer session-token");
  EXPECT_EQ(requests[0].header("apikey"), std::string(anchor::testing::kPublishableKey));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  anchor::AnchorVerifyRequest expected{.manifest = payload["manifest"].get<std::string>(),
                                       .package_id = std::string(kId),
                                       .sha256 = asset.sha256,
                                       .transaction_hash = kHash};
  EXPECT_EQ(requests[0].body, anchor::anchor_verify_request_json(expected));

  // Confirmed stays confirmed without asking again; a new pending reference sets it back.
  EXPECT_EQ(verify(kId), answer_of(kId));
  EXPECT_EQ(anchor_.relay.requests().size(), 1u);
  const std::string other = "0x" + std::string(64, 'd');
  ASSERT_TRUE(record_pending(kId, other));
  expect_state(kId, "sealed-local", other);
}

TEST_F(AnchorCommands, AnAnswerThatDoesNotConfirmChangesNothing) {
  const auto asset = anchor_.seal(std::string(kId), "a short film");
  ASSERT_TRUE(record_pending(kId, kHash));
  const std::string unchanged = answer_of(kId);
  const std::string index_before = read_file(anchor_.root() / "index.json");
  const std::string envelope_before = envelope(kId);
  const std::string passing = confirmed_body(kHash, asset.sha256);
  const struct {
    const char* what;
    ScriptedAnswer answer;
  } cases[] = {
      {"not deep enough", {.body = confirmed_body(kHash, asset.sha256, 42, 11)}},
      {"another file", {.body = confirmed_body(kHash, std::string(64, 'f'))}},
      {"another transaction", {.body = confirmed_body("0x" + std::string(64, '1'), asset.sha256)}},
      {"redirect", {.status = 302, .body = passing, .headers = {{"Location", "https://elsewhere.test/"}}}},
      {"server error", {.status = 500, .body = passing}},
      {"not json", {.body = "anchored"}},
      {"too slow", {.body = passing, .before_headers = 3s}},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    anchor_.relay.answer(c.answer);
    EXPECT_EQ(verify(kId), unchanged) << c.what;
    EXPECT_EQ(anchor_.relay.requests().size(), ++sent) << c.what;
  }
  EXPECT_EQ(read_file(anchor_.root() / "index.json"), index_before);
  EXPECT_EQ(envelope(kId), envelope_before);
}

TEST_F(AnchorCommands, ASealThatIsNotPendingIsAnsweredWithoutReadingOrAsking) {
  anchor_.relay.answer({.body = confirmed_body(kHash, std::string(64, 'a'))});
  anchor_.seal(std::string(kId), "a short film");
  anchor_.seal(std::string(kOtherId), "another film");
  ASSERT_TRUE(record_pending(kOtherId, kHash));
  ASSERT_TRUE(archive::edit_index(anchor_.root(), [](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
    index.assets.front().seal_status = "anchored-polygon";  // kOtherId, the newest
    return archive::Edited<bool>{true};
  }));
  // Without their originals, any reading would fail.
  for (auto id : {kId, kOtherId}) std::filesystem::remove(anchor_.package(id) / "original.qvrproof");

  EXPECT_EQ(verify(kId), answer_of(kId));
  EXPECT_EQ(verify(kOtherId), answer_of(kOtherId));
  ASSERT_TRUE(archive::edit_index(anchor_.root(), [](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
    index.assets.front().seal_status = "sealed-local";
    index.assets.front().anchor_reference = "not a transaction";
    return archive::Edited<bool>{true};
  }));
  EXPECT_EQ(verify(kOtherId), answer_of(kOtherId));
  EXPECT_TRUE(anchor_.relay.requests().empty());
  EXPECT_EQ(verify("no-such-asset"), fail("The package is not in this Archive."));
}

TEST_F(AnchorCommands, TheOriginalIsCheckedBeforeAnyRequest) {
  anchor_.seal(std::string(kId), "a short film");
  anchor_.seal(std::string(kOtherId), "a replacement");
  ASSERT_TRUE(record_pending(kId, kHash));
  anchor_.relay.answer({.body = confirmed_body(kHash, anchor_.catalogue_asset(kId).sha256)});

  // Another sealed file in the original's place decrypts, and does not match.
  const auto original = anchor_.package(kId) / "original.qvrproof";
  const auto key = anchor_.package(kId) / "original.key";
  std::filesystem::rename(original, anchor_.package(kId) / "kept.qvrproof");
  std::filesystem::rename(key, anchor_.package(kId) / "kept.key");
  std::filesystem::copy_file(anchor_.package(kOtherId) / "original.qvrproof", original);
  std::filesystem::copy_file(anchor_.package(kOtherId) / "original.key", key);
  EXPECT_EQ(verify(kId), fail("The original no longer matches its seal, so it cannot be anchored."));

  std::filesystem::remove(original);
  EXPECT_EQ(verify(kId), fail("The original is not in this Archive."));
  EXPECT_TRUE(anchor_.relay.requests().empty());
  expect_state(kId, "sealed-local", kHash);

  // Back in place, it confirms.
  std::filesystem::rename(anchor_.package(kId) / "kept.qvrproof", original);
  std::filesystem::rename(anchor_.package(kId) / "kept.key", key);
  ASSERT_TRUE(verify(kId));
  expect_state(kId, "anchored-polygon", kHash);
}

TEST_F(AnchorCommands, WithoutRelayKeyOrUsableTokenNothingIsSent) {
  anchor_.seal(std::string(kId), "a short film");
  ASSERT_TRUE(record_pending(kId, kHash));
  anchor_.relay.answer({.body = confirmed_body(kHash, anchor_.catalogue_asset(kId).sha256)});
  const std::string unchanged = answer_of(kId);
  for (const std::string& token :
       std::vector<std::string>{"", " \n ", "token\r\nX-Injected: 1", std::string("tok\0en", 6)})
    EXPECT_EQ(verify(kId, token), unchanged);

  const CoreSettings stand_in = core_settings();
  CoreSettings other = stand_in;
  other.backend.publishable_key = "sb_publishable_x\nX-Injected: 1";
  override_core_settings(other);
  EXPECT_EQ(verify(kId), unchanged);
  other.backend.publishable_key = "   ";
  override_core_settings(other);
  EXPECT_EQ(verify(kId), unchanged);
  other = stand_in;
  other.backend.url = "http://" + anchor::testing::RelayStandIn::host();
  override_core_settings(other);
  EXPECT_EQ(verify(kId), unchanged);
  other.backend.url = "https://" + anchor::testing::RelayStandIn::host() + ":443";
  override_core_settings(other);
  EXPECT_EQ(verify(kId), unchanged);
  override_core_settings(CoreSettings{});
  EXPECT_EQ(verify(kId), unchanged);
  EXPECT_TRUE(anchor_.relay.requests().empty());

  // Even so the original is checked first: a damaged one is reported.
  const auto original = anchor_.package(kId) / "original.qvrproof";
  std::string bytes = read_file(original);
  bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 0x5A);
  zd::testing::write_file(original, bytes);
  const auto damaged = verify(kId, "");
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().starts_with("The proof package failed its integrity check")) << damaged.error();
}

TEST_F(AnchorCommands, APendingReferenceMustBeAHashForASafeId) {
  anchor_.seal(std::string(kId), "a short film");
  const std::string before = envelope(kId);
  EXPECT_EQ(record_pending(kId, "0x0x" + kDigits), fail("The Polygon reference is not a transaction hash."));
  EXPECT_EQ(record_pending("a/b", kHash), fail("The package is not in this Archive."));
  EXPECT_EQ(record_pending(std::string(65, 'a'), kHash), fail("The package is not in this Archive."));
  EXPECT_EQ(record_pending(kOtherId, kHash), fail("The package key is not in this Archive."));
  EXPECT_EQ(envelope(kId), before);
  EXPECT_EQ(anchor_.call("record_pending_anchor", {{"assetId", kId}}).error().find("invalid args `reference`"), 0u);
}

}  // namespace
}  // namespace zd
