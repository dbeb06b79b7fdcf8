/*
 * Table tests of the release backend check and of the loopback override, with JWTs assembled
 * locally so that the role claim can be varied.
 */
#include "config/backend_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"

namespace zd {
namespace {

std::string jwt(const std::string& claims) {
  const std::string header = R"({"alg":"HS256","typ":"JWT"})";
  auto part = [](const std::string& text) {
    return base64url_encode(std::vector<std::uint8_t>(text.begin(), text.end()));
  };
  // The third segment is a fixed text; the checker reads only the middle one.
  return part(header) + "." + part(claims) + ".c2lnbmF0dXJl";
}

TEST(BackendSettings, ReleaseTakesOnlyAnHttpsOriginAndNoServiceRoleKey) {
  const std::string anon = jwt(R"({"iss":"backend","role":"anon"})");
  struct Case {
    std::string url;
    std::string key;
    bool accepted;
  };
  // Rows cover an empty setup, an origin with a port, a key that is no JWT, plain http including
  // loopback, a trailing slash or path, another scheme, a service_role claim, a near-miss role,
  // and a three-part key whose payload does not decode.
  const std::vector<Case> cases = {
      {"", "", true},
      {"https://abc.backend.example", anon, true},
      {"https://abc.backend.example:8443", "sb_publishable_x", true},
      {"http://abc.backend.example", anon, false},
      {"http://127.0.0.1:54321", anon, false},
      {"https://abc.backend.example/", anon, false},
      {"https://abc.backend.example/rest", anon, false},
      {"ftp://abc.backend.example", anon, false},
      {"https://abc.backend.example", jwt(R"({"role":"service_role"})"), false},
      {"https://abc.backend.example", jwt(R"({"role":"service_role_x"})"), true},
      {"https://abc.backend.example", "a.b.c", true},
  };
  // Only acceptance is compared through has_value(); the url is streamed to name a failing row.
  for (const auto& c : cases) EXPECT_EQ(check_release_backend({c.url, c.key}).has_value(), c.accepted) << c.url;
}

TEST(BackendSettings, TheTestOverrideIsOnlyALoopbackPort) {
  // 1 and 65535 are the ends of the accepted range.
  for (const char* url : {"http://127.0.0.1:1", "http://127.0.0.1:54321", "http://127.0.0.1:65535"})
    EXPECT_TRUE(test_backend_override(url, "key")) << url;
  // Each rejected url must give the same single message: missing or empty port, zero, out of
  // range, leading zero, trailing path or userinfo, another scheme or host, or a signed port.
  for (const char* url : {"", "http://127.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:0", "http://127.0.0.1:65536",
                          "http://127.0.0.1:080", "http://127.0.0.1:80/", "http://127.0.0.1:80@evil.example",
                          "https://127.0.0.1:443", "http://localhost:80", "http://127.0.0.2:80",
                          "http://10.0.0.1:80", "http://127.0.0.1:-1", "http://127.0.0.1:+80"})
    EXPECT_EQ(test_backend_override(url, "key").error(), "the test backend address must be http://127.0.0.1:PORT")
        << url;
}

}  // namespace
}  // namespace zd
