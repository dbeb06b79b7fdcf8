/*
 * Runs a loopback HTTPS server that plays the anchor relay for tests, records each POST and
 * answers it with the scripted reply. The constructor makes a fresh CA and server certificate for
 * host(), binds a free port, starts the listener thread, waits until it runs, writes the CA as a
 * PEM file and installs the HTTPS test route to that port. Impl's mutex guards the scripted
 * answer, the recorded requests and the stopped flag, which handler threads and the test share.
 * The destructor removes the route, wakes any pause, stops the server and joins the listener, in
 * that order.
 */
#include "anchor_verify/testing/relay_stand_in.h"

#include <httplib.h>

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "anchor_verify/testing/test_certificates.h"
#include "base/testing/temp_dir.h"
#include "json/json_writer.h"

namespace zd::anchor::testing {
namespace {

// Compares header names ASCII case-insensitively; names of different lengths never match, and the
// unsigned char cast keeps std::tolower defined for bytes above 127.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [key, value] : headers) {
    if (!same_name(key, name)) continue;
    // A second match makes the name ambiguous: with "Apikey: a" and "apikey: b", header("APIKEY")
    // answers nothing rather than either value.
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

struct RelayStandIn::Impl {
  // Declared before server because members are built in declaration order and the server is built
  // from these certificate and key pointers.
  TestCertificates certificates = make_test_certificates(RelayStandIn::host());
  zd::testing::TempDir folder;
  httplib::SSLServer server{certificates.server.get(), certificates.server_key.get()};
  std::thread listener;
  int port = 0;
  std::filesystem::path ca_file;

  mutable std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  // Until answer() is called, every request gets status 500 with an empty body and no pauses.
  ScriptedAnswer scripted{500, "", {}, {}, {}};
  std::vector<RecordedRequest> recorded;

  // False when the stand-in is being stopped.
  bool pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex);
    // wait_for returns true as soon as stopped is set, so pause answers false and a scripted delay
    // never holds up shutdown for its full length.
    return !stopping.wait_for(lock, time, [this] { return stopped; });
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    ScriptedAnswer answer;
    {
      std::lock_guard lock(mutex);
      // Recorded before any pause, so requests() shows a request even when its answer is delayed
      // or abandoned.
      RecordedRequest entry{request.method, request.path, {}, request.body};
      for (const auto& [name, value] : request.headers) entry.headers.emplace_back(name, value);
      recorded.push_back(std::move(entry));
      // Copied under the lock so an answer() call made during a pause does not change a reply
      // already in flight.
      answer = scripted;
    }
    // When stopping cuts the pause short, the handler returns without setting status, headers or
    // body.
    if (answer.before_headers.count() > 0 && !pause(answer.before_headers)) return;
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) response.set_header(name, value);
    if (answer.within_body.count() == 0) {
      response.set_content(answer.body, "application/json");
      return;
    }
    // With a pause inside the body, the first call writes the first half and the next call pauses,
    // then writes the rest: a 15-byte body goes out as 7 bytes, the pause, then the remaining 8
    // from offset 7.
    const std::size_t half = answer.body.size() / 2;
    response.set_content_provider(answer.body.size(), "application/json",
                                  [this, answer, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0) return sink.write(answer.body.data(), half);
                                    if (!pause(answer.within_body)) return false;
                                    return sink.write(answer.body.data() + offset, answer.body.size() - offset);
                                  });
  }
};

RelayStandIn::RelayStandIn(HttpsTimeouts timeouts) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  // Aborts the test program when the TLS server could not be set up from the made certificate and
  // key.
  if (!impl.server.is_valid()) std::abort();
  impl.server.Post(
      ".*", [&impl](const httplib::Request& request, httplib::Response& response) { impl.handle(request, response); });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) std::abort();
  // The loop below keeps the constructor from returning, and the route from being installed,
  // before the server accepts connections.
  impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  impl.ca_file = impl.folder / "relay-ca.pem";
  write_pem(impl.certificates.authority.get(), impl.ca_file);
  set_https_test_route(HttpsTestRoute{host() + ":443:127.0.0.1:" + std::to_string(impl.port), impl.ca_file, timeouts});
}

RelayStandIn::~RelayStandIn() {
  // The route goes first, so https_post stops aiming at this port before the server behind it is
  // stopped.
  set_https_test_route(std::nullopt);
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the lock so the predicate in pause sees it; notify_all then wakes every handler
    // waiting in a pause.
    impl_->stopped = true;
  }
  impl_->stopping.notify_all();
  impl_->server.stop();
  impl_->listener.join();
}

void RelayStandIn::answer(ScriptedAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->scripted = std::move(answer);
}

std::vector<RecordedRequest> RelayStandIn::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

RelaySettings RelayStandIn::settings(std::string_view publishable_key) const {
  return RelaySettings{"https://" + host(), std::string(kDomain), std::string(publishable_key)};
}

// Static, since it depends only on the constants: "standin.relay.test".
std::string RelayStandIn::host() { return std::string(kProject) + "." + std::string(kDomain); }

int RelayStandIn::port() const { return impl_->port; }

const std::filesystem::path& RelayStandIn::ca_file() const { return impl_->ca_file; }

std::string confirmed_body(std::string_view transaction_hash, std::string_view digest, std::uint64_t block_number,
                           std::uint64_t confirmations) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("status");
  writer.string("anchored");
  writer.key("verified");
  writer.boolean(true);
  writer.key("transactionHash");
  writer.string(transaction_hash);
  writer.key("sha256");
  writer.string(digest);
  writer.key("blockNumber");
  writer.unsigned_integer(block_number);
  writer.key("confirmations");
  writer.unsigned_integer(confirmations);
  writer.end_object();
  return writer.take();
}

}  // namespace zd::anchor::testing
