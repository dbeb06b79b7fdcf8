#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "access/read_allow_list.h"
#include "archive/archive_lock.h"
#include "base/file_descriptor.h"
#include "base/result.h"
#include "commands/dispatcher.h"
#include "config/app_context.h"
#include "phone_import/transfer_state.h"
#include "platform/linux/gio_opener.h"
#include "platform/linux/secret_service_store.h"
#include "proof_unlock/proof_unlocks.h"
#include "shell/app_scheme.h"
#include "shell/asset_scheme.h"
#include "shell/drive_watch.h"
#include "shell/gtk_dialogs.h"
#include "shell/web_bridge.h"
#include "shell/web_event_sink.h"
#include "shell/web_storage.h"
#include "shell/window_geometry.h"

namespace zd {

struct ShellOptions {
  bool automation = false;     // let a WebDriver session drive the main view (test builds only)
  Dialogs* dialogs = nullptr;  // dialogs in place of the native ones (test builds only)
};

// The desktop program: one GtkApplication per user session, its window "main" and the web view that shows
// the pages, with the command bridge, the dialogs, file drops and events wired to the core.
class ShellApp {
 public:
  explicit ShellApp(ShellOptions options);
  ~ShellApp();
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  // Registers the application in the session. The first instance then takes the instance lock and holds its
  // Archive folder, refused while another program holds it; a later one only hands over to it when it runs.
  Status build(AppConfig config);

  // Runs the event loop until the application ends; answers the exit status.
  int run();

 private:
  static void on_activate(GApplication* application, gpointer self);
  Status setup();
  Status open_main_window(const WindowConfig& window, const WebStorage& storage);
  void place_main_window(const WindowConfig& window);
  void bring_back_main_window();
  void enable_automation(WebKitWebContext* context);

  ShellOptions options_;
  GtkApplication* application_;
  GtkDialogs gtk_dialogs_;
  std::unique_ptr<Dialogs> scripted_dialogs_;
  Dialogs* dialogs_;
  ReadAllowList read_allow_list_;
  TransferState transfer_state_;
  WebEventSink events_;
  SecretServiceStore key_store_;
  GioOpener opener_;
  ProofUnlocks proof_unlocks_{events_};
  App app_;
  TaskPool workers_;
  TaskPool blocking_;
  RunningWork running_work_;
  CommandRuntime runtime_;
  WebBridge bridge_;

  std::optional<AppConfig> config_;
  std::optional<AppScheme> scheme_;
  std::optional<AssetScheme> asset_scheme_;
  std::optional<archive::ArchiveFolderHold> archive_hold_;
  std::optional<DriveWatch> drive_watch_;
  std::filesystem::path data_dir_;
  FileDescriptor instance_lock_;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WindowState window_state_;
  bool set_up_ = false;
  int exit_status_ = 0;
};

}  // namespace zd
