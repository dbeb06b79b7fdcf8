/*
 * Tests the anchor commands end to end through an AnchorFixture that seals assets into an Archive
 * and scripts the relay's answers. Each test checks the command's answer, the requests the relay
 * received, and the anchor state kept in three places: the package's certificate and receipt, and
 * the catalogue entry. All three must move together. The cases cover signing that writes nothing,
 * the path from pending to confirmed, answers that must change nothing, and the checks on the
 * original, the token and the relay settings that run before any request is sent.
 */
#include "commands/anchor_commands.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "anchor_verify/testing/relay_stand_in.h"
#include "anchor_verify/verify_request.h"
#include "archive/index_edit.h"
#include "archive/record_writer.h"
#include "base/hex.h"
#include "commands/testing/anchor_fixture.h"
#include "commands/testing/stopped_unlock.h"
#include "config/core_settings.h"
#include "keys/signing_key_replacement.h"
#include "proof_format/src/sign/verify_report.h"
#include "proof_format/src/testing/asked_rounds.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using anchor::testing::confirmed_body;
using anchor::testing::ScriptedAnswer;
using zd::testing::AnchorFixture;
using zd::testing::read_file;

// Names no sealed package; the last test shows that "a/b" and a 65-character id are refused with
// another message than this one.
constexpr std::string_view kUnknownId = "5a4b3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d";
// Sixty-four hex digits; kHash adds the 0x prefix, the form in which a pending reference is
// stored.
const std::string kDigits = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string kHash = "0x" + kDigits;

// Hex of the SHA-256 of the text, used to check the payload's manifestHash against the manifest it
// carries.
std::string sha256_hex(std::string_view text) {
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return to_hex(digest);
}

// Records a test failure when the command failed, and then yields an empty value; ordered_json
// keeps the key order the command wrote, which the first test compares.
nlohmann::ordered_json parsed(const Result<std::string>& answer) {
  EXPECT_TRUE(answer) << answer.error();
  return answer ? nlohmann::ordered_json::parse(*answer) : nlohmann::ordered_json();
}

// The argument object for the two-argument commands: the asset id plus one named text value.
nlohmann::json args(std::string_view id, std::string_view key, std::string_view value) {
  return {{"assetId", id}, {std::string(key), value}};
}

class AnchorCommands : public ::testing::Test {
 protected:
  // Token defaults to a plain one; tests pass padded or unusable tokens to see what reaches the
  // relay.
  Result<std::string> verify(std::string_view id, std::string_view token = "session-token") {
    return anchor_.call("verify_anchor", args(id, "accessToken", token));
  }
  Result<std::string> record_pending(std::string_view id, std::string_view reference) {
    return anchor_.call("record_pending_anchor", args(id, "reference", reference));
  }
  // The answer a command should give for the asset as the catalogue holds it now.
  std::string answer_of(std::string_view id) { return archive::answer_json(anchor_.catalogue_asset(id)); }
  // The envelope's raw bytes, compared before and after a command to show that it wrote nothing.
  std::string envelope(std::string_view id) { return read_file(anchor_.package(id) / "package.qvn"); }

