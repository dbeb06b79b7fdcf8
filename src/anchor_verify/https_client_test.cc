/*
 * Exercises https_post against a local HTTPS relay that is scripted per test. The tests cover the
 * request as received, redirects, the body size limit, TLS refusals, header value filtering and
 * the two time-outs. The relay records each request it receives, so the tests check both what came
 * back and whether anything reached it.
 */
#include "anchor_verify/https_client.h"

#include <gtest/gtest.h>

#include "anchor_verify/testing/relay_stand_in.h"
#include "anchor_verify/testing/test_certificates.h"
#include "base/testing/temp_dir.h"

namespace zd::anchor {
namespace {

using namespace std::chrono_literals;
using testing::RelayStandIn;
using testing::ScriptedAnswer;

HttpsPost post_to(std::string host, std::string path = "/f") {
  return HttpsPost{"https://" + host + path, {{"Content-Type", "application/json"}}, R"({"a":1})"};
}

TEST(HttpsPost, SendsTheRequestAndReadsTheAnswer) {
  RelayStandIn relay;
  relay.answer({.status = 201, .body = R"({"ok":true})", .headers = {{"X-Extra", "1"}}});
  // The recorded path must leave out the "?x=1" query.
  const auto answer = https_post(post_to(RelayStandIn::host(), "/functions/v1/qvd-anchor?x=1"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 201);
  EXPECT_EQ(answer->body, R"({"ok":true})");

  const auto requests = relay.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/functions/v1/qvd-anchor");
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[0].header("content-type"), "application/json");
  // The empty "Expect:" entry removes the header that libcurl would otherwise add.
  EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
}

TEST(HttpsPost, ARedirectIsAnsweredNotFollowed) {
  RelayStandIn relay;
  relay.answer({.status = 302, .headers = {{"Location", "https://" + RelayStandIn::host() + "/elsewhere"}}});
  const auto answer = https_post(post_to(RelayStandIn::host()));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 302);
  // A single recorded request shows that the Location was not followed.
  EXPECT_EQ(relay.requests().size(), 1u);
}

TEST(HttpsPost, TheBodyIsReadUpToOneMebibyte) {
  RelayStandIn relay;
  // The limit is inclusive: a body of kMaxAnswerBytes comes back whole, while one byte more gives
  // the status with no body.
  relay.answer({.body = std::string(kMaxAnswerBytes, 'x')});
  auto answer = https_post(post_to(RelayStandIn::host()));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body->size(), kMaxAnswerBytes);

  relay.answer({.body = std::string(kMaxAnswerBytes + 1, 'x')});
  answer = https_post(post_to(RelayStandIn::host()));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, std::nullopt);
}

TEST(HttpsPost, OnlyHttpsToAVerifiedHost) {
  RelayStandIn relay;
  relay.answer({.body = "{}"});
  // Plain HTTP is refused before any connection.
  EXPECT_EQ(https_post(HttpsPost{"http://" + RelayStandIn::host() + "/f", {}, ""}),
            std::unexpected(HttpsFailure::kFailed));

  // A certificate for another name, or from a CA the client does not trust, ends the call.
  zd::testing::TempDir folder;
  const std::string other_ca = folder / "other-ca.pem";
  testing::write_pem(testing::make_test_certificates("x.test").authority.get(), other_ca);
  // Prefixed with a host name, this forms a CURLOPT_CONNECT_TO entry that sends that name's port
  // 443 to the local relay.
  const std::string to_stand_in = ":443:127.0.0.1:" + std::to_string(relay.port());
  const struct {
    std::string host;
    std::string ca_file;
  } refused[] = {
      {"other.relay.test", ""},
      {RelayStandIn::host(), other_ca},
  };
  // The first case reaches the relay under a name its certificate does not carry. The second uses
  // the right name but trusts an unrelated CA.
  for (const auto& c : refused) {
    const std::string trusted = c.ca_file.empty() ? relay.ca_file().string() : c.ca_file;
    set_https_test_route(HttpsTestRoute{c.host + to_stand_in, trusted, {2s, 2s}});
    EXPECT_EQ(https_post(post_to(c.host)), std::unexpected(HttpsFailure::kFailed)) << c.host;
  }
  // Both refusals happen during the handshake, so no HTTP request is ever recorded.
  EXPECT_TRUE(relay.requests().empty());
}

TEST(HttpsPost, HeaderValuesWithControlCharactersAreNeverSent) {
  RelayStandIn relay;
  relay.answer({.body = "{}"});
  // Tab and DEL are refused along with CR, LF and NUL.
  for (const std::string& value : {std::string("token\r\nX-Injected: 1"), std::string("a\nb"), std::string("a\0b", 3),
                                   std::string("a\tb"), std::string("a\x7f")}) {
    HttpsPost post = post_to(RelayStandIn::host());
    post.headers.emplace_back("Authorization", "Bearer " + value);
    EXPECT_EQ(https_post(post), std::unexpected(HttpsFailure::kFailed));
  }
  EXPECT_TRUE(relay.requests().empty());
}

TEST(HttpsPost, TooSlowAnswersTimeOut) {
  // One-second limits on both phases: the scripted four-second pauses exceed them, and the 400 ms
  // pauses stay within them.
  RelayStandIn relay(HttpsTimeouts{1s, 1s});
  const struct {
    const char* what;
    ScriptedAnswer answer;
  } cases[] = {
      {"headers", {.body = "{}", .before_headers = 4s}},
      {"body", {.body = std::string(64, ' '), .within_body = 4s}},
  };
  for (const auto& c : cases) {
    // The stand-in would answer in full after its pause: only the time-out makes the call fail.
    relay.answer(c.answer);
    EXPECT_EQ(https_post(post_to(RelayStandIn::host())), std::unexpected(HttpsFailure::kFailed)) << c.what;
  }
  // Slow, but within each limit.
  relay.answer({.body = std::string(64, ' '), .before_headers = 400ms, .within_body = 400ms});
  EXPECT_TRUE(https_post(post_to(RelayStandIn::host())));
}

}  // namespace
}  // namespace zd::anchor
