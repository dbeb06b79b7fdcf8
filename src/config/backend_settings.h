#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace zd {

// The hosted backend: its base address (an origin without a trailing "/") and its publishable key. Both empty
// when the build names no backend.
struct BackendSettings {
  std::string url{};
  std::string publishable_key{};

  bool configured() const { return !url.empty(); }
};

// The settings this program was built with.
BackendSettings built_backend_settings();

// A release build refuses a plain-http address (or anything but an https origin) and a key that is a JWT of
// role "service_role": that key would give every page the backend's full rights.
Status check_release_backend(const BackendSettings& settings);

// Test builds may point the pages at a stand-in on this machine: only "http://127.0.0.1:PORT".
Result<BackendSettings> test_backend_override(std::string_view url, std::string_view key);

// The address's scheme-less "host[:port]", for the policy's https and wss sources (or http and ws for the
// test stand-in).
std::string backend_host(const BackendSettings& settings);

}  // namespace zd