  // Changes the catalogue's entry of the asset, as an older program or another hand might have left it.
  void edit_asset(std::string_view id, const std::function<void(archive::Asset&)>& change) {
    // Looks the asset up with no existence check, so id must name an asset already in the index.
    ASSERT_TRUE(archive::edit_index(anchor_.root(), [&](archive::ArchiveIndex& index) -> Result<archive::Edited<bool>> {
      change(*std::ranges::find(index.assets, id, &archive::Asset::id));
      return archive::Edited<bool>{true};
    }));
  }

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

// Signing reads the seal and the keyring only: the payload is checked field by field, its
// signature is checked to recover to the keyring address, and a second signing matches the first.
TEST_F(AnchorCommands, ThePayloadIsSignedByTheKeyringKeyAndWritesNothing) {
  const auto asset = anchor_.seal("a short film");
  const std::string& id = asset.id;
  const std::string index_before = read_file(anchor_.root() / "index.json");
  const std::string envelope_before = envelope(id);

  const auto payload = parsed(anchor_.call("sign_anchor_payload", {{"assetId", id}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : payload.items()) keys.push_back(key);
  // The order of the keys is part of the answer.
  EXPECT_EQ(keys, (std::vector<std::string>{"assetHash", "manifestHash", "manifest", "ownerSignature", "ownerAddress",
                                            "packageId", "sealedAt", "mediaKind", "byteSize"}));
  const std::string address = signing_key_status(anchor_.program.app().key_store).value().value().address;
  EXPECT_EQ(payload["ownerAddress"], address);
  EXPECT_EQ(payload["assetHash"], asset.sha256);
  EXPECT_EQ(payload["packageId"], id);
  EXPECT_EQ(payload["sealedAt"], asset.sealed_at);
  EXPECT_EQ(payload["mediaKind"], "video");
  // Twelve is the length of the sealed text "a short film".
  EXPECT_EQ(payload["byteSize"], 12);
  const std::string manifest = payload["manifest"];
  EXPECT_EQ(payload["manifestHash"], sha256_hex(manifest));
  EXPECT_EQ(nlohmann::json::parse(manifest).at("media_sha256"), asset.sha256);

  // Rebuilds a proof record from the payload so verify_report can check the owner signature;
  // rows[1] is its signature row.
  const nlohmann::json record = {{"manifest", nlohmann::json::parse(manifest)},
                                 {"manifest_hash", payload["manifestHash"]},
                                 {"owner_signature", payload["ownerSignature"]},
                                 {"v", 1}};
  const auto rows = proof_format::verify_report({{"proof", record}}, std::nullopt);
  EXPECT_EQ(rows[1], (proof_format::CheckRow{"Signature", "confirmed", "Signature recovers to " + address + "."}));

  // The same seal and key sign the same manifest again; nothing in the Archive changed.
  const auto again = parsed(anchor_.call("sign_anchor_payload", {{"assetId", id}}));
  EXPECT_EQ(again["manifest"], payload["manifest"]);
  EXPECT_EQ(again["manifestHash"], payload["manifestHash"]);
  EXPECT_EQ(read_file(anchor_.root() / "index.json"), index_before);
  EXPECT_EQ(envelope(id), envelope_before);
}

TEST_F(AnchorCommands, APayloadNeedsTheSealedOriginalInPlace) {
  const std::string id = anchor_.seal("a short film").id;
  const auto original = anchor_.package(id) / "original.qvrproof";
  const std::string missing = "The original file is not in this Archive, so it cannot be anchored.";
  std::filesystem::rename(original, anchor_.package(id) / "elsewhere");
  // A missing file and a directory in its place give the same refusal.
  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", id}}), fail(missing));
  std::filesystem::create_directory(original);
  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", id}}), fail(missing));
  // A link to the file counts as the file.
  std::filesystem::remove(original);
  std::filesystem::create_symlink(anchor_.package(id) / "elsewhere", original);
  EXPECT_TRUE(anchor_.call("sign_anchor_payload", {{"assetId", id}}));

  // An unknown id is refused before any file is read.
  EXPECT_EQ(anchor_.call("sign_anchor_payload", {{"assetId", kUnknownId}}),
            fail("The package is not in this Archive."));
}

// The road of the pages: sign, the relay's pending reference, then its confirmation.
TEST_F(AnchorCommands, PendingThenConfirmedInCertificateReceiptAndCatalogue) {
  const auto asset = anchor_.seal("a short film");
  const std::string& id = asset.id;
  const auto payload = parsed(anchor_.call("sign_anchor_payload", {{"assetId", id}}));

  // Upper-case digits behind " 0X" and a trailing newline: the reference is accepted and stored as
  // kHash, as expect_state shows.
  std::string upper = kDigits;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto pending = record_pending(id, " 0X" + upper + "\n");
  ASSERT_TRUE(pending) << pending.error();
  EXPECT_EQ(*pending, answer_of(id));
  expect_state(id, "sealed-local", kHash);

  // Next to the "not deep enough" case below, which passes 42 and 11, these figures confirm.
  anchor_.relay.answer({.status = 201, .body = confirmed_body(kHash, asset.sha256, 4242, 12)});
  // Surrounding blanks are trimmed: the request carries "Bearer session-token".
  const auto confirmed = verify(id, "  session-token\t");
  ASSERT_TRUE(confirmed) << confirmed.error();
  EXPECT_EQ(*confirmed, answer_of(id));
  expect_state(id, "anchored-polygon", kHash);

  const auto requests = anchor_.relay.requests();
  // The pending recording sent nothing; only this verify reached the relay.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/functions/v1/qvd-anchor");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer session-token");
  EXPECT_EQ(requests[0].header("apikey"), std::string(anchor::testing::kPublishableKey));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  anchor::AnchorVerifyRequest expected{.manifest = payload["manifest"].get<std::string>(),
                                       .package_id = id,
                                       .sha256 = asset.sha256,
                                       .transaction_hash = kHash};
  EXPECT_EQ(requests[0].body, anchor::anchor_verify_request_json(expected));

  // Confirmed stays confirmed without asking again; a new pending reference sets it back.
  EXPECT_EQ(verify(id), answer_of(id));
  // Still one request: an anchored asset is answered from the catalogue.
  EXPECT_EQ(anchor_.relay.requests().size(), 1u);
  const std::string other = "0x" + std::string(64, 'd');
  ASSERT_TRUE(record_pending(id, other));
  expect_state(id, "sealed-local", other);
}

TEST_F(AnchorCommands, AnAnswerThatDoesNotConfirmChangesNothing) {
  const auto asset = anchor_.seal("a short film");
  const std::string& id = asset.id;
  ASSERT_TRUE(record_pending(id, kHash));
  const std::string unchanged = answer_of(id);
  const std::string index_before = read_file(anchor_.root() / "index.json");
  const std::string envelope_before = envelope(id);
  const std::string passing = confirmed_body(kHash, asset.sha256);
  // Each answer must leave the asset as it was; the body named passing confirms on its own, so the
  // redirect, the error status and the delay are what refuse it.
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
  // One request per case shows that each refusal came from the relay's answer, not from a check
  // made earlier.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    anchor_.relay.answer(c.answer);
    EXPECT_EQ(verify(id), unchanged) << c.what;
    EXPECT_EQ(anchor_.relay.requests().size(), ++sent) << c.what;
  }
  // After all seven cases neither the index nor the envelope has changed.
  EXPECT_EQ(read_file(anchor_.root() / "index.json"), index_before);
  EXPECT_EQ(envelope(id), envelope_before);
}

TEST_F(AnchorCommands, ASealThatIsNotPendingIsAnsweredWithoutReadingOrAsking) {
  // Scripted so that any request would confirm; the empty request list below shows none was sent.
  anchor_.relay.answer({.body = confirmed_body(kHash, std::string(64, 'a'))});
  const std::string id = anchor_.seal("a short film").id;
  const std::string other_id = anchor_.seal("another film").id;
  ASSERT_TRUE(record_pending(other_id, kHash));
  edit_asset(other_id, [](archive::Asset& asset) { asset.seal_status = "anchored-polygon"; });
  // Without their originals, any reading would fail.
  for (const auto& seal : {id, other_id}) std::filesystem::remove(anchor_.package(seal) / "original.qvrproof");

  // id never had a pending reference and other_id is marked anchored; both are answered from the
  // catalogue alone.
  EXPECT_EQ(verify(id), answer_of(id));
  EXPECT_EQ(verify(other_id), answer_of(other_id));
  // A pending status with a reference that is not a transaction hash is answered without asking
  // too.
  edit_asset(other_id, [](archive::Asset& asset) {
    asset.seal_status = "sealed-local";
    asset.anchor_reference = "not a transaction";
  });
  EXPECT_EQ(verify(other_id), answer_of(other_id));
  EXPECT_TRUE(anchor_.relay.requests().empty());
  // An unknown id is refused without a request.
  EXPECT_EQ(verify("no-such-asset"), fail("The package is not in this Archive."));
}

TEST_F(AnchorCommands, TheOriginalIsCheckedBeforeAnyRequest) {
  const std::string id = anchor_.seal("a short film").id;
  const std::string other_id = anchor_.seal("a replacement").id;
  ASSERT_TRUE(record_pending(id, kHash));
  // The relay would confirm, so every failure below comes from the original.
  anchor_.relay.answer({.body = confirmed_body(kHash, anchor_.catalogue_asset(id).sha256)});

  // Another sealed file in the original's place decrypts, and does not match.
  const auto original = anchor_.package(id) / "original.qvrproof";
  const auto key = anchor_.package(id) / "original.key";
  std::filesystem::rename(original, anchor_.package(id) / "kept.qvrproof");
  std::filesystem::rename(key, anchor_.package(id) / "kept.key");
  // The other seal's file and key decrypt, but their content does not match this asset's seal.
  std::filesystem::copy_file(anchor_.package(other_id) / "original.qvrproof", original);
  std::filesystem::copy_file(anchor_.package(other_id) / "original.key", key);
  EXPECT_EQ(verify(id), fail("The original no longer matches its seal, so it cannot be anchored."));

  // With the file gone and the key still there, the refusal names the original.
  std::filesystem::remove(original);
  EXPECT_EQ(verify(id), fail("The original is not in this Archive."));
  // Neither failure reached the relay, and the pending state is kept.
  EXPECT_TRUE(anchor_.relay.requests().empty());
  expect_state(id, "sealed-local", kHash);

  // Back in place, it confirms.
  std::filesystem::rename(anchor_.package(id) / "kept.qvrproof", original);
  std::filesystem::rename(anchor_.package(id) / "kept.key", key);
  ASSERT_TRUE(verify(id));
  expect_state(id, "anchored-polygon", kHash);
}

// A restored original asking for 2^32-1 rounds of key derivation, 15 to 25 minutes here: the check after every
// listing tells its progress and stops when asked, before any request.
TEST_F(AnchorCommands, AnOriginalWithALongKeyDerivationStopsBeforeAnyRequest) {
  const std::string id = anchor_.seal("a restored film").id;
  ASSERT_TRUE(record_pending(id, kHash));
  // Rewrites the original so its key derivation asks for UINT32_MAX rounds.
  proof_format::testing::ask_for_rounds(anchor_.package(id) / "original.qvrproof", UINT32_MAX);
  const auto stopped = zd::testing::call_and_stop_unlock(anchor_.program, "verify_anchor",
                                                         args(id, "accessToken", "session-token"));
  EXPECT_EQ(stopped.answer.error(), "Opening the proof package was stopped.");
  // Twenty seconds is well below the 15 minutes the derivation takes, so the answer must come from
  // the stopped unlock.
  EXPECT_LT(stopped.answered_after, std::chrono::seconds(20));
  EXPECT_TRUE(anchor_.relay.requests().empty());
  expect_state(id, "sealed-local", kHash);
}

TEST_F(AnchorCommands, WithoutRelayKeyOrUsableTokenNothingIsSent) {
  const std::string id = anchor_.seal("a short film").id;
  ASSERT_TRUE(record_pending(id, kHash));
  anchor_.relay.answer({.body = confirmed_body(kHash, anchor_.catalogue_asset(id).sha256)});
  const std::string unchanged = answer_of(id);
  // Empty, blank, one carrying a line break and a further header line, and one holding a NUL, kept
  // by the explicit length of 6.
  for (const std::string& token :
       std::vector<std::string>{"", " \n ", "token\r\nX-Injected: 1", std::string("tok\0en", 6)})
    EXPECT_EQ(verify(id, token), unchanged);

  // The settings in force at the start, kept to reset the key after the first two cases.
  const CoreSettings stand_in = core_settings();
  CoreSettings other = stand_in;
  // A key with a line break, then a blank one, both refused without a request.
  other.backend.publishable_key = "sb_publishable_x\nX-Injected: 1";
  override_core_settings(other);
  EXPECT_EQ(verify(id), unchanged);
  other.backend.publishable_key = "   ";
  override_core_settings(other);
  EXPECT_EQ(verify(id), unchanged);
  other = stand_in;
  // Plain http is refused, and so is an https address with an explicit :443.
  other.backend.url = "http://" + anchor::testing::RelayStandIn::host();
  override_core_settings(other);
  EXPECT_EQ(verify(id), unchanged);
  other.backend.url = "https://" + anchor::testing::RelayStandIn::host() + ":443";
  override_core_settings(other);
  EXPECT_EQ(verify(id), unchanged);
  // Default settings, with no relay address or key, send nothing either.
  override_core_settings(CoreSettings{});
  EXPECT_EQ(verify(id), unchanged);
  EXPECT_TRUE(anchor_.relay.requests().empty());

  // Even so the original is checked first: a damaged one is reported.
  const auto original = anchor_.package(id) / "original.qvrproof";
  std::string bytes = read_file(original);
  // Flips one byte 20 bytes from the end by xor with 0x5A.
  bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 0x5A);
  zd::testing::write_file(original, bytes);
  // Even with an empty token the integrity error is reported, so the original is checked before
  // the token.
  const auto damaged = verify(id, "");
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().starts_with("The proof package failed its integrity check")) << damaged.error();
}

TEST_F(AnchorCommands, APendingReferenceMustBeAHashForASafeId) {
  const std::string id = anchor_.seal("a short film").id;
  const std::string before = envelope(id);
  // A doubled 0x prefix is not a hash.
  EXPECT_EQ(record_pending(id, "0x0x" + kDigits), fail("The Polygon reference is not a transaction hash."));
  // An id with a slash, or 65 characters long, is refused as not in the Archive.
  EXPECT_EQ(record_pending("a/b", kHash), fail("The package is not in this Archive."));
  EXPECT_EQ(record_pending(std::string(65, 'a'), kHash), fail("The package is not in this Archive."));
  // A well-formed unknown id gets further and fails on the missing package key.
  EXPECT_EQ(record_pending(kUnknownId, kHash), fail("The package key is not in this Archive."));
  EXPECT_EQ(envelope(id), before);
  // Without a reference the arguments are refused before the body runs.
  EXPECT_EQ(anchor_.call("record_pending_anchor", {{"assetId", id}}).error().find("invalid args `reference`"), 0u);
}

}  // namespace
}  // namespace zd
