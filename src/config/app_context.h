#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/backend_settings.h"
#include "config/page_hashes.h"
#include "config/security_policy.h"

namespace zd {

// One window of the built-in configuration, in logical pixels.
struct WindowConfig {
  std::string label{};
  std::string start_page{};
  std::string title{};
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// The built-in configuration the window shell is built from. The shell does not open the windows by itself.
struct AppConfig {
  std::string product_name{};
  std::string version{};
  std::string identifier{};
  std::vector<WindowConfig> windows{};
  std::vector<PolicyDirective> security_policy{};
  PageScriptHashes script_hashes{};
  BackendSettings backend{};
};

AppConfig app_context();

// The first window whose label is exactly "main", or "main window config missing".
Result<WindowConfig> main_window_config(const AppConfig& config);

// Builds the configuration on a thread of its own with an 8 MiB stack and waits for it. A build that throws
// answers its message; a thread that cannot be created throws std::system_error.
Result<AppConfig> app_context_on_own_thread();

}  // namespace zd
