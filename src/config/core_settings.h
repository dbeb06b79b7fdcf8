#pragma once

#include <optional>
#include <string>

#include "config/backend_settings.h"

namespace zd {

// The settings the core itself uses, all given at build time and empty unless the build names them: the hosted
// backend (the anchor check asks its relay), the backend's domain (a base address outside it is no relay) and
// the https address of the page that opens proof links (its path is "/open/").
struct CoreSettings {
  BackendSettings backend{};
  std::string backend_domain{};
  std::string proof_page_url{};
};

// The built settings, or in a test build the ones a test put in their place.
CoreSettings core_settings();

// A release build refuses what check_release_backend refuses, and a proof page address that is not
// "https://<host>/open/".
Status check_release_core_settings(const CoreSettings& settings);

#ifdef ZD_TEST_HOOKS
// Test builds only: settings in place of the built ones for the whole process; none restores them.
void override_core_settings(std::optional<CoreSettings> settings);
#endif

}  // namespace zd
