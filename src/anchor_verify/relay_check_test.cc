/*
 * Checks confirm_with_relay against a local scripted relay with the real keyring. One test, meant
 * to run first in its own session, shows that the request itself creates the signing key. The
 * fixture tests check the exact request sent, which answers confirm and which do not, and that bad
 * settings or tokens send nothing. Expected bodies are rebuilt from make_anchor_payload and the
 * keyring's key, so they match only when the core signs the same manifest.
 */
#include "anchor_verify/relay_check.h"

#include <gtest/gtest.h>

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/anchor_payload.h"
#include "anchor_verify/testing/relay_stand_in.h"
#include "anchor_verify/verify_request.h"
#include "keys/signing_key.h"
#include "keys/signing_key_replacement.h"
#include "platform/linux/secret_service_store.h"

namespace zd::anchor {
namespace {

using namespace std::chrono_literals;
using testing::confirmed_body;
using testing::RelayStandIn;
using testing::ScriptedAnswer;

// Already in normalized form, so confirm_with_relay sends it and compares it unchanged.
const std::string kHash = "0x" + std::string(64, 'c');
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Carries kHash as its anchor reference and kDigest as its catalogue digest, the same values each
// check passes in.
archive::Asset pending_asset() {
  archive::Asset asset;
  asset.id = "6f1c2d3e-0000-4000-8000-000000000002";
  asset.filename = "note.pdf";
  asset.byte_size = 2048;
  asset.media_kind = "pdf";
  asset.mime_type = "application/octet-stream";
  asset.sha256 = kDigest;
  asset.sealed_at = "2026-12-14T19:35:56.123Z";
  asset.seal_status = "sealed-local";
  asset.anchor_reference = kHash;
  return asset;
}

// The body the core must have sent for the pending asset, signed by the keyring's key.
std::string expected_request(KeyStore& store) {
  // Called after the request, so the keyring already holds the key that the request was signed
  // with.
  const auto key = signing_key_or_create(store);
  EXPECT_TRUE(key);
  AnchorVerifyRequest request;
  request.manifest = make_anchor_payload(pending_asset(), *key).value().manifest;
  request.package_id = pending_asset().id;
  request.sha256 = kDigest;
  request.transaction_hash = kHash;
  return anchor_verify_request_json(request);
}

// Run first in a session of its own: the keyring holds no signing key yet.
TEST(RelayCheckFirstKey, TheRequestMakesTheSigningKeyEvenWhenNothingConfirms) {
  SecretServiceStore store;
  // Fails unless the keyring starts without a signing key, hence the separate suite that runs
  // first.
  ASSERT_EQ(signing_key_status(store).value(), std::nullopt);
  RelayStandIn relay;
  // A 500 leaves the answer unconfirmed, yet the key must still exist afterwards.
  relay.answer({.status = 500, .body = "{}"});
  EXPECT_EQ(confirm_with_relay(relay.settings(), "token", pending_asset(), kHash, kDigest, store).value(),
            std::nullopt);
  const auto status = signing_key_status(store).value();
  ASSERT_TRUE(status);
  const auto requests = relay.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, expected_request(store));
  // The body carries the new key's address.
  EXPECT_NE(requests[0].body.find(status->address), std::string::npos);
}

class RelayCheck : public ::testing::Test {
 protected:
  Result<std::optional<AcceptedAnchor>> check(const RelaySettings& settings, std::string_view token = "token") {
    return confirm_with_relay(settings, token, pending_asset(), kHash, kDigest, store_);
  }
  Result<std::optional<AcceptedAnchor>> check() { return check(relay_.settings()); }

