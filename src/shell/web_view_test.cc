// The command bridge and the events in a real web view showing the embedded page.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "access/read_allow_list.h"
#include "config/app_context.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/linux/gio_opener.h"
#include "platform/scripted_dialogs.h"
#include "shell/app_scheme.h"
#include "shell/page_message.h"
#include "shell/page_reply.h"
#include "shell/web_bridge.h"
#include "shell/web_event_sink.h"

namespace zd {
namespace {

using namespace std::chrono_literals;

// Answers its `text` after a random pause, so that answers come back out of order.
Result<CommandBody> echo_later_command(const CommandArgs& args, App&) {
  auto text = read_text(args, "text");
  if (!text) return fail(text.error());
  return [text = *text]() -> Result<std::string> {
    thread_local std::minstd_rand random(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
    return "\"" + text + "\"";
  };
}

Result<CommandBody> refusing_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> { return fail("This Archive's drive is not connected."); };
}

// An answer well past the size the bridge hands over as a script value, with text outside ASCII.
Result<CommandBody> large_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += "\u00fc\u20ac ";
    return "{\"text\":\"" + text + "\"}";
  };
}

const CommandEntry kTable[] = {
    {"echo_later", echo_later_command}, {"refusing", refusing_command}, {"large", large_command}};

void iterate_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(done()) << "timed out";
}

class WebViewTest : public ::testing::Test {
 protected:
  virtual bool with_page_extension() const { return true; }

  void SetUp() override {
    context_ = webkit_web_context_new_ephemeral();
    if (with_page_extension()) WebBridge::load_page_extension(context_);
    scheme_.register_on(context_);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    bridge_.attach(content, view_, BackendSettings{});
    events_.set_view(view_);
    window_ = gtk_offscreen_window_new();
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    load("app://localhost/index.html");
  }

  void TearDown() override {
    gtk_widget_destroy(window_);
    g_object_unref(context_);
  }

  void load(const char* uri) {
    bool finished = false;
    const gulong handler = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                              if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                            }),
                                            &finished);
    webkit_web_view_load_uri(view_, uri);
    iterate_until([&] { return finished; });
    g_signal_handler_disconnect(view_, handler);
  }

  // Runs an async function body in the page and answers the JSON text of what it returns.
  std::string run(const std::string& body) {
    struct Outcome {
      bool done = false;
      std::string json;
    } outcome;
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
            out->json = std::string("script failed: ") + error->message;
            g_error_free(error);
          }
          out->done = true;
        },
        &outcome);
    iterate_until([&] { return outcome.done; });
    return outcome.json;
  }

  ReadAllowList allow_list_;
  TransferState transfer_state_;
  ScriptedDialogs dialogs_{{}};
  WebEventSink events_;
  testing::ScriptedKeyStore key_store_;
  GioOpener opener_;
  App app_{allow_list_, transfer_state_, dialogs_, events_, key_store_, opener_};
  TaskPool workers_{2};
  TaskPool blocking_{64};
  CommandRuntime runtime_{app_, kTable, workers_, blocking_};
  WebBridge bridge_{runtime_, dialogs_, "ZizaroduDava"};
  AppScheme scheme_{app_context()};
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

TEST_F(WebViewTest, ConcurrentCallsEachGetTheirOwnAnswer) {
  EXPECT_EQ(run(R"(
      const texts = Array.from({length: 30}, (_, i) => `call ${i}`);
      const answers = await Promise.all(texts.map(text => window.__bridge.invoke('echo_later', {text})));
      return answers.every((answer, i) => answer === texts[i]);)"),
            "true");
}

TEST_F(WebViewTest, FailuresRejectWithTheirTextUnchanged) {
  const std::string catch_text = ".then(() => 'resolved', error => error)";
  EXPECT_EQ(run("return window.__bridge.invoke('refusing')" + catch_text), R"("This Archive's drive is not connected.")");
  EXPECT_EQ(run("return window.__bridge.invoke('echo_later', {text: 7})" + catch_text),
            R"("invalid args `text` for command `echo_later`: invalid type: integer `7`, expected a string")");
  EXPECT_EQ(run("return window.__bridge.invoke('nothing')" + catch_text), R"("Command nothing not found")");
}

// Large answers take the page extension; the same answers without it travel in the replies.
class WebViewWithoutExtensionTest : public WebViewTest {
  bool with_page_extension() const override { return false; }
};

constexpr char kLargeAnswersArriveWhole[] = R"(
    const answers = await Promise.all([1, 2, 3].map(() => window.__bridge.invoke('large')));
    return answers.every(answer => answer.text === '\u00fc\u20ac '.repeat(100000));)";

TEST_F(WebViewTest, LargeAnswersArriveWhole) {
  ASSERT_GE(std::string("\u00fc\u20ac ").size() * 100'000, kDeliveredAnswerBytes);
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kLargeAnswersArriveWhole), "true");
  EXPECT_EQ(answers_taken_by_page_extension(), taken + 3);
}

TEST_F(WebViewWithoutExtensionTest, LargeAnswersArriveWhole) {
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kLargeAnswersArriveWhole), "true");
  EXPECT_EQ(answers_taken_by_page_extension(), taken);
}

TEST_F(WebViewTest, EventsReachTheListenersWithTheirPayloadIntact) {
  run("window.seen = []; window.__bridge.on('scan-progress', payload => window.seen.push(payload));");
  // Written as the page writes it back: a line separator and non-ASCII text stay raw.
  const std::string payload = "{\"name\":\"</script> \\\"quoted\\\" \u2028 \u00fc\",\"done\":1}";
  events_.emit("scan-progress", payload);
  events_.emit("asset-move-progress", R"({"other":true})");
  std::string seen;
  iterate_until([&] {
    seen = run("return window.seen;");
    return seen != "[]";
  });
  EXPECT_EQ(seen, "[" + payload + "]");
}

TEST_F(WebViewTest, TheBridgeIsOnlyOnTheAppsPages) {
  EXPECT_EQ(run("return typeof window.__bridge;"), R"("object")");
  EXPECT_EQ(run("return Object.isFrozen(window.__bridge) && delete window.__bridge;"), "false");
  load("about:blank");
  EXPECT_EQ(run("return typeof window.__bridge;"), R"("undefined")");
  EXPECT_EQ(run(R"(
      const message = JSON.stringify({token: '', request: {cmd: 'echo_later', args: {text: 'x'}}});
      return window.webkit.messageHandlers.bridge.postMessage(message).then(() => 'resolved', e => e.message);)"),
            R"("forbidden")");
}

}  // namespace
}  // namespace zd
