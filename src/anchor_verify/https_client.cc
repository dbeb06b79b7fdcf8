/*
 * Performs one HTTPS POST with libcurl's easy interface. https_post builds a header list and
 * points the handle at a Transfer record and three callbacks, then runs the transfer on the
 * calling thread. on_header notes when the final header block ends, and on_body collects the
 * answer up to kMaxAnswerBytes. on_progress enforces the two-part time-out from those timestamps,
 * with CURLOPT_TIMEOUT_MS as an outer limit. In test builds a process-wide route, guarded by a
 * mutex, redirects the connection and replaces the CA file and the time-outs.
 */
#include "anchor_verify/https_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace zd::anchor {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef ZD_TEST_HOOKS
// Written by set_https_test_route and read by every https_post from any thread, hence the mutex;
// the route is copied out under the lock.
std::mutex test_route_mutex;
std::optional<HttpsTestRoute> test_route;

std::optional<HttpsTestRoute> current_test_route() {
  std::lock_guard lock(test_route_mutex);
  return test_route;
}
#endif

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl would pass CR and LF through into the header block.
bool may_send(std::string_view value) {
  // Tab, CR, LF and NUL fall below 0x20 and DEL equals 0x7F, so any one of them makes the whole
  // value unsendable.
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool append(HeaderList& list, const std::string& line) {
  // curl_slist_append returns the list's head, which is the old head when the list was not empty.
  // It returns null when allocation fails, and the old list is then left intact.
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// The state of one transfer, seen by libcurl's callbacks.
struct Transfer {
  CURL* handle = nullptr;
  HttpsTimeouts timeouts;
  Clock::time_point started = Clock::now();
  // Set once, when the first header block with a final status ends; at that moment on_progress
  // switches from the header limit to the body limit.
  std::optional<Clock::time_point> headers_ended;
  std::string body;
  // Lets https_post tell the write error that on_body caused apart from any other failure.
  bool body_too_long = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // libcurl passes each header line to this callback, including the empty line that ends a block,
  // so an empty line marks the end of one response's headers.
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // An interim 1xx block is followed by the real one.
    if (status >= 200 && !transfer.headers_ended) transfer.headers_ended = Clock::now();
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Checked before appending, so the body never exceeds the limit: exactly kMaxAnswerBytes is
  // kept, and one byte more stops the transfer.
  if (transfer.body.size() + bytes > kMaxAnswerBytes) {
    transfer.body_too_long = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// The split time-out: the answer's headers within one limit, its body within another from then on.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  const auto now = Clock::now();
  // A non-zero return aborts the transfer, which https_post reports as kFailed. For example, with
  // 20 s limits, headers that arrive at 5 s allow the body to run until 25 s.
  if (!transfer.headers_ended) return now - transfer.started > transfer.timeouts.until_headers ? 1 : 0;
  return now - *transfer.headers_ended > transfer.timeouts.for_body ? 1 : 0;
}

bool set_up(CURL* handle, const HttpsPost& post, const curl_slist* headers, Transfer& transfer) {
  // An overall limit one second beyond both phases together: 20 000 + 20 000 + 1 000 = 41 000 ms
  // with the defaults.
  const auto backstop = transfer.timeouts.until_headers + transfer.timeouts.for_body + std::chrono::seconds(1);
  bool ok = curl_easy_setopt(handle, CURLOPT_URL, post.url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  // The peer's chain and, at level 2, its host name must both verify, or the handshake ends the
  // call.
  ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK;
  ok = ok &&
       curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(post.body.size())) == CURLE_OK;
  // libcurl does not copy POSTFIELDS, so post.body must stay alive until curl_easy_perform
  // returns, as it does within this call.
  ok = ok && curl_easy_setopt(handle, CURLOPT_POSTFIELDS, post.body.data()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(backstop.count())) == CURLE_OK;
  return ok;
}

#ifdef ZD_TEST_HOOKS
// The route a test set, if any: the stand-in's address, its CA and shorter time-outs. The stand-in is on the
// loopback interface, so a proxy of the test machine must not take the request.
bool apply_test_route(CURL* handle, Transfer& transfer, HeaderList& connect_to) {
  const auto route = current_test_route();
  if (!route) return true;
  // Set before set_up reads transfer.timeouts, so the backstop follows the test's time-outs.
  transfer.timeouts = route->timeouts;
  bool ok = append(connect_to, route->connect_to);
  ok = ok && curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connect_to.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_CAINFO, route->ca_file.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") == CURLE_OK;
  return ok;
}
#endif

}  // namespace

std::expected<HttpsAnswer, HttpsFailure> https_post(const HttpsPost& post) {
  static std::once_flag curl_ready;
  // curl_global_init is not thread-safe, so it runs once per process before any handle is made.
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  // libcurl uses the transfer and the lists until the handle is gone: they are made first and freed last.
  Transfer transfer;
  HeaderList headers;
#ifdef ZD_TEST_HOOKS
  HeaderList connect_to;
#endif
  EasyHandle handle(curl_easy_init());
  if (!handle) return std::unexpected(HttpsFailure::kNotStarted);
  transfer.handle = handle.get();

  for (const auto& [name, value] : post.headers) {
    if (!may_send(value)) return std::unexpected(HttpsFailure::kFailed);
    if (!append(headers, name + ": " + value)) return std::unexpected(HttpsFailure::kNotStarted);
  }
  // The body goes at once, without waiting for a "100 Continue".
  if (!append(headers, "Expect:")) return std::unexpected(HttpsFailure::kNotStarted);

#ifdef ZD_TEST_HOOKS
  if (!apply_test_route(handle.get(), transfer, connect_to)) return std::unexpected(HttpsFailure::kNotStarted);
#endif
  if (!set_up(handle.get(), post, headers.get(), transfer)) return std::unexpected(HttpsFailure::kNotStarted);

  const CURLcode result = curl_easy_perform(handle.get());
  // A write error that on_body raised for an oversized body still counts as an answer, with its
  // status kept and no body. Every other failure, including a progress abort, is kFailed.
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.body_too_long)) {
    return std::unexpected(HttpsFailure::kFailed);
  }
  HttpsAnswer answer;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  if (!transfer.body_too_long) answer.body = std::move(transfer.body);
  return answer;
}

#ifdef ZD_TEST_HOOKS
void set_https_test_route(std::optional<HttpsTestRoute> route) {
  std::lock_guard lock(test_route_mutex);
  test_route = std::move(route);
}
#endif

}  // namespace zd::anchor
