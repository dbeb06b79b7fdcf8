/*
 * Validates backend settings. The release check takes only an https origin and rejects a
 * publishable key whose JWT payload claims the service_role role. The test override takes only a
 * loopback http address with a port, and backend_host strips the scheme for the policy's sources.
 */
#include "config/backend_settings.h"

#include <charconv>
#include <regex>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "config/backend_settings_built.h"

namespace zd {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kLoopback = "http://127.0.0.1:";

bool is_https_origin(std::string_view url) {
  // regex_match must cover the whole text, so any path, even a lone trailing slash, or any
  // userinfo fails. The port is 1 to 5 digits and its value is not range-checked.
  static const std::regex origin(R"(https://[A-Za-z0-9.-]+(:[0-9]{1,5})?)");
  return std::regex_match(url.begin(), url.end(), origin);
}

bool is_service_role_jwt(std::string_view key) {
  const auto first = key.find('.');
  // With no first dot, searching from npos finds nothing, so second is npos too and the check
  // below fails.
  const auto second = key.find('.', first == std::string_view::npos ? first : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  // Only the middle segment is decoded, and the signature is never checked. A key with fewer than
  // two dots, or an undecodable payload, is not a service_role key.
  const auto payload = base64url_decode(key.substr(first + 1, second - first - 1));
  if (!payload) return false;
  // The non-throwing parse yields a discarded value on bad JSON, which is not an object.
  const auto claims = nlohmann::json::parse(payload->begin(), payload->end(), nullptr, false);
  if (!claims.is_object()) return false;
  const auto role = claims.find("role");
  // The role must equal "service_role" exactly, so "service_role_x" passes.
  return role != claims.end() && role->is_string() && role->get<std::string>() == "service_role";
}

}  // namespace

BackendSettings built_backend_settings() {
  return BackendSettings{.url = std::string(kBuiltBackendUrl), .publishable_key = std::string(kBuiltBackendKey)};
}

Status check_release_backend(const BackendSettings& settings) {
  // An empty url counts as unconfigured and is allowed; the key is checked either way.
  if (settings.configured() && !is_https_origin(settings.url))
    return fail("the backend base address must be an https origin without a trailing \"/\"");
  if (is_service_role_jwt(settings.publishable_key))
    return fail("the publishable key is a service_role key, which must never reach the pages");
  return {};
}

Result<BackendSettings> test_backend_override(std::string_view url, std::string_view key) {
  const std::string_view port = url.starts_with(kLoopback) ? url.substr(kLoopback.size()) : std::string_view{};
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // A url without the loopback prefix gives an empty port. The port must be all digits with
  // nothing after, with no leading zero (so 0 and 080 fail) and at most 65535. from_chars into an
  // unsigned accepts neither '+' nor '-'.
  if (port.empty() || port.front() == '0' || error != std::errc{} || end != port.data() + port.size() ||
      number > 65535)
    return fail("the test backend address must be http://127.0.0.1:PORT");
  return BackendSettings{.url = std::string(url), .publishable_key = std::string(key)};
}

std::string backend_host(const BackendSettings& settings) {
  const auto scheme_end = settings.url.find("://");
  return scheme_end == std::string::npos ? settings.url : settings.url.substr(scheme_end + 3);
}

}  // namespace zd
