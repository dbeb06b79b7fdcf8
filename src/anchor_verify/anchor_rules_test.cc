/*
 * Tests the pure rules of the anchor check. These are how references and digests are normalised,
 * which relay base URLs yield a function URL, and when a relay answer is accepted. They also cover
 * how the verify request is written and what headers a relay post carries. The accept helper
 * passes a status and a raw body through the same reading and rules a real answer takes, against a
 * fixed expected hash and digest.
 */
#include <gtest/gtest.h>

#include <string>

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/hash_forms.h"
#include "anchor_verify/relay_address.h"
#include "anchor_verify/verify_request.h"
#include "anchor_verify/verify_response.h"

namespace zd::anchor {
namespace {

// 64 digits. kHash is their stored form, and kDigest is a digest in lowercase.
const std::string kDigits(64, 'a');
const std::string kHash = "0x" + kDigits;
const std::string kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(NormalizeTxHash, TakesAnyCaseBlanksAndOnePrefix) {
  const std::string upper = "ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789";
  const std::string lower = "0xabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
  // Blanks are trimmed only at the ends, so a space in the middle is refused. Only one prefix is
  // dropped, so "0x0x" is refused, as are 63 or 65 digits and a non-hexadecimal digit.
  const struct {
    std::string reference;
    std::string stored;  // empty when refused
  } cases[] = {
      {" 0X" + upper + "\n", lower},
      {"\t0x" + upper + " ", lower},
      {upper, lower},
      {lower, lower},
      {"0x0x" + kDigits, ""},
      {"0x" + kDigits.substr(1), ""},
      {"0x" + kDigits + "a", ""},
      {"0x" + kDigits.substr(1) + "g", ""},
      {"0x", ""},
      {"x", ""},
      {"", ""},
      {"0x" + kDigits.substr(0, 32) + " " + kDigits.substr(0, 32), ""},
  };
  // An empty expected value marks a refusal, which must carry the not-a-transaction-hash message.
  for (const auto& c : cases) {
    const auto stored = normalize_tx_hash(c.reference);
    if (c.stored.empty()) {
      EXPECT_EQ(stored, std::unexpected(std::string(kNotATransactionHash))) << c.reference;
    } else {
      EXPECT_EQ(stored, c.stored) << c.reference;
    }
  }
}

// Unlike transaction hashes, a digest is answered without its prefix, in lowercase, and a refusal
// is an empty optional rather than an error.
TEST(NormalizeDigest, AnswersTheDigitsWithoutPrefix) {
  const struct {
    std::string text;
    std::optional<std::string> digits;
  } cases[] = {
      {kDigest, kDigest},
      {"0x" + kDigest, kDigest},
      {"  0X0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n", kDigest},
      {"0x0x" + kDigest, std::nullopt},
      {kDigest.substr(1), std::nullopt},
      {kDigest + "0", std::nullopt},
      {kDigest.substr(1) + "g", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_digest(c.text), c.digits) << c.text;
}

// Only a lowercase https base whose host is one alphanumeric label directly under the given domain
// is accepted. Ports, paths, user info, hyphens, extra labels and lookalike domains are refused.
// Trailing slashes and surrounding blanks are dropped, and the host keeps its case in the URL.
TEST(AnchorFunctionUrl, OnlyAnHttpsProjectHostOfTheDomain) {
  const std::string url = "https://abc123.backend.test/functions/v1/qvd-anchor";
  const struct {
    std::string base;
    std::optional<std::string> url;
  } cases[] = {
      {"https://abc123.backend.test", url},
      {"https://abc123.backend.test/", url},
      {" https://abc123.backend.test/// ", url},
      {"https://ABC123.backend.test", "https://ABC123.backend.test/functions/v1/qvd-anchor"},
      {"http://abc123.backend.test", std::nullopt},
      {"HTTPS://abc123.backend.test", std::nullopt},
      {"https://abc123.backend.test:443", std::nullopt},
      {"https://abc123.backend.test/rest", std::nullopt},
      {"https://abc-123.backend.test", std::nullopt},
      {"https://a.b.backend.test", std::nullopt},
      {"https://user@abc123.backend.test", std::nullopt},
      {"https://.backend.test", std::nullopt},
      {"https://backend.test", std::nullopt},
      {"https://abc123.otherbackend.test", std::nullopt},
      {"https://abc123.backend.test.evil", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(anchor_function_url(c.base, "backend.test"), c.url) << c.base;
  // An empty domain yields no URL even for a base that ends in a dot.
  EXPECT_EQ(anchor_function_url("https://abc123.", ""), std::nullopt);
}

// The whole answer: a body read as the relay sent it, then the rules.
std::optional<AcceptedAnchor> accept(int status, std::string_view body) {
  // Any status from 200 to 299 counts as success, and a body that cannot be read reaches the rules
  // as no response.
  return accept_anchor_response(status >= 200 && status <= 299, read_anchor_verify_response(body), kHash, kDigest);
}

// The values are inserted as raw JSON text, so strings must be passed with their quotes and other
// types without them.
std::string answer_with(std::string_view status, std::string_view verified, std::string_view hash,
                        std::string_view digest, std::string_view block, std::string_view confirmations) {
  return std::string(R"({"status":)") + std::string(status) + R"(,"verified":)" + std::string(verified) +
         R"(,"transactionHash":)" + std::string(hash) + R"(,"sha256":)" + std::string(digest) + R"(,"blockNumber":)" +
         std::string(block) + R"(,"confirmations":)" + std::string(confirmations) + "}";
}

TEST(AcceptAnchorResponse, EveryRuleMustHold) {
  const std::string hash = "\"" + kHash + "\"";
  const std::string digest = "\"" + kDigest + "\"";
  // Builds a valid answer with only the named field replaced.
  const auto body = [&](std::string_view field, std::string_view value) {
    return answer_with(field == "status" ? value : "\"anchored\"", field == "verified" ? value : "true",
                       field == "hash" ? value : hash, field == "digest" ? value : digest,
                       field == "block" ? value : "1234", field == "confirmations" ? value : "12");
  };
  // An accepted answer gives the hash in its stored form and the block number.
  const AcceptedAnchor accepted{kHash, 1234};
  // Confirmations must be an integer of at least 12. The block must be a positive integer that
  // fits in 64 bits. The hash and digest must equal the expected ones in any accepted form. The
  // status must be exactly "anchored" and verified must be the boolean true. The body must be one
  // JSON object with no trailing text and no repeated key, though surrounding whitespace is
  // allowed.
  const struct {
    int status;
    std::string body;
    bool accepted;
  } cases[] = {
      {200, body("", ""), true},
      {201, body("", ""), true},
      {299, body("", ""), true},
      {302, body("", ""), false},
      {500, body("", ""), false},
      {199, body("", ""), false},
      {200, body("confirmations", "11"), false},
      {200, body("confirmations", "18446744073709551615"), true},
      {200, body("confirmations", "12.0"), false},
      {200, body("confirmations", "\"12\""), false},
      {200, body("block", "0"), false},
      {200, body("block", "-1"), false},
      {200, body("block", "12.0"), false},
      {200, body("block", "1e3"), false},
      {200, body("block", "\"5\""), false},
      {200, body("block", "-0"), false},
      {200, body("block", "18446744073709551616"), false},
      {200, body("block", "null"), false},
      {200, body("hash", "\"0X" + std::string(64, 'A') + "\""), true},
      {200, body("hash", "\"" + kDigits + "\""), true},
      {200, body("hash", "\"0x" + std::string(64, 'b') + "\""), false},
      {200, body("hash", "\"not a hash\""), false},
      {200, body("hash", "null"), false},
      {200, body("digest", "\" 0x" + kDigest + " \""), true},
      {200, body("digest", "\"0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\""), true},
      {200, body("digest", "\"" + std::string(64, 'f') + "\""), false},
      {200, body("digest", "[]"), false},
      {200, body("status", "\"Anchored\""), false},
      {200, body("status", "\"pending\""), false},
      {200, body("status", "true"), false},
      {200, body("verified", "false"), false},
      {200, body("verified", "\"true\""), false},
      {200, body("verified", "1"), false},
      // Keys the rules do not name are ignored, whatever they hold.
      {200, body("", "").insert(1, R"("extra":{"nested":[1,2.5,"x"]},)"), true},
      {200, "", false},
      {200, "not json", false},
      {200, "null", false},
      {200, "[\"anchored\",true]", false},
      {200, body("", "") + " x", false},
      {200, R"({"status":"anchored","status":"anchored"})", false},
      {200, "\n " + body("", "") + "\n", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accept(c.status, c.body), c.accepted ? std::optional(accepted) : std::nullopt)
        << c.status << " " << c.body;
  }
}

TEST(AcceptAnchorResponse, TheExpectedValuesMustBeHashesToo) {
  const std::string body = answer_with("\"anchored\"", "true", "\"" + kHash + "\"", "\"" + kDigest + "\"", "7", "20");
  const auto response = read_anchor_verify_response(body);
  // The expected hash is normalised as well, so an uppercase form still matches the answer's
  // lowercase hash.
  EXPECT_EQ(accept_anchor_response(true, response, "0X" + std::string(64, 'A'), kDigest), (AcceptedAnchor{kHash, 7}));
  EXPECT_EQ(accept_anchor_response(true, response, "0x" + kDigits.substr(1), kDigest), std::nullopt);
  EXPECT_EQ(accept_anchor_response(true, response, kHash, kDigest.substr(1)), std::nullopt);
  // A response that could not be read is never accepted.
  EXPECT_EQ(accept_anchor_response(true, std::nullopt, kHash, kDigest), std::nullopt);
}

TEST(AnchorVerifyRequest, IsCompactWithSortedKeys) {
  AnchorVerifyRequest request;
  request.manifest = R"({"v":1})";
  request.package_id = "asset-1";
  request.sha256 = kDigest;
  request.transaction_hash = kHash;
  // The keys are written in sorted order with no spaces, and the manifest appears as a JSON
  // string.
  EXPECT_EQ(anchor_verify_request_json(request), R"({"manifest":"{\"v\":1}","package_id":"asset-1","sha256":")" +
                                                     kDigest + R"(","transactionHash":")" + kHash + "\"}");
  // When there is no manifest, its key is left out entirely rather than written as null.
  request.manifest.reset();
  EXPECT_EQ(anchor_verify_request_json(request),
            R"({"package_id":"asset-1","sha256":")" + kDigest + R"(","transactionHash":")" + kHash + "\"}");
}

TEST(RelayPost, CarriesTheThreeHeaders) {
  const HttpsPost post = relay_post("https://x.test/f", "key", "token", "{}");
  EXPECT_EQ(post.url, "https://x.test/f");
  EXPECT_EQ(post.body, "{}");
  // The headers come in this order: the token as a bearer Authorization, the key as apikey, then
  // the JSON content type.
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"Authorization", "Bearer token"}, {"apikey", "key"}, {"Content-Type", "application/json"}};
  EXPECT_EQ(post.headers, headers);
}

}  // namespace
}  // namespace zd::anchor
