#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "access/read_allow_list.h"
#include "commands/dispatcher.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/linux/gio_opener.h"
#include "platform/scripted_dialogs.h"
#include "proof_unlock/proof_unlocks.h"
#include "shell/app_scheme.h"
#include "shell/testing/main_loop.h"
#include "shell/web_bridge.h"
#include "shell/web_event_sink.h"

namespace zd::testing {

// The embedded page in an offscreen web view whose bridge answers the commands of `table`, for the tests and
// benches of the bridge; on the GTK thread, in a desktop session. Large answers take the page extension of
// `extension_folder` (empty: beside the program), or, without the extension, the replies.
class BridgedView {
 public:
  BridgedView(std::span<const CommandEntry> table, bool with_page_extension,
              const std::filesystem::path& extension_folder = {});
  BridgedView(const BridgedView&) = delete;
  BridgedView& operator=(const BridgedView&) = delete;
  ~BridgedView();

  // Loads `uri` and waits until it has loaded; false when it did not in time.
  bool load(const char* uri);

  // Runs an async function body in the page and answers the JSON text of what it returns, or "script failed:"
  // and the error.
  std::string run(const std::string& body);

  WebEventSink& events() { return events_; }
  WebKitWebView* view() { return view_; }

  // From here on the page's recovery reads this time (microseconds) from its clock, not the system's.
  void set_monotonic_time(gint64 now_us) { monotonic_time_us_ = now_us; }

 private:
  std::optional<gint64> monotonic_time_us_;
  ReadAllowList allow_list_;
  TransferState transfer_state_;
  ScriptedDialogs dialogs_{{}};
  WebEventSink events_;
  ScriptedKeyStore key_store_;
  GioOpener opener_;
  ProofUnlocks proof_unlocks_{events_};
  App app_{allow_list_, transfer_state_, dialogs_, events_, key_store_, opener_, proof_unlocks_};
  TaskPool workers_{2};
  TaskPool blocking_{64};
  RunningWork running_;
  CommandRuntime runtime_;
  WebBridge bridge_{runtime_, dialogs_, "ZizaroduDava"};
  AppScheme scheme_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

}  // namespace zd::testing
