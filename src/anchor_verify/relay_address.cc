/*
 * Derives the relay function's URL from the backend's base address. It accepts only an https
 * origin whose host is an alphanumeric project reference followed by "." and the backend domain.
 */
#include "anchor_verify/relay_address.h"

#include <algorithm>

#include "anchor_verify/anchor_format.h"
#include "base/utf8.h"

namespace zd::anchor {
namespace {

constexpr std::string_view kScheme = "https://";

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<std::string> anchor_function_url(std::string_view base_address, std::string_view backend_domain) {
  std::string_view address = trim_unicode_space(base_address);
  while (address.ends_with('/')) address.remove_suffix(1);
  if (backend_domain.empty() || !address.starts_with(kScheme)) return std::nullopt;
  const std::string_view host = address.substr(kScheme.size());

  const std::string suffix = "." + std::string(backend_domain);
  if (!host.ends_with(suffix)) return std::nullopt;
  const std::string_view project = host.substr(0, host.size() - suffix.size());
  if (project.empty() || !std::ranges::all_of(project, is_ascii_alnum)) return std::nullopt;

  std::string url(kScheme);
  url += host;
  url += kRelayFunctionPath;
  return url;
}

}  // namespace zd::anchor
