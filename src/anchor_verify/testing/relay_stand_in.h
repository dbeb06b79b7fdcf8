#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "anchor_verify/https_client.h"
#include "anchor_verify/relay_address.h"

namespace zd::anchor::testing {

// The names the stand-in answers to: its base address is "https://<kProject>.<kDomain>".
inline constexpr std::string_view kProject = "standin";
inline constexpr std::string_view kDomain = "relay.test";
// In the form the backend issues publishable keys: a prefix and 31 letters, digits or underscores.
inline constexpr std::string_view kPublishableKey = "sb_publishable_Test_Key_0123456789abcdefghijkl";

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value, as received
  std::string body;

  // The value of the one header of that name (any case); nothing when it is absent or given twice.
  std::optional<std::string> header(std::string_view name) const;
};

// How the stand-in answers: status, body and extra headers, after an optional pause before the headers and
// another in the middle of the body.
struct ScriptedAnswer {
  int status = 200;
  std::string body{};
  std::vector<std::pair<std::string, std::string>> headers{};
  std::chrono::milliseconds before_headers{0};
  std::chrono::milliseconds within_body{0};
};

// The anchor relay for tests: an HTTPS server on 127.0.0.1 at a port of the system's choosing, with a
// certificate for "<kProject>.<kDomain>" from a CA made for it. While it lives, https_post reaches it through
// the test route (with `timeouts`), trusting only that CA. It records every request and gives each the answer
// scripted last (500 with an empty body before any).
class RelayStandIn {
 public:
  explicit RelayStandIn(HttpsTimeouts timeouts = {std::chrono::seconds(5), std::chrono::seconds(5)});
  ~RelayStandIn();
  RelayStandIn(const RelayStandIn&) = delete;
  RelayStandIn& operator=(const RelayStandIn&) = delete;

  void answer(ScriptedAnswer answer);
  std::vector<RecordedRequest> requests() const;

  // Settings that name the stand-in, with the given publishable key.
  RelaySettings settings(std::string_view publishable_key = kPublishableKey) const;
  static std::string host();
  int port() const;
  const std::filesystem::path& ca_file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A body the acceptance rules take, for the given transaction hash, digest, block number and depth.
std::string confirmed_body(std::string_view transaction_hash, std::string_view digest, std::uint64_t block_number = 42,
                           std::uint64_t confirmations = 12);

}  // namespace zd::anchor::testing
