/*
 * Gives the core its settings from build-time values. In a build with ZD_TEST_HOOKS, a
 * process-wide override guarded by a mutex is returned instead while one is set. The release check
 * adds a proof page address rule on top of check_release_backend.
 */
#include "config/core_settings.h"

#include <mutex>
#include <regex>

#include "config/backend_settings_built.h"

namespace zd {
namespace {

#ifdef ZD_TEST_HOOKS
std::mutex override_mutex;
std::optional<CoreSettings> overridden;
#endif

bool is_proof_page_url(const std::string& url) {
  // Whole-string match: an https origin followed by exactly "/open/" and nothing after.
  static const std::regex page(R"(https://[A-Za-z0-9.-]+(:[0-9]{1,5})?/open/)");
  return std::regex_match(url, page);
}

}  // namespace

CoreSettings core_settings() {
#ifdef ZD_TEST_HOOKS
  {
    std::lock_guard lock(override_mutex);
    // The copy is taken while the lock is held, so a concurrent override cannot change it
    // mid-read.
    if (overridden) return *overridden;
  }
#endif
  return CoreSettings{.backend = built_backend_settings(),
                      .backend_domain = std::string(kBuiltBackendDomain),
                      .proof_page_url = std::string(kBuiltProofPageUrl)};
}

Status check_release_core_settings(const CoreSettings& settings) {
  // The backend's refusal is returned as is, before the proof page is looked at.
  if (auto backend = check_release_backend(settings.backend); !backend) return backend;
  // An empty proof page address is allowed.
  if (!settings.proof_page_url.empty() && !is_proof_page_url(settings.proof_page_url))
    return fail("the proof page address must be an https address whose path is \"/open/\"");
  return {};
}

#ifdef ZD_TEST_HOOKS
void override_core_settings(std::optional<CoreSettings> settings) {
  std::lock_guard lock(override_mutex);
  overridden = std::move(settings);
}
#endif

}  // namespace zd
