#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>
#include <system_error>

#include "archive/catalogue_heap.h"
#include "config/app_context.h"
#include "shell/shell_app.h"
#include "util/app_identity.h"
#ifdef ZD_TEST_HOOKS
#include "config/core_settings.h"
#include "platform/scripted_dialogs.h"
#endif

namespace {

#ifdef ZD_TEST_HOOKS
// Test builds: --automation lets WebKitWebDriver drive the window; ZD_TEST_DIALOGS names a script of dialog
// answers (and ZD_TEST_DIALOG_LOG a file that logs each dialog request).
void apply_test_hooks(int argc, char** argv, zd::ShellOptions& options, std::unique_ptr<zd::Dialogs>& dialogs) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  const char* script = std::getenv("ZD_TEST_DIALOGS");
  if (script == nullptr) return;
  auto answers = zd::ScriptedDialogs::read_script(script);
  if (!answers) {
    std::cerr << answers.error() << '\n';
    std::exit(2);
  }
  std::optional<std::filesystem::path> log;
  if (const char* log_file = std::getenv("ZD_TEST_DIALOG_LOG")) log = log_file;
  dialogs = std::make_unique<zd::ScriptedDialogs>(std::move(*answers), std::move(log));
  options.dialogs = dialogs.get();
}

// ZD_TEST_BACKEND_URL (http://127.0.0.1:PORT only) and ZD_TEST_BACKEND_KEY point the pages at a stand-in.
void apply_test_backend(zd::AppConfig& config) {
  const char* url = std::getenv("ZD_TEST_BACKEND_URL");
  if (url == nullptr) return;
  const char* key = std::getenv("ZD_TEST_BACKEND_KEY");
  auto backend = zd::test_backend_override(url, key != nullptr ? key : "");
  if (!backend) {
    std::cerr << backend.error() << '\n';
    std::exit(2);
  }
  config.backend = std::move(*backend);
}

// ZD_TEST_PROOF_PAGE_URL gives exported proofs an unlock link, on the rule a release build's setting follows.
void apply_test_proof_page() {
  const char* url = std::getenv("ZD_TEST_PROOF_PAGE_URL");
  if (url == nullptr) return;
  zd::CoreSettings settings = zd::core_settings();
  settings.proof_page_url = url;
  if (auto checked = zd::check_release_core_settings(settings); !checked) {
    std::cerr << checked.error() << '\n';
    std::exit(2);
  }
  zd::override_core_settings(std::move(settings));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Without a display GTK would only say "cannot open display" and end the process. Only the display is
  // opened here: a second launch hands over to the first and needs nothing more of GTK.
  if (!gdk_init_check(&argc, &argv)) {
    std::cerr << zd::kProductName << " needs a desktop session to open its window: start it from your desktop's "
              << "application menu or from a terminal inside the desktop. On a machine without a desktop, start it "
              << "on a virtual display with: xvfb-run -a dbus-run-session scripts/start.sh\n";
    return 1;
  }
  zd::archive::configure_heap_for_catalogue_loads();
  zd::ShellOptions options;
  std::unique_ptr<zd::Dialogs> test_dialogs;
#ifdef ZD_TEST_HOOKS
  apply_test_hooks(argc, argv, options, test_dialogs);
#else
  (void)argc;
  (void)argv;
#endif
  zd::ShellApp shell(options);

  zd::Result<zd::AppConfig> config;
  try {
    config = zd::app_context_on_own_thread();
  } catch (const std::system_error& error) {
    std::cerr << zd::kProductName << " crashed: " << error.what() << '\n';
    return 101;
  }
  if (!config) {
    std::cerr << "The built-in configuration failed while it was being created: " << config.error() << '\n';
    return 101;
  }
#ifdef ZD_TEST_HOOKS
  apply_test_backend(*config);
  apply_test_proof_page();
#endif
  if (auto built = shell.build(std::move(*config)); !built) {
    std::cerr << zd::kProductName << " failed to start: " << built.error() << '\n';
    return 101;
  }
  const int status = shell.run();
  // Command bodies may still be at work on the pool; the process ends without waiting for them.
  std::fflush(nullptr);
  std::quick_exit(status);
}
