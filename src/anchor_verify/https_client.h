#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zd::anchor {

// An answer body longer than this is not read: it counts as no body.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

// A request may take `until_headers` until the answer's headers have arrived, then `for_body` more.
struct HttpsTimeouts {
  std::chrono::milliseconds until_headers{20'000};
  std::chrono::milliseconds for_body{20'000};
};

struct HttpsPost {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;
};

struct HttpsAnswer {
  long status = 0;
  std::optional<std::string> body;  // none when it was longer than kMaxAnswerBytes
};

enum class HttpsFailure {
  kNotStarted,  // no client could be made for the call
  kFailed,      // no answer: no connection, TLS refused, a time-out, or a header value that may not be sent
};

// One POST over HTTPS with a client made for this call alone, on the calling thread: HTTPS only, redirects
// answered as they are (not followed), the peer's certificate and host name checked, proxies as the
// environment sets them. A header value holding a control character (CR, LF, NUL...) is never sent. Nothing
// is logged: header values (session tokens) appear nowhere but in the request.
std::expected<HttpsAnswer, HttpsFailure> https_post(const HttpsPost& post);

#ifdef ZD_TEST_HOOKS
// Test builds only: where requests really connect (a CURLOPT_CONNECT_TO entry, "host:port:address:port"),
// the CA file that their certificate is checked against, and shorter time-outs. Set for the whole process;
// none restores the real route.
struct HttpsTestRoute {
  std::string connect_to;
  std::string ca_file;
  HttpsTimeouts timeouts;
};
void set_https_test_route(std::optional<HttpsTestRoute> route);
#endif

}  // namespace zd::anchor