  SecretServiceStore store_;
  // One-second limits keep the slow-answer cases short.
  RelayStandIn relay_{HttpsTimeouts{1s, 1s}};
};

TEST_F(RelayCheck, AConfirmedAnswerIsAccepted) {
  relay_.answer({.body = confirmed_body(kHash, kDigest, 4242, 12)});
  // Surrounding whitespace on the key and the token, and extra trailing slashes on the address,
  // must all be trimmed before sending.
  RelaySettings settings = relay_.settings(std::string(" ") + std::string(testing::kPublishableKey) + "\n");
  settings.base_address += "//";
  EXPECT_EQ(check(settings, "  session-token \n").value(), std::optional(AcceptedAnchor{kHash, 4242}));

  const auto requests = relay_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/functions/v1/qvd-anchor");
  EXPECT_EQ(request.header("Authorization"), "Bearer session-token");
  EXPECT_EQ(request.header("apikey"), std::string(testing::kPublishableKey));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Host"), RelayStandIn::host());
  EXPECT_EQ(request.body, expected_request(store_));
}

TEST_F(RelayCheck, OnlyAnAnswerThatPassesEveryRuleConfirms) {
  const std::string passing = confirmed_body(kHash, kDigest);
  const std::string elsewhere = "https://" + RelayStandIn::host() + "/moved";
  const struct {
    const char* what;
    ScriptedAnswer answer;
    bool confirmed;
  } cases[] = {
      {"confirmed", {.body = passing}, true},
      {"created", {.status = 201, .body = passing}, true},
      {"pending", {.body = confirmed_body(kHash, kDigest, 42, 11)}, false},
      {"not mined", {.body = R"({"status":"pending","verified":false,"transactionHash":")" + kHash + "\"}"}, false},
      {"redirect", {.status = 302, .body = passing, .headers = {{"Location", elsewhere}}}, false},
      {"server error", {.status = 500, .body = passing}, false},
      {"not json", {.body = "<html>anchored</html>"}, false},
      {"exactly 1 MiB", {.body = passing + std::string(kMaxAnswerBytes - passing.size(), ' ')}, true},
      {"over 1 MiB", {.body = passing + std::string(kMaxAnswerBytes + 1 - passing.size(), ' ')}, false},
      {"slow headers", {.body = passing, .before_headers = 4s}, false},
      {"slow body", {.body = passing, .within_body = 4s}, false},
  };
  // Counts requests across cases: every case, including the redirect and the time-outs, must reach
  // the relay exactly once.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    relay_.answer(c.answer);
    // Each confirming case must yield kHash with block number 42. The "exactly 1 MiB" case pads
    // the passing body with spaces up to the limit and still confirms, while one more byte drops
    // the body.
    EXPECT_EQ(check().value(), c.confirmed ? std::optional(AcceptedAnchor{kHash, 42}) : std::nullopt) << c.what;
    // One request each: a redirect is not followed.
    EXPECT_EQ(relay_.requests().size(), ++sent) << c.what;
  }
}

TEST_F(RelayCheck, NothingIsSentWithoutRelayKeyOrToken) {
  relay_.answer({.body = confirmed_body(kHash, kDigest)});
  const RelaySettings good = relay_.settings();
  // Builds settings that differ from the working ones only in base address and key.
  const auto with = [&](std::string base, std::string key) { return RelaySettings{base, good.backend_domain, key}; };
  const std::string host = RelayStandIn::host();
  const struct {
    const char* what;
    RelaySettings settings;
    std::string token;
  } cases[] = {
      {"http", with("http://" + host, good.publishable_key), "token"},
      {"port", with("https://" + host + ":443", good.publishable_key), "token"},
      {"path", with("https://" + host + "/api", good.publishable_key), "token"},
      {"no base address", with("", good.publishable_key), "token"},
      {"no domain", RelaySettings{good.base_address, "", good.publishable_key}, "token"},
      {"no key", with(good.base_address, ""), "token"},
      {"blank key", with(good.base_address, " \t "), "token"},
      {"key with a line break", with(good.base_address, "sb_publishable_x\r\nX-Injected: 1"), "token"},
      {"empty token", good, ""},
      {"blank token", good, "  \n"},
      {"token with a line break", good, "token\r\nX-Injected: 1"},
      {"token with a NUL", good, std::string("tok\0en", 6)},
  };
  // Every case returns no confirmation rather than an error, and the relay records nothing across
  // all of them.
  for (const auto& c : cases) EXPECT_EQ(check(c.settings, c.token).value(), std::nullopt) << c.what;
  EXPECT_TRUE(relay_.requests().empty());
}

}  // namespace
}  // namespace zd::anchor
