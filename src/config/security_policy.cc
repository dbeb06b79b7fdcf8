/*
 * Builds the pages' Content-Security-Policy: a fixed list of directives, then a per-page header
 * that adds script hashes to script-src and the backend's origin to connect-src. The header
 * follows the order and contents of config.security_policy rather than calling
 * built_security_policy, so the config decides which directives appear.
 */
#include "config/security_policy.h"

#include "config/app_context.h"
#include "playback/player_format.h"

namespace zd {
namespace {

// Each source is added with a leading space, so `sources` must already hold at least one source;
// an empty `more` leaves it unchanged.
void append_sources(std::string& sources, const std::vector<std::string>& more) {
  for (const auto& source : more) sources += " " + source;
}

}  // namespace

std::vector<PolicyDirective> built_security_policy() {
  const std::string media = "'self' asset: data: blob: http://asset.localhost https://asset.localhost " +
                            std::string(player::kOrigin);
  return {
      {"default-src", "'self'"},
      {"base-uri", "'self'"},
      {"form-action", "'self'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self' data:"},
      {"connect-src", "'self' ipc: http://ipc.localhost"},
      // Thumbnails come from the thumbnail store; a video's poster is an image too.
      {"img-src", media + " thumbnail:"},
      {"media-src", media},
      {"frame-src", std::string(player::kOrigin)},
      {"object-src", std::string(player::kOrigin)},
      {"worker-src", "'self' blob:"},
  };
}

std::string content_security_policy(const AppConfig& config, std::string_view page_key) {
  std::string header;
  for (const auto& directive : config.security_policy) {
    std::string sources = directive.sources;
    if (directive.name == "script-src") {
      append_sources(sources, config.script_hashes.shared);
      // The map's transparent comparator lets the string_view key be looked up without building a
      // std::string; a page with no entry gets only the shared hashes.
      if (const auto page = config.script_hashes.by_page.find(page_key); page != config.script_hashes.by_page.end())
        append_sources(sources, page->second);
    } else if (directive.name == "connect-src" && config.backend.configured()) {
      const std::string host = backend_host(config.backend);
      const bool secure = config.backend.url.starts_with("https://");
      sources += secure ? " https://" + host + " wss://" + host : " http://" + host + " ws://" + host;
    }
    // Directives are joined by "; " with no trailing separator.
    if (!header.empty()) header += "; ";
    header += directive.name + " " + sources;
  }
  return header;
}

}  // namespace zd
