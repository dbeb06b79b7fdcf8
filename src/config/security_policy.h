#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zd {

struct AppConfig;

struct PolicyDirective {
  std::string name{};
  std::string sources{};
};

// The twelve directives of the pages' content security policy, before the build's script hashes and the
// backend's origin are added.
std::vector<PolicyDirective> built_security_policy();

// The Content-Security-Policy header of the HTML page `page_key` (e.g. "/home/index.html"): script-src gains the
// shared and that page's script hashes, connect-src the backend's origin (https and wss; http and ws for a
// test stand-in). style-src is written as configured.
std::string content_security_policy(const AppConfig& config, std::string_view page_key);

}  // namespace zd
