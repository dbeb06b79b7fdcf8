// Run in a desktop session of its own: the keyring holds no signing key yet.
#include <gtest/gtest.h>

#include "commands/testing/anchor_fixture.h"
#include "keys/signing_key_replacement.h"

namespace zd {
namespace {

TEST(AnchorFirstKey, ThePayloadMakesTheSigningKey) {
  zd::testing::AnchorFixture anchor;
  KeyStore& store = anchor.program.app().key_store;
  ASSERT_EQ(signing_key_status(store).value(), std::nullopt);
  const auto asset = anchor.seal("a short film");

  const auto payload = anchor.call("sign_anchor_payload", {{"assetId", asset.id}});
  ASSERT_TRUE(payload) << payload.error();
  const auto status = signing_key_status(store).value();
  ASSERT_TRUE(status);
  EXPECT_EQ(nlohmann::json::parse(*payload).at("ownerAddress"), status->address);
}

}  // namespace
}  // namespace zd
