// A real web view plays a clip from the player and seeks in it, through a relay that notes every request head.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/temp_dir.h"
#include "playback/player.h"
#include "playback/player_listener.h"
#include "playback/raw_client.h"
#include "process/child_process.h"

namespace zd {
namespace {

using namespace std::chrono_literals;

// Passes each connection on to the player unchanged and keeps the request heads it carried.
class NotingRelay {
 public:
  // Members start in declaration order, and `accepting_` is declared last, so the listener, mutex
  // and vectors already exist when its thread begins accepting.
  NotingRelay(PlayerListener listener, std::uint16_t player_port)
      : listener_(std::move(listener)), player_port_(player_port), accepting_([this] { accept_all(); }) {}
  // Shutting the listening socket down makes `accept` fail, so `accept_all` returns and can be
  // joined. After that `connections_` no longer grows, so the later loops read it without the
  // lock.
  ~NotingRelay() {
    ::shutdown(listener_.socket.get(), SHUT_RDWR);
    accepting_.join();
    {
      // A connection the view left open would otherwise hold its thread.
      std::lock_guard lock(mutex_);
      for (const int socket : open_sockets_) ::shutdown(socket, SHUT_RDWR);
    }
    for (auto& connection : connections_) connection.join();
    // Sockets are closed only after every relay thread has been joined, so no thread is still
    // using a number when it is released.
    for (const int socket : open_sockets_) ::close(socket);
  }

  std::uint16_t port() const { return listener_.port; }
  // Returns a copy taken under the lock, because relay threads may still be appending heads.
  std::vector<std::string> heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  // Both vectors are pushed under one lock, so the destructor never sees a socket without its
  // thread.
  void accept_all() {
    for (;;) {
      const int client = ::accept(listener_.socket.get(), nullptr, nullptr);
      if (client < 0) return;
      std::lock_guard lock(mutex_);
      open_sockets_.push_back(client);
      connections_.emplace_back([this, client] { relay(client); });
    }
  }

  // Client sockets are closed only with the relay, so that shutting one down never meets a reused number.
  void relay(int client) {
    std::string head;
    char buffer[64 * 1024];
    // Reads until the blank line that ends the request head. Any bytes that arrived in the same
    // chunk after it are kept in `head` and sent on with it. Only this first head of each
    // connection is noted and sent; after it, bytes flow only from the player to the client.
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    {
      std::lock_guard lock(mutex_);
      heads_.push_back(head);
    }
    // Each client connection gets its own new connection to the player.
    const FileDescriptor player = testing::connect_to_loopback(player_port_);
    if (!player.valid()) return;
    testing::send_raw(player.get(), head);
    for (;;) {
      const ssize_t got = ::recv(player.get(), buffer, sizeof buffer, 0);
      if (got <= 0) return;
      // MSG_NOSIGNAL turns a send to a view that has already closed the connection into an error
      // return instead of SIGPIPE. A short or failed send ends this relay.
      if (::send(client, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) return;
    }
  }

  PlayerListener listener_;
  std::uint16_t player_port_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<int> open_sockets_;
  std::vector<std::thread> connections_;
  std::thread accepting_;
};

// Runs `body` as an async function in the page and returns its result as JSON text. The result is
// "script failed: …" when the script throws, or "timed out" if no answer comes within 60 seconds
// of spinning the default main context.
std::string run_in_page(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string json;
  } outcome;
  // For example, the body "return 1;" becomes "return JSON.stringify(await (async () => {return
  // 1;})());", so the page hands back the string "1".
  const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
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
  // The loop iterates without blocking, so the deadline is checked between events.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!outcome.done && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  return outcome.done ? outcome.json : "timed out";
}

// Encodes a six-second clip, serves it through the player behind a relay, and plays and seeks it
// in a page on the relay's origin. It then checks the answer and the request heads the relay
// noted.
TEST(PlayerMedia, AWebViewPlaysAWebmClipAndSeeksWithByteRanges) {
  const testing::TempDir dir;
  const auto clip = dir / "clip.webm";
  // A test pattern of 6 seconds at 10 frames a second in VP8, encoded with the fastest realtime
  // settings; the 6 seconds is the duration the page must report.
  const std::vector<std::string> encode{"/usr/bin/ffmpeg",
                                        "-nostdin",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=duration=6:size=160x120:rate=10",
                                        "-c:v",
                                        "libvpx",
                                        "-deadline",
                                        "realtime",
                                        "-cpu-used",
                                        "8",
                                        clip.string()};
  ASSERT_EQ(run_child(encode, std::chrono::steady_clock::now() + 120s), 0);
  ASSERT_TRUE(start_player(0));
  const auto url = player_url(clip);
  ASSERT_TRUE(url) << url.error();
  auto listener = listen_on_loopback(0);
  ASSERT_TRUE(listener) << listener.error();
  NotingRelay relay(std::move(*listener), testing::url_port(*url));
  const std::string origin = "http://127.0.0.1:" + std::to_string(relay.port());
  const std::string source = origin + url->substr(url->find("/p/"));

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  bool loaded = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                     if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                   }),
                   &loaded);
  // The page's base URI is the relay origin, so the page and the clip share one origin.
  webkit_web_view_load_html(view, "<!doctype html><body></body>", (origin + "/").c_str());
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!loaded && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
  ASSERT_TRUE(loaded);

  // The video is muted so that `play()` may start without a user gesture. Each wait rejects with
  // the media error code if the element reports an error.
  const std::string answer = run_in_page(view, R"(
    const video = document.createElement('video');
    video.muted = true;
    document.body.append(video);
    const failed = () => 'media error ' + (video.error ? video.error.code : '?');
    await new Promise((resolve, reject) => {
      video.oncanplay = resolve;
      video.onerror = () => reject(failed());
      video.src = ')" + source + R"(';
    });
    await video.play();
    await new Promise(r => setTimeout(r, 300));
    const played = video.currentTime > 0;
    video.currentTime = 4.5;
    await new Promise((resolve, reject) => { video.onseeked = resolve; video.onerror = () => reject(failed()); });
    return {played, at: Math.round(video.currentTime), duration: Math.round(video.duration)};
  )");
  // The seek to 4.5 rounds to 5, and the duration rounds to the 6 seconds encoded.
  EXPECT_EQ(answer, R"({"played":true,"at":5,"duration":6})");

  std::size_t ranges = 0;
  for (const std::string& head : relay.heads()) {
    // `rfind(…, 0)` only matches at position 0, so each noted head must start with a GET of the
    // player's /p/ path.
    EXPECT_EQ(head.rfind("GET /p/", 0), 0u) << head;
    const auto range = head.find("\r\nRange: bytes=");
    if (range != std::string::npos) ++ranges;
  }
  // A seek the view answers with a byte range shows up as at least one Range header among the
  // heads.
  EXPECT_GE(ranges, 1u) << ::testing::PrintToString(relay.heads());

  gtk_widget_destroy(window);
  g_object_unref(context);
}

}  // namespace
}  // namespace zd
