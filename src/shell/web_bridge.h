#pragma once

#include <filesystem>
#include <string>

#include <webkit2/webkit2.h>

#include "commands/dispatcher.h"
#include "config/backend_settings.h"
#include "platform/dialogs.h"

namespace zd {

// The command bridge between the pages and the core: JSON text both ways, through a script message handler
// that answers each message once. Requests count only with this run's key, which a script injected into
// the top frame of the app's own pages holds, and only while the view shows those pages.
class WebBridge {
 public:
  WebBridge(const CommandRuntime& runtime, Dialogs& dialogs, std::string product_name);

  // Points `context`'s web processes at the page extension in `folder` (empty: web-extensions/ beside the
  // program), which takes large answers into the page; before anything loads in `context`. Without it, large
  // answers travel in the replies.
  static void load_page_extension(WebKitWebContext* context, std::filesystem::path folder = {});

  // Installs the page script and the message handler on `manager`, for the pages shown in `view`. The script
  // hands the pages the backend settings.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view, const BackendSettings& backend);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  const CommandRuntime& runtime_;
  Dialogs& dialogs_;
  std::string product_name_;
  std::string token_;
  WebKitWebView* view_ = nullptr;
};

}  // namespace zd
