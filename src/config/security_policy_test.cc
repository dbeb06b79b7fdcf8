/*
 * Checks the generated policy header against expected directives for four cases: a page with its
 * own hashes, a page without, a plain-http backend, and the hashes the page build really produced.
 * Headers are parsed back into a name-to-sources map, so the tests check content but not directive
 * order.
 */
#include "config/security_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "config/app_context.h"

namespace zd {
namespace {

// Splits on ';', drops leading spaces and takes the text before the first space as the name; a
// directive name seen twice fails the test.
std::map<std::string, std::string> directives(const std::string& header) {
  std::map<std::string, std::string> found;
  std::istringstream in(header);
  for (std::string part; std::getline(in, part, ';');) {
    part.erase(0, part.find_first_not_of(' '));
    const auto space = part.find(' ');
    EXPECT_TRUE(found.emplace(part.substr(0, space), part.substr(space + 1)).second) << part;
  }
  return found;
}

AppConfig config_with(BackendSettings backend) {
  // Starts from the real app context so the built directive list is used, then replaces only the
  // hashes and the backend.
  AppConfig config = app_context();
  config.script_hashes = {.shared = {"'sha256-shared'"},
                          .by_page = {{"/home/index.html", {"'sha256-home1'", "'sha256-home2'"}},
                                      {"/index.html", {"'sha256-root'"}}}};
  config.backend = std::move(backend);
  return config;
}

TEST(SecurityPolicy, TwelveDirectivesWithThePagesHashesAndTheBackend) {
  const auto policy = directives(
      content_security_policy(config_with({"https://abc.backend.example", "k"}), "/home/index.html"));
  const std::string media = "'self' asset: data: blob: http://asset.localhost https://asset.localhost "
                            "http://127.0.0.1:47631";
  const std::map<std::string, std::string> expected = {
      {"default-src", "'self'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
      {"script-src", "'self' 'sha256-shared' 'sha256-home1' 'sha256-home2'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self' data:"},
      {"connect-src", "'self' ipc: http://ipc.localhost https://abc.backend.example wss://abc.backend.example"},
      {"img-src", media + " thumbnail:"},
      {"media-src", media},
      {"frame-src", "http://127.0.0.1:47631"},
      {"object-src", "http://127.0.0.1:47631"},
      {"worker-src", "'self' blob:"},
  };
  EXPECT_EQ(policy, expected);
}

TEST(SecurityPolicy, EachPageGetsOnlyItsOwnInlineHashes) {
  // An empty BackendSettings is not configured, so connect-src keeps its built sources unchanged.
  const auto root = directives(content_security_policy(config_with({}), "/index.html"));
  EXPECT_EQ(root.at("script-src"), "'self' 'sha256-shared' 'sha256-root'");
  EXPECT_EQ(root.at("connect-src"), "'self' ipc: http://ipc.localhost");
  // /login/index.html has no entry in these test hashes, so it gets only the shared one.
  const auto other = directives(content_security_policy(config_with({}), "/login/index.html"));
  EXPECT_EQ(other.at("script-src"), "'self' 'sha256-shared'");
}

TEST(SecurityPolicy, ATestStandInIsReachedOverHttpAndWs) {
  const auto policy = directives(content_security_policy(config_with({"http://127.0.0.1:54321", "k"}), "/index.html"));
  EXPECT_EQ(policy.at("connect-src"), "'self' ipc: http://ipc.localhost http://127.0.0.1:54321 ws://127.0.0.1:54321");
}

TEST(SecurityPolicy, TheBuiltPagesHaveTheirHashes) {
  const AppConfig config = app_context();
  EXPECT_FALSE(config.script_hashes.shared.empty());
  for (const char* page : {"/index.html", "/home/index.html", "/login/index.html", "/welcome/index.html",
                           "/archive/index.html", "/proof-studio/index.html", "/certificate-studio/index.html",
                           "/certificate/index.html", "/404.html", "/404/index.html", "/_not-found/index.html"}) {
    const auto hashes = config.script_hashes.by_page.find(page);
    ASSERT_NE(hashes, config.script_hashes.by_page.end()) << page;
    ASSERT_FALSE(hashes->second.empty()) << page;
    // 53 is the length of a quoted SHA-256 source: 8 for 'sha256-, 44 base64 characters of the
    // 32-byte digest, and 1 for the closing quote.
    for (const auto& hash : hashes->second) EXPECT_EQ(hash.size(), 53u) << hash;
  }
  // The test expects the two not-found pages to carry the same hash list.
  EXPECT_EQ(config.script_hashes.by_page.at("/404.html"), config.script_hashes.by_page.at("/_not-found/index.html"));
}

}  // namespace
}  // namespace zd
