/*
 * Assembles the built-in window and backend configuration, and can do so on a dedicated pthread
 * with an 8 MiB stack. The thread writes into a ConfigBuild on the caller's stack, and the caller
 * joins before reading it, so no lock is needed.
 */
#include "config/app_context.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <system_error>

#include "util/app_identity.h"

namespace zd {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

struct ConfigBuild {
  // Stays this failure when the build throws something other than a std::exception, since the
  // catch-all leaves it untouched.
  Result<AppConfig> result = fail("the built-in configuration was not created");
};

void* build_config(void* argument) {
  auto* build = static_cast<ConfigBuild*>(argument);
  try {
    build->result = app_context();
  } catch (const std::exception& error) {
    // Nothing may escape the thread function, so the exception's message becomes the result.
    build->result = fail(error.what());
  } catch (...) {
  }
  return nullptr;
}

}  // namespace

AppConfig app_context() {
  return AppConfig{
      .product_name = std::string(kProductName),
      .version = std::string(kAppVersion),
      .identifier = std::string(kBundleId),
      .windows = {WindowConfig{.label = "main",
                               .start_page = "index.html",
                               .title = std::string(kProductName),
                               .width = 1440,
                               .height = 900,
                               .min_width = 1100,
                               .min_height = 720}},
      .security_policy = built_security_policy(),
      .script_hashes = built_page_script_hashes(),
      .backend = built_backend_settings(),
  };
}

Result<WindowConfig> main_window_config(const AppConfig& config) {
  // Case-sensitive, exact match on the label; the first such window wins.
  const auto main = std::ranges::find(config.windows, std::string_view("main"), &WindowConfig::label);
  if (main == config.windows.end()) return fail("main window config missing");
  return *main;
}

Result<AppConfig> app_context_on_own_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  ConfigBuild build;
  pthread_t thread;
  // The thread is created only if the stack size was accepted; either error code reaches the throw
  // below.
  if (error == 0) error = pthread_create(&thread, &attributes, build_config, &build);
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "cannot start the configuration thread");
  // join returns only after build_config has stored its result, so moving build.result afterwards
  // reads a finished value.
  pthread_join(thread, nullptr);
  return std::move(build.result);
}

}  // namespace zd
