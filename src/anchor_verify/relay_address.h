#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zd::anchor {

// The hosted backend as the core is given it: the base address ("https://<project reference>.<domain>"), the
// backend's domain and the publishable key. Empty values mean that there is no relay.
struct RelaySettings {
  std::string base_address;
  std::string backend_domain;
  std::string publishable_key;
};

// "https://<host>/functions/v1/qvd-anchor" for a base address that is "https://", a project reference of ASCII
// letters and digits, "." and the backend's domain, with any number of "/" after it. Anything else (http, a
// port, a path, a user part, any other character) is no relay.
std::optional<std::string> anchor_function_url(std::string_view base_address, std::string_view backend_domain);

}  // namespace zd::anchor
