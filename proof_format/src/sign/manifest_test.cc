/*
 * Tests how build_manifest normalises or refuses seal times, digests and owners, and checks
 * sign_manifest's output and refusals. It checks that signing is repeatable, that the signature is
 * low s and that v is 27 or 28. It also checks which faulty manifests or keys are refused, and
 * with what text. key_one is the scalar 1, and manifests naming kKeyOneAddress pass its owner
 * check.
 */
#include "proof_format/src/sign/manifest.h"

#include <gtest/gtest.h>

#include "base/hex.h"

namespace proof_format {
namespace {

constexpr std::string_view kDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view kKeyOneAddress = "0x7e5f4552091a69125d5dfcb7b8c2659029395bdf";

// 32 big-endian bytes with only the last one set: the scalar 1.
SigningKeyBytes key_one() {
  SigningKeyBytes key{};
  key.back() = 1;
  return key;
}

TEST(BuildManifest, WritesTheSealInWholeSeconds) {
  // The fraction ".123" is dropped, "image/JPEG" keeps its case, and " 0xABC " is trimmed and
  // lowercased even though it is not a full address.
  const auto manifest = build_manifest("2024-05-01T10:20:30.123Z", 42, kDigest, "image/JPEG", " 0xABC ");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(*manifest, (nlohmann::json{{"captured_at", "2024-05-01T10:20:30Z"},
                                       {"device_key_class", "desktop-keychain"},
                                       {"media_len", 42},
                                       {"media_sha256", kDigest},
                                       {"mime", "image/JPEG"},
                                       {"owner_address", "0xabc"},
                                       {"v", 1}}));
}

TEST(BuildManifest, AcceptsUtcTimesOnly) {
  // Surrounding ASCII and Unicode white space and long fractions are accepted, and so are
  // impossible fields like month 13, since only the shape is checked. In every case captured_at
  // ends up 20 characters long.
  for (std::string_view time : {"2024-05-01T10:20:30Z", " 2024-05-01T10:20:30.999999Z\n", "2024-13-45T99:99:99Z",
                                "\u00a02024-05-01T10:20:30.1Z\u3000"}) {
    const auto manifest = build_manifest(time, 0, kDigest, "", "");
    ASSERT_TRUE(manifest) << time;
    EXPECT_EQ((*manifest)["captured_at"].get<std::string>().size(), 20u) << time;
  }
  for (std::string_view time :
       {"2024-05-01T10:20:30.Z", "2024-05-01T10:20:30+00:00", "2024-05-01 10:20:30Z", "2024-05-01T10:20Z",
        "2024-05-01T10:20:30", "2024-05-01T10:20:30.1aZ", "2024-05-01T10:20:3\u00e9Z", ""}) {
    EXPECT_EQ(build_manifest(time, 0, kDigest, "", ""),
              std::unexpected("The seal time " + std::string(time) + " is not a UTC time."))
        << time;
  }
  // The error quotes the trimmed time, not the raw argument.
  EXPECT_EQ(build_manifest(" 2024-05-01 ", 0, kDigest, "", ""),
            std::unexpected(std::string("The seal time 2024-05-01 is not a UTC time.")));
}

TEST(BuildManifest, AcceptsSha256DigestsOnlyAndChecksThemFirst) {
  const std::string upper = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
  // Capitals inside spaces come out as the lowercase kDigest.
  EXPECT_EQ((*build_manifest("2024-05-01T10:20:30Z", 0, " " + upper + " ", "", ""))["media_sha256"], kDigest);
  const std::string digest(kDigest);
  // Too short, too long, "0x"-prefixed and non-hex digests. "not a time" would fail too, so
  // getting the digest error shows the digest is checked first.
  for (const std::string& refused : {digest.substr(1), digest + "0", "0x" + digest, digest.substr(1) + "g"}) {
    EXPECT_EQ(build_manifest("not a time", 0, refused, "", ""),
              std::unexpected(std::string("The media digest is not SHA-256.")))
        << refused;
  }
}

TEST(SignManifest, SignsDeterministicallyWithLowSAndARecoveryByte) {
  const auto manifest = build_manifest("2024-05-01T10:20:30Z", 5, kDigest, "text/plain", kKeyOneAddress);
  const auto record = sign_manifest(key_one(), *manifest);
  ASSERT_TRUE(record) << record.error();
  // A second signing gives an identical record because the nonce comes from key and digest, not
  // from a random draw.
  EXPECT_EQ(sign_manifest(key_one(), *manifest), record);
  EXPECT_EQ((*record)["manifest"], *manifest);
  EXPECT_EQ((*record)["manifest_hash"], zd::to_hex(*manifest_hash(*manifest)));
  EXPECT_EQ((*record)["v"], 1);
  const std::string signature = (*record)["owner_signature"];
  // 65 bytes are 130 hex digits, plus "0x" makes 132. The last byte, v, is 27 or 28, written "1b"
  // or "1c".
  ASSERT_EQ(signature.size(), 132u);
  EXPECT_TRUE(signature.starts_with("0x"));
  EXPECT_TRUE(signature.ends_with("1b") || signature.ends_with("1c")) << signature;
  // Low s: the first byte of s is below 0x80 (s <= n / 2 < 2^255).
  EXPECT_LT(zd::hex_decode(signature.substr(2))->at(32), 0x80);
}

TEST(SignManifest, RefusesWhatItCannotSign) {
  const auto manifest = *build_manifest("2024-05-01T10:20:30Z", 5, kDigest, "text/plain", kKeyOneAddress);
  const std::string not_owner = "The manifest owner does not match the signing key.";
  auto capitals = manifest;
  // Capitals name the same account, but sign_manifest compares the text exactly.
  capitals["owner_address"] = "0x7E5F4552091A69125D5DFCB7B8C2659029395BDF";
  EXPECT_EQ(sign_manifest(key_one(), capitals), std::unexpected(not_owner));
  auto other_type = manifest;
  other_type["owner_address"] = 7;
  EXPECT_EQ(sign_manifest(key_one(), other_type), std::unexpected(not_owner));
  // An array holding the manifest has no owner_address member, so it gets the owner error rather
  // than a type error.
  EXPECT_EQ(sign_manifest(key_one(), nlohmann::json::array({manifest})), std::unexpected(not_owner));
  // The key is parsed before the owner is compared, so an unusable key reports the key error.
  EXPECT_EQ(sign_manifest(SigningKeyBytes{}, manifest), std::unexpected(std::string("The signing key is not valid.")));
  auto fraction = manifest;
  fraction["media_len"] = 5.5;
  // A fractional media_len passes the owner check and fails in canonical_json, whose text is
  // passed through.
  EXPECT_EQ(sign_manifest(key_one(), fraction), std::unexpected(std::string("Canonical JSON only accepts integers.")));
}

}  // namespace
}  // namespace proof_format
