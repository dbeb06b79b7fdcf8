/*
 * Tests the release check on core settings and, in builds with test hooks, the process-wide
 * override of the built settings. The first test feeds proof-page values through
 * check_release_core_settings and compares the result with the expected acceptance. The second
 * sets an override, reads it back through core_settings, then clears it.
 */
#include "config/core_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace zd {
namespace {

TEST(CoreSettings, ReleaseTakesOnlyAnHttpsOpenPageAsProofPage) {
  // The table fixes the accepted shape: empty, or https with the path exactly /open/, a port
  // allowed. Plain http, a missing trailing slash, another path, an extra segment, user info and a
  // fragment are all refused.
  const struct {
    std::string page;
    bool accepted;
  } cases[] = {
      {"", true},
      {"https://proofs.example/open/", true},
      {"https://proofs.example:8443/open/", true},
      {"http://proofs.example/open/", false},
      {"https://proofs.example/open", false},
      {"https://proofs.example/", false},
      {"https://proofs.example/open/x", false},
      {"https://user@proofs.example/open/", false},
      {"https://proofs.example/open/#key=", false},
  };
  for (const auto& c : cases) {
    const CoreSettings settings{.backend = {}, .backend_domain = {}, .proof_page_url = c.page};
    EXPECT_EQ(check_release_core_settings(settings).has_value(), c.accepted) << c.page;
  }
  // The backend's own rules still hold.
  const CoreSettings plain_http{
      .backend = {"http://abc.backend.example", ""}, .backend_domain = "backend.example", .proof_page_url = {}};
  EXPECT_FALSE(check_release_core_settings(plain_http));
}

#ifdef ZD_TEST_HOOKS
TEST(CoreSettings, ATestBuildMayPutOtherSettingsInPlaceOfTheBuiltOnes) {
  const CoreSettings built = core_settings();
  const CoreSettings other{.backend = {"https://proj.relay.test", "key"},
                           .backend_domain = "relay.test",
                           .proof_page_url = "https://proofs.test/open/"};
  override_core_settings(other);
  EXPECT_EQ(core_settings().backend.url, "https://proj.relay.test");
  EXPECT_EQ(core_settings().backend_domain, "relay.test");
  EXPECT_EQ(core_settings().proof_page_url, "https://proofs.test/open/");
  // Passing nullopt drops the override, so core_settings again returns the built values. Without
  // this step the override would stay in place for later tests in the same process.
  override_core_settings(std::nullopt);
  EXPECT_EQ(core_settings().backend.url, built.backend.url);
  EXPECT_EQ(core_settings().backend_domain, built.backend_domain);
}
#endif

}  // namespace
}  // namespace zd
