// A catalogue listing of 1,000, 10,000 and 100,000 small records (no thumbnails) from a command to the page script
// in a real web view: through the page extension (a sealed memory file in ASCII JSON) against the message reply
// alone, the baseline. The road through the extension is kept only while it pays at these sizes.
// Outside a desktop session the benchmark runs itself inside tests/desktop-session.sh.
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "access/read_allow_list.h"
#include "archive/record_writer.h"
#include "config/app_context.h"
#include "generated_catalogue.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/linux/gio_opener.h"
#include "platform/scripted_dialogs.h"
#include "shell/app_scheme.h"
#include "shell/page_reply.h"
#include "shell/web_bridge.h"
#include "shell/web_event_sink.h"

namespace zd {
namespace {

using namespace std::chrono_literals;

// The listing every call answers; set before each web view asks for it.
std::string listing;

Result<CommandBody> listing_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> { return listing; };
}

const CommandEntry kTable[] = {{"list_local_archive", listing_command}};

bool iterate_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 600s;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  return done();
}

// The median of five listings through the bridge, each to the parsed value in the page, in milliseconds; a
// negative number when the page could not answer.
constexpr char kTimeListings[] = R"(
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const started = performance.now();
      const answer = await window.__bridge.invoke('list_local_archive', {});
      times.push(performance.now() - started);
      if (answer.assets.length === 0) return -1;
    }
    return times.sort((a, b) => a - b)[2];)";

class Window {
 public:
  explicit Window(bool with_page_extension) {
    context_ = webkit_web_context_new_ephemeral();
    if (with_page_extension) WebBridge::load_page_extension(context_, ZD_PAGE_EXTENSION_FOLDER);
    scheme_.register_on(context_);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    bridge_.attach(content, view_, BackendSettings{});
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    bool loaded = false;
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                       if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    webkit_web_view_load_uri(view_, "app://localhost/index.html");
    iterate_until([&] { return loaded; });
    g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window() {
    gtk_widget_destroy(window_);
    g_object_unref(context_);
  }

  double median_listing_ms() {
    struct Outcome {
      bool done = false;
      double ms = -1;
    } outcome;
    const std::string body = std::string("return await (async () => {") + kTimeListings + "})();";
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result,
                                                                                      nullptr)) {
            out->ms = jsc_value_to_double(value);
            g_object_unref(value);
          }
          out->done = true;
        },
        &outcome);
    iterate_until([&] { return outcome.done; });
    return outcome.ms;
  }

 private:
  ReadAllowList allow_list_;
  TransferState transfer_state_;
  ScriptedDialogs dialogs_{{}};
  WebEventSink events_;
  testing::ScriptedKeyStore key_store_;
  GioOpener opener_;
  App app_{allow_list_, transfer_state_, dialogs_, events_, key_store_, opener_};
  TaskPool workers_{2};
  TaskPool blocking_{8};
  CommandRuntime runtime_{app_, kTable, workers_, blocking_};
  WebBridge bridge_{runtime_, dialogs_, "ZizaroduDava"};
  AppScheme scheme_{app_context()};
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

int run() {
  bool pays_everywhere = true;
  for (const std::size_t count : {1'000, 10'000, 100'000}) {
    listing = archive::answer_json(bench::generated_catalogue(count, 0));
    const double through_extension = Window(true).median_listing_ms();
    const double through_reply = Window(false).median_listing_ms();
    if (through_extension < 0 || through_reply < 0) {
      std::fprintf(stderr, "the page did not answer the listing of %zu records\n", count);
      return 1;
    }
    const bool pays = through_extension < through_reply;
    pays_everywhere = pays_everywhere && pays;
    std::printf("listing of %zu small records (%.1f MB) to the page: through the page extension %.1f ms; through "
                "the reply (baseline) %.1f ms; ratio %.2fx; the extension pays: %s\n",
                count, static_cast<double>(listing.size()) / 1e6, through_extension, through_reply,
                through_extension / through_reply, pays ? "yes" : "no");
  }
  std::printf("the page extension pays at every size: %s\n", pays_everywhere ? "yes" : "no");
  return 0;
}

}  // namespace
}  // namespace zd

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    char session[] = ZD_DESKTOP_SESSION;
    char* again[] = {session, self, nullptr};
    ::execv(session, again);
    std::perror("tests/desktop-session.sh");
    return 1;
  }
  if (!gtk_init_check(&argc, &argv)) return 1;
  return zd::run();
}
