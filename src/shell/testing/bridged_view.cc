/*
 * Builds a test harness around the embedded page: an ephemeral web context with the app scheme
 * and, when asked, the page extension, a web view made from that context, the bridge attached to a
 * fresh user content manager, and an offscreen window that holds the view. load and run start work
 * in the page and then drive the GTK main loop by hand until it finishes. The context must have
 * its extension folder and scheme before the view is made from it.
 */
#include "shell/testing/bridged_view.h"

#include "config/app_context.h"
#include "shell/page_recovery.h"

namespace zd::testing {

BridgedView::BridgedView(std::span<const CommandEntry> table, bool with_page_extension,
                         const std::filesystem::path& extension_folder)
    : runtime_{app_, table, workers_, blocking_, running_}, scheme_{app_context()} {
  // Ephemeral, so each harness starts without website data left by another.
  context_ = webkit_web_context_new_ephemeral();
  // Set before the view below exists, so the context's web processes start with it.
  if (with_page_extension) WebBridge::load_page_extension(context_, extension_folder);
  scheme_.register_on(context_);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
  // The view keeps its own reference, so the manager is still alive when it is given to attach
  // below.
  g_object_unref(content);
  bridge_.attach(content, view_, BackendSettings{});
  // The clock is read at each call, so set_monotonic_time takes effect even after construction;
  // while it is unset, the system's monotonic clock is used.
  reload_page_when_its_process_ends(view_, [this] { return monotonic_time_us_.value_or(g_get_monotonic_time()); });
  events_.set_view(view_);
  // An offscreen window lets the view be realized and draw without appearing on screen.
  window_ = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
}

BridgedView::~BridgedView() {
  gtk_widget_destroy(window_);
  g_object_unref(context_);
}

bool BridgedView::load(const char* uri) {
  bool finished = false;
  const gulong handler =
      g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                       }),
                       &finished);
  webkit_web_view_load_uri(view_, uri);
  // Waits for iterate_until's default limit of 30 seconds; the handler is then disconnected
  // because `finished` lives on this stack.
  iterate_until([&] { return finished; });
  g_signal_handler_disconnect(view_, handler);
  return finished;
}

std::string BridgedView::run(const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string json;
  } outcome;
  // The body runs inside an async arrow function, and its awaited result is turned into JSON text;
  // for example, "return 1+1" answers "2".
  const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view_, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          out->json = text;
          g_free(text);
          g_object_unref(value);
        } else {
          // The prefix lets callers tell a failure from a JSON answer.
          out->json = std::string("script failed: ") + error->message;
          g_error_free(error);
        }
        out->done = true;
      },
      &outcome);
  // Waits up to 600 seconds, far beyond load's 30.
  if (!iterate_until([&] { return outcome.done; }, std::chrono::seconds(600))) return "script failed: timed out";
  return outcome.json;
}

}  // namespace zd::testing
